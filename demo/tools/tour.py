#!/usr/bin/env python3
"""A guided tour of the demo, played by itself on a private X server.

Runs the real engine on the demo under Xvfb through the end-to-end harness,
plays it with injected keys and clicks (the title's Start button, the intro
video, a few pages, the question, a camera zoom, the ending, back to the title
and Quit), and saves a screenshot of each step. The tour has reached the end
when the engine has quit by the menu's Quit with status 0 and no script error
was logged.

Usage: tour.py [--game DIR] [--out DIR] [--emaki PATH]
Prints the screenshots' paths and the console's last lines (all of it goes to
OUT/console.log); exits 0 only when
the tour reached the end. tests/e2e/test_demo.py runs the same tour.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_assets import write_png  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
HARNESS_DIR = os.path.join(ROOT, "tests", "e2e")

SCRIPT_ERRORS = ("Lua error: ", "Error in EventLoop: ")


def time_scale():
    """The harness's factor for every wait (EMAKI_E2E_TIME_SCALE), for a
    slow machine or a run under a checker."""
    return float(os.environ.get("EMAKI_E2E_TIME_SCALE") or 1)


def game_files(game_dir):
    """Every file of a game folder, by relative path, as bytes (tools/ left out)."""
    files = {}
    for top, dirs, names in os.walk(game_dir, followlinks=True):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (top == game_dir and d == "tools"))
        for name in names:
            if name.startswith("."):
                continue
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, game_dir)] = f.read()
    return files


class Tour:
    def __init__(self, run, out_dir):
        self.run = run
        self.out_dir = out_dir
        self.shots = []
        self.cursor = 0      # markers are searched from here on
        os.makedirs(out_dir, exist_ok=True)

    # -- looking ---------------------------------------------------------------

    def shot(self, name):
        """Saves the window as out_dir/NN-name.png."""
        from Xlib import X
        run = self.run
        window = run.window()
        geometry = window.get_geometry()
        width, height = geometry.width, geometry.height
        image = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data if isinstance(image.data, bytes) else image.data.encode("latin-1")
        stride = len(data) // height
        rgb = bytearray(width * height * 3)
        lsb = run._display.display.info.image_byte_order == X.LSBFirst
        red, green, blue = (2, 1, 0) if lsb else (1, 2, 3)
        for y in range(height):
            row = data[y * stride:y * stride + width * 4]
            out = memoryview(rgb)[y * width * 3:(y + 1) * width * 3]
            out[0::3], out[1::3], out[2::3] = row[red::4], row[green::4], row[blue::4]
        path = os.path.join(self.out_dir, "%02d-%s.png" % (len(self.shots) + 1, name))
        write_png(path, width, height, rgb, 3)
        self.shots.append(path)
        return path

    def frames(self, count):
        self.run.wait_frames(count)  # however slowly they come, as long as they come

    # -- the console -------------------------------------------------------------

    def seen(self, marker):
        """Whether a line holding `marker` came after the last marker found;
        moves past it if so."""
        lines = self.run.lines
        for i in range(self.cursor, len(lines)):
            if marker in lines[i][1]:
                self.cursor = i + 1
                return True
        return False

    def expect(self, marker, timeout=20):
        deadline = time.monotonic() + timeout * time_scale()
        while not self.seen(marker):
            if time.monotonic() > deadline:
                raise AssertionError("the tour waited %s s for %r\n%s" % (timeout, marker, self.run.tail()))
            if self.run.proc.poll() is not None:
                raise AssertionError("the engine ended before %r\n%s" % (marker, self.run.tail()))
            time.sleep(0.02)

    def advance_until(self, marker, presses=100):
        """Presses Enter, as a reader turning pages, until `marker` shows.
        Bounded by presses, not by time: on a busy machine each takes longer."""
        for pressed in range(presses + 1):
            if self.seen(marker):
                return
            if pressed == presses:
                raise AssertionError("%d presses of Enter did not reach %r\n%s" % (presses, marker, self.run.tail()))
            if self.run.proc.poll() is not None:
                raise AssertionError("the engine ended before %r\n%s" % (marker, self.run.tail()))
            self.run.key("Return")
            self.frames(2)

    # -- the tour ----------------------------------------------------------------

    def take(self):
        run = self.run
        self.expect("demo: title")
        _, _, width, height = run.window_geometry()
        run.move(8, 8)                  # the pointer rests off every button and answer
        self.frames(30)                 # the fade, and the start's 0.2 s key cool-down
        self.shot("title")

        # Start, with the mouse: the button's centre, as menu.lua lays it out
        scale = min(width / 1280, height / 720)
        run.click(width // 2, height * 58 // 100 + int(32 * scale))
        self.expect("demo: start")
        self.expect("Video texture initialized")
        self.frames(12)
        self.shot("intro-video")
        run.key("Return")               # skip the rest of the video
        run.move(8, 8)

        self.expect("demo: chapter prologue")
        self.frames(60)
        self.shot("prologue")
        self.advance_until("demo: chapter shore")
        self.frames(70)
        self.shot("shore")
        self.advance_until("demo: camera")
        self.frames(100)                # the glide, and the page typed out
        self.shot("camera-glide")

        self.advance_until("demo: question")
        self.frames(100)                # the question types itself out; the answers show
        run.key("Down")
        run.key("Up")                   # back to the first answer: climb the lighthouse
        self.frames(3)
        self.shot("question")
        run.key("Return")

        self.expect("demo: chapter lighthouse")
        self.frames(80)
        self.shot("storm")
        self.advance_until("demo: zoom")
        self.frames(40)
        self.shot("zoom")
        self.advance_until("demo: the end")
        self.expect("demo: question")
        self.frames(60)                 # typed out, with its answers
        self.shot("the-end")
        run.key("Return")               # "Back to the title"

        self.expect("demo: back to the title")
        self.expect("demo: title")
        self.frames(30)
        self.shot("title-again")
        run.key("Up")                   # round to the last button, Quit
        self.frames(15)                 # past the key cool-down
        self.quit_with("Return")

    def quit_with(self, key):
        """Presses the key that makes the demo quit, and checks that it ends
        with status 0. The key is held until then: the engine may be gone
        before it would have shown the frames a normal press waits for."""
        run = self.run
        run.key_down(key)
        try:
            self.expect("demo: quit")
            status = run.wait_exit(15)
        finally:
            run.key_up(key)
        if status != 0:
            raise AssertionError("the engine quit with status %s\n%s" % (status, run.tail()))


    def look(self):
        """A short look at a game that is not the demo: the start, then a
        screenshot after each of a few Enter presses, then the close button."""
        run = self.run
        run.window()
        self.frames(30)
        self.shot("start")
        for i in range(4):
            if run.proc.poll() is not None:
                break
            run.key("Return")
            self.frames(45)
            self.shot("enter-%d" % (i + 1))
        if run.proc.poll() is None:
            run.close_window()
            try:
                status = run.proc.wait(5)
            except Exception:
                run.kill()     # a menu does not end on the close button
                run.proc.wait()
                return
        else:
            status = run.proc.returncode
        if status != 0:
            raise AssertionError("the engine ended with status %s\n%s" % (status, run.tail()))


def script_errors(log):
    return [line for line in log.splitlines() if any(e in line for e in SCRIPT_ERRORS)]


def take_tour(game_dir, out_dir, demo=True, timeout=120, files=None, env=None):
    """Plays the demo's tour (or, with demo False, takes a short look) on the
    game folder, or on `files` (relative path -> bytes) when given; returns
    (screenshot paths, whole console log, failure text or None)."""
    if HARNESS_DIR not in sys.path:
        sys.path.insert(0, HARNESS_DIR)
    import harness
    game = harness.Game(files=files if files is not None else game_files(game_dir), audio="alsa", env=env)
    failure = None
    with game.run(timeout=timeout) as run:
        tour = Tour(run, out_dir)
        try:
            tour.take() if demo else tour.look()
        except AssertionError as e:
            failure = str(e)
        log = run.log
    errors = script_errors(log)
    if errors and not failure:
        failure = "script errors in the console:\n" + "\n".join(errors[:10])
    return tour.shots, log, failure


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", default=os.path.join(ROOT, "demo"))
    parser.add_argument("--out", default=os.path.join(ROOT, "out", "tour"))
    parser.add_argument("--emaki", default=os.environ.get("EMAKI_BIN") or os.path.join(ROOT, "build", "emaki"))
    args = parser.parse_args()
    os.environ["EMAKI_BIN"] = os.path.abspath(args.emaki)
    out = os.path.abspath(args.out)
    if os.path.isdir(out):
        for name in os.listdir(out):
            if name.endswith(".png"):
                os.remove(os.path.join(out, name))
    started = time.monotonic()
    game = os.path.abspath(args.game)
    demo = os.path.realpath(game) == os.path.realpath(os.path.join(ROOT, "demo"))
    shots, log, failure = take_tour(game, out, demo)
    with open(os.path.join(out, "console.log"), "w") as f:
        f.write(log)
    print("tour: screenshots:")
    for path in shots:
        print("  " + path)
    # raylib's own INFO and DEBUG lines left out; the whole log is in console.log
    quiet = [line for line in log.splitlines()
             if not (line.startswith("DEBUG:") or (line.startswith("INFO: ") and not line.startswith("INFO: ENGINE: ")))]
    print("tour: the console's last lines (all of it: %s):" % os.path.join(out, "console.log"))
    for line in quiet[-20:]:
        print("  " + line)
    if failure:
        print("tour: FAILED after %.1f s: %s" % (time.monotonic() - started, failure))
        return 1
    print("tour: %s in %.1f s (%d screenshots)" % ("reached the end" if demo else "done", time.monotonic() - started,
                                                  len(shots)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
