"""Video playback with real libVLC, in one run of the real engine (a 320 x 180
window, no audio device). The clips are YUV4MPEG2 files of
solid-colour 64 x 48 frames written by the test; letterboxed in the window
they are drawn 240 x 180 at (40, 0), with black bars left and right.

    menu    plays blue.y4m (60 s, at 5 frames a second: long enough for a
            sanitizer build on a busy machine to act within it); the test
            skips it with Return: the video returns, the menu goes on and
            starts the game.
    game    plays "clips/red clip #1.y4m" (2 s, a name that needs encoding)
            to its end, then missing.y4m, which fails with a log line naming
            the file; then blue.y4m, skipped with Return; then blue.y4m
            again, during which the window is closed: the video returns to
            the script and the engine shuts down with status 0.
"""
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

WIDTH, HEIGHT = 64, 48
# Limited-range BT.601 Y'CbCr of pure red and pure blue.
RED = (81, 90, 240)
BLUE = (41, 240, 110)


def y4m(seconds, yuv, fps=25):
    """A YUV4MPEG2 clip of solid 4:2:0 frames."""
    y, u, v = yuv
    frame = b"FRAME\n" + bytes([y]) * (WIDTH * HEIGHT) + bytes([u]) * (WIDTH * HEIGHT // 4) + \
        bytes([v]) * (WIDTH * HEIGHT // 4)
    header = b"YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg\n" % (WIDTH, HEIGHT, fps)
    return header + frame * int(seconds * fps)


MENU = harness.LUA_LOG + """
local played = false
function EventLoop()
    if not played then
        played = true
        playVideo("blue.y4m")
        log("menu video returned")
    end
    setGameState(2)
end
"""

GAME = harness.LUA_LOG + """
local step, frames = 0, 0
function EventLoop()
    frames = frames + 1
    if step == 0 then
        step = 1
        playVideo("clips/red clip #1.y4m")
        log("red returned")
        playVideo("missing.y4m")
        log("missing returned")
        frames = 0
    elseif step == 1 and frames > 5 then
        step = 2
        playVideo("blue.y4m")
        log("skip returned")
        frames = 0
    elseif step == 2 and frames > 5 then
        step = 3
        playVideo("blue.y4m")
        log("close returned")
    end
end
"""

CENTRE = (160, 90)   # inside the frame
BAR = (10, 90)       # in the black bar on the left


def near(rgb, want, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


def sanitizer_env():
    """Extra environment for a build with AddressSanitizer.

    libVLC unloads its plugins, and the libraries they pulled in, when its
    instance is released. Memory that those libraries still point to from
    their own globals then looks leaked to LeakSanitizer, in a module it can
    no longer name, so no suppression can match it. A dlclose that keeps
    every library mapped leaves those pointers visible; leaks of the engine's
    own memory are still reported."""
    with open(harness.EMAKI, "rb") as f:
        if b"libasan.so" not in f.read():
            return {}
    shim_dir = tempfile.mkdtemp(prefix="emaki-keep-modules-")
    atexit.register(shutil.rmtree, shim_dir, True)
    shim_c = os.path.join(shim_dir, "keep_modules.c")
    shim = os.path.join(shim_dir, "keep_modules.so")
    with open(shim_c, "w") as f:
        f.write("int dlclose(void *handle) { (void)handle; return 0; }\n")
    subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, shim_c], check=True)
    # The preloaded shim comes before the sanitizer's runtime, which the
    # runtime refuses unless told not to check.
    options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return {"LD_PRELOAD": shim, "ASAN_OPTIONS": options}


class VideoPlayback(unittest.TestCase):
    def wait_for_colour(self, run, xy, want, timeout):
        deadline = time.monotonic() + timeout * harness.TIME_SCALE
        got = None
        while time.monotonic() < deadline:
            got = run.pixel(*xy)
            if near(got, want):
                return got
            time.sleep(0.02)
        self.fail("pixel %r is %r, not near %r\n%s" % (xy, got, want, run.tail()))

    def test_plays_skips_fails_and_closes(self):
        # Timeouts are generous for the sanitizer builds, where starting
        # libVLC and the GL driver takes many seconds; a sound run is quick.
        game = harness.Game(
            base=harness.settings(SCREEN_WIDTH=320, SCREEN_HEIGHT=180),
            files={"menu.lua": MENU, "game.lua": GAME},
            assets={"blue.y4m": y4m(60, BLUE, fps=5), "clips/red clip #1.y4m": y4m(2, RED)},
            audio=None, env=sanitizer_env())
        with game.run(timeout=240) as run:
            # Menu: the frame is drawn letterboxed; Return skips it.
            run.wait_for_line("Video started playing", timeout=60)
            run.wait_for_line("Video texture initialized", timeout=30)
            self.wait_for_colour(run, CENTRE, (0, 0, 255), 10)
            self.assertEqual(run.pixel(*BAR), (0, 0, 0))
            run.key("Return")
            run.wait_for_line("menu video returned", timeout=30)
            run.wait_for_line("Game initializing.")

            # A clip played to its end, with a name that needs encoding.
            started, _ = run.wait_for_line_at("Video started playing", timeout=30)
            run.wait_for_line("Video texture initialized", timeout=30)
            ended, _ = run.wait_for_line_at(re.compile(r"Video ended|Video reached end\."), timeout=30)
            self.assertGreater(ended - started, 1.0, "a 2 s clip ended at once")
            run.wait_for_line("red returned", timeout=30)

            # A missing file is named in the log and the script goes on.
            run.wait_for_line("Video started playing", timeout=30)
            line = run.wait_for_line("Video could not be played: ", timeout=30)
            self.assertRegex(line, r"^INFO: ENGINE: Video could not be played: /.+/missing\.y4m$")
            run.wait_for_line("missing returned", timeout=30)

            # Return skips a 60 s clip at once.
            run.wait_for_line("Video started playing", timeout=30)
            run.wait_for_line("Video texture initialized", timeout=30)
            self.wait_for_colour(run, CENTRE, (0, 0, 255), 10)
            run.key("Return")
            run.wait_for_line("skip returned", timeout=10)

            # Closing the window during a video ends the game.
            run.wait_for_line("Video started playing", timeout=30)
            run.wait_for_line("Video texture initialized", timeout=30)
            run.close_window()
            run.wait_for_line("close returned", timeout=30)
            self.assertEqual(run.wait_exit(timeout=30), 0)

            lines = run.engine_lines()
            harness.check_order(lines, ["menu assets unloading", "Game initializing."] + harness.SHUTDOWN_LINES)
            self.assertEqual(lines.count("Game initializing."), 1)
            self.assertEqual(lines.count("Video texture initialized"), 4)
            log = run.log
            skipped = log[log.index("missing returned"):log.index("skip returned")]
            self.assertNotIn("Video ended", skipped)
            self.assertNotIn("Video reached end.", skipped)
            self.assertLess(log.index("close returned"), log.index("Exiting. See ya'!"))

    def test_videos_that_cannot_be_shown_say_so(self):
        # libVLC finds no video in a 0 x 0 clip; the output refuses a frame
        # 20000 pixels wide. Neither is a normal end.
        def sized(width, height):
            header = b"YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n" % (width, height)
            return header + (b"FRAME\n" + bytes([128]) * (width * height * 3 // 2)) * 5
        clips = ["zero.y4m", "wide.y4m", "red.y4m"]
        script = harness.LUA_LOG + "".join('playVideo("%s") log("returned %s") ' % (c, c) for c in clips) + \
            "function EventLoop() setGameState(3) end"
        game = harness.Game(
            base=harness.settings(SCREEN_WIDTH=320, SCREEN_HEIGHT=180),
            files={"game.lua": script},
            assets={"zero.y4m": sized(0, 0), "wide.y4m": sized(20000, 16), "red.y4m": y4m(0.4, RED)},
            audio=None, env=sanitizer_env())
        with game.run(timeout=240) as run:
            self.assertEqual(run.wait_exit(timeout=180), 0)
            lines = [line[len(harness.LOG_PREFIX):] if line.startswith(harness.LOG_PREFIX) else line
                     for line in run.log.splitlines()]
            lines = [line for line in lines if line.startswith(("Video", "returned"))]
        expected = []
        for clip in clips[:2]:
            expected += ["Video started playing", re.compile(r"^Video could not be played: /.+/%s$" % re.escape(clip)),
                         "returned " + clip]
        expected += ["Video started playing", "Video texture initialized",
                     re.compile(r"^Video (ended|reached end\.)$"), "returned red.y4m"]
        harness.check_order(lines, expected)
        self.assertFalse([line for line in lines[:lines.index("returned wide.y4m")]
                          if line in ("Video ended", "Video reached end.")], lines)

    def test_libvlc_uses_the_audio_output_of_the_run_and_no_other(self):
        # libVLC opens its audio output with the player, before the first
        # frame, whether the clip has sound or not. Left to choose, it tries
        # every output in turn (PulseAudio first, whose client starts a thread
        # even to fail); each run gives it exactly one (with no audio, ALSA's,
        # which finds no device).
        game_lua = harness.LUA_LOG + '''
function EventLoop()
    playVideo("blue.y4m")
    loadScript("the-end.lua")
end
'''
        for audio, outputs in ((None, {"libalsa_plugin.so"}), ("alsa", {"libalsa_plugin.so"}),
                               ("pulse", {"libpulse_plugin.so"})):
            with self.subTest(audio=audio):
                game = harness.Game(base=harness.settings(SCREEN_WIDTH=320, SCREEN_HEIGHT=180),
                                    files={"game.lua": game_lua}, assets={"blue.y4m": y4m(1, BLUE)}, audio=audio,
                                    env=sanitizer_env())
                with game.run(timeout=120) as run:
                    run.wait_for_line("Video texture initialized", timeout=60)
                    mapped = run.mapped_files()
                    run.wait_exit(timeout=60)
                self.assertEqual({os.path.basename(path) for path in mapped if "/vlc/plugins/audio_output/" in path},
                                 outputs)
                # The core libVLC runs from is the harness's copy, beside its
                # plugin folder.
                cores = [path for path in mapped if os.path.basename(path).startswith("libvlccore")]
                self.assertEqual(len(cores), 1, cores)
                self.assertTrue(cores[0].startswith(harness._scratch_dir()), cores[0])


if __name__ == "__main__":
    unittest.main()
