#!/usr/bin/env python3
"""The demo's guided tour with the engine under valgrind's memcheck.

Run by scripts/valgrind, which builds the program and writes the wrapper
that starts it under valgrind (--emaki). The demo plays in a small window
so that Mesa's software renderer, slow enough under valgrind, keeps up; every
wait of the tour and the harness is stretched by EMAKI_E2E_TIME_SCALE.

Usage: valgrind_tour.py --emaki WRAPPER --out DIR
Exits 0 when the tour reached the end (the wrapper makes the engine's exit
status non-zero on any memcheck error, so a report fails the tour too)."""
import argparse
import os
import re
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "demo", "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))


# What libVLC needs for the demo's intro video (I420 in AVI) and nothing more:
# under valgrind, every library a plugin pulls in runs its initialisers on
# valgrind's emulated processor, and FFmpeg's codec libraries bring some (JPEG
# XL's, Highway's) that execute instructions it does not emulate on every
# machine. The audio output of the run's audio mode is added to these.
VIDEO_PLUGINS = [
    "access/libfilesystem_plugin.so",
    "demux/libavi_plugin.so",
    "codec/librawvideo_plugin.so",
    "video_chroma/libswscale_plugin.so",
    "video_output/libvmem_plugin.so",
    "logger/libconsole_logger_plugin.so",
]


def small_window(settings, width, height):
    text = settings.decode()
    text = re.sub(r"(?m)^SCREEN_WIDTH:.*$", "SCREEN_WIDTH: %d" % width, text)
    text = re.sub(r"(?m)^SCREEN_HEIGHT:.*$", "SCREEN_HEIGHT: %d" % height, text)
    return text.encode()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--emaki", required=True, help="the program to run (the valgrind wrapper)")
    parser.add_argument("--out", required=True, help="folder for the screenshots and the console log")
    parser.add_argument("--size", default="640x360", help="window size, WIDTHxHEIGHT")
    parser.add_argument("--timeout", type=float, default=1800,
                        help="whole run, seconds (not scaled): only a guard against a hang, each step has its own")
    parser.add_argument("--audio", choices=("pulse", "alsa"), default="pulse",
                        help="audio output: a private PulseAudio null sink, or ALSA's null device")
    args = parser.parse_args()
    os.environ["EMAKI_BIN"] = os.path.abspath(args.emaki)

    import harness
    import make_assets
    import tour

    demo = os.path.join(ROOT, "demo")
    assets = os.path.join(demo, "assets")
    make_assets.ensure(assets)
    files = {name: data for name, data in tour.game_files(demo).items() if not name.startswith("assets" + os.sep)}
    files.update({os.path.join("assets", name): data for name, data in tour.game_files(assets).items()})
    width, height = (int(v) for v in args.size.split("x"))
    settings = os.path.join("conf", "settings.conf")
    files[settings] = small_window(files[settings], width, height)

    # llvmpipe's rasterizer threads only add work under valgrind, which runs
    # one thread at a time anyway.
    env = {"LP_NUM_THREADS": "0"}
    started = time.monotonic()
    # The tour as take_tour plays it, on the audio output asked for (the
    # ALSA null device leaves raylib's audio thread spinning, and valgrind
    # runs one thread at a time: the PulseAudio sink by default), with libVLC
    # kept to the plugins the demo's video needs.
    game = harness.Game(files=files, audio=args.audio, env=env, vlc_plugins=VIDEO_PLUGINS)
    failure = None
    with game.run(timeout=args.timeout / harness.TIME_SCALE) as run:
        mapped = set()
        watching = threading.Event()

        def watch():
            while not watching.wait(0.5):
                mapped.update(run.mapped_files())
        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        guide = tour.Tour(run, args.out)
        try:
            guide.take()
        except AssertionError as e:
            failure = str(e)
        watching.set()
        watcher.join()
        log = run.log
    shots = guide.shots
    stray = sorted(path for path in mapped if "/vlc/plugins/" in path and path.endswith(".so") and not any(
        path.endswith("/vlc/plugins/" + plugin) for plugin in VIDEO_PLUGINS + [harness.LIBVLC_AUDIO_OUTPUTS[args.audio]]))
    if stray and not failure:
        failure = "libVLC loaded plugins beyond the demo's video's: " + ", ".join(stray)
    if not any("/vlc/plugins/video_output/" in path for path in mapped) and not failure:
        failure = "libVLC's video output never showed among the engine's libraries"
    errors = tour.script_errors(log)
    if errors and not failure:
        failure = "script errors in the console:\n" + "\n".join(errors[:10])
    with open(os.path.join(args.out, "console.log"), "w") as f:
        f.write(log)
    elapsed = time.monotonic() - started
    # Each music stream loaded is unloaded again, as raylib's own lines show.
    loaded = log.count("Music file loaded successfully")
    unloaded = log.count("Unloaded audio stream data from RAM")
    if loaded != unloaded and not failure:
        failure = "%d music stream(s) loaded but %d unloaded" % (loaded, unloaded)
    if failure:
        print("valgrind tour: FAILED after %.0f s: %s" % (elapsed, failure))
        return 1
    print("valgrind tour: reached the end in %.0f s (%d screenshots in %s)" % (elapsed, len(shots), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
