#!/usr/bin/env python3
"""Plays a game folder without a display: the real engine on a private Xvfb,
Enter pressed at a steady pace, a screenshot before each press.

Usage: play_headless.py GAME_DIR --out DIR [--emaki PATH] [--pace SECONDS]
                        [--presses N]

The game runs from its own folder as it is: nothing is copied, nothing is
added to it and nothing is written into it. Screenshots and the whole console
go to DIR. At the end one line says how the game ended:
  0  it ended by itself (the engine exited with status 0, no script error)
  1  it stopped with an error (a script that could not run, errors in
     EventLoop, a bad setting, a crash)
  2  it was still running after the last press and was stopped
"""
import argparse
import os
import struct
import sys
import time
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))


def write_png(path, width, height, rgb):
    """rgb: bytes of width * height * 3."""
    stride = width * 3
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 3)) + chunk(b"IEND", b""))


def screenshot(run, path):
    """The window as a PNG; False when the window is gone."""
    from Xlib import X
    try:
        w = run.window(timeout=1)
        geometry = w.get_geometry()
        img = w.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    except Exception:
        return False
    data = img.data if isinstance(img.data, bytes) else img.data.encode("latin-1")
    count = geometry.width * geometry.height
    if len(data) < count * 4:
        return False
    rgb = bytearray(count * 3)  # the server's 32-bit pixels are B, G, R, unused
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4][:count], data[1::4][:count], data[0::4][:count]
    write_png(path, geometry.width, geometry.height, bytes(rgb))
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("game")
    parser.add_argument("--out", required=True)
    parser.add_argument("--emaki", default=os.path.join(ROOT, "build", "emaki"))
    parser.add_argument("--pace", type=float, default=1.0, help="seconds between two presses of Enter")
    parser.add_argument("--presses", type=int, default=120, help="presses before giving up")
    args = parser.parse_args()

    os.environ["EMAKI_BIN"] = os.path.abspath(args.emaki)
    import harness
    game_dir = os.path.abspath(args.game)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)

    started = time.monotonic()
    presses = 0
    status = None
    game = harness.Game(folder=game_dir, args=["GAME_DIR"], cwd=out, audio="alsa")
    timeout = 60 + args.presses * args.pace * 2
    with game.run(timeout=timeout) as run:
        try:
            run.window()
        except AssertionError:
            pass
        while run.proc.poll() is None and presses < args.presses:
            shot = os.path.join(out, "step-%03d.png" % presses)
            if not screenshot(run, shot):
                break
            next_press = started + (presses + 1) * args.pace
            time.sleep(max(0.0, next_press - time.monotonic()))
            if run.proc.poll() is not None:
                break
            try:
                run.key("Return", frames=1)
            except AssertionError:
                break
            presses += 1
        if run.proc.poll() is None:
            time.sleep(0.5)
        status = run.proc.poll()
        if status is None:
            screenshot(run, os.path.join(out, "step-%03d.png" % presses))
        log, err = run.log, run.stderr

    with open(os.path.join(out, "console.log"), "w") as f:
        f.write(log)
        if err:
            f.write("\n--- standard error\n" + err)
    lines = log.splitlines()
    stopped = [l for l in lines if l.startswith(harness.ERROR_PREFIX)]
    load_errors = [l[len(harness.LOG_PREFIX):] for l in lines
                   if l.startswith(harness.LOG_PREFIX + "Lua error: ")
                   or l.startswith(harness.LOG_PREFIX + "Script file not found")]
    loop_errors = [l[len(harness.LOG_PREFIX) + len("Error in EventLoop: "):] for l in lines
                   if l.startswith(harness.LOG_PREFIX + "Error in EventLoop: ")]
    elapsed = time.monotonic() - started
    print("play: screenshots and console.log in %s" % out)
    for l in [l for l in lines if l.startswith(harness.LOG_PREFIX)][-8:]:
        print("  " + l)
    if stopped:
        print("play: the game STOPPED WITH AN ERROR after %d presses of Enter: %s" % (
            presses, load_errors[-1] if load_errors else stopped[-1]))
        return 1
    if status is None:
        print("play: the game was STILL RUNNING after %d presses of Enter (%.0f s) and was stopped; "
              "Enter alone may not reach its end" % (presses, elapsed))
        if loop_errors:
            print("play: %d errors in EventLoop, the first: %s" % (len(loop_errors), loop_errors[0]))
            return 1
        return 2
    if status != 0:
        print("play: the engine ENDED WITH STATUS %d after %d presses of Enter%s" % (
            status, presses, (": " + err.strip().splitlines()[-1]) if err.strip() else ""))
        return 1
    if loop_errors:
        print("play: the game ended, but with %d errors in EventLoop, the first: %s" % (len(loop_errors), loop_errors[0]))
        return 1
    print("play: the game ENDED by itself (status 0) after %d presses of Enter in %.0f s" % (presses, elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
