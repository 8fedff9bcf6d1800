#!/usr/bin/env python3
"""Frame times of the real emaki on dialogs and choice lists of extreme size.

    python3 bench/text_reproducers.py [--emaki build/emaki] [--before OTHER/emaki]
                                      [--name after] [--frames 30] [--timeout 180] [--only NAME]

Each reproducer is a small game made in a temporary folder: its game script
opens one dialog on its tenth frame, typed out at once, and logs every frame
after it. The figures are read from inside the script: the main thread's CPU
time (/proc/thread-self/schedstat, nanoseconds) from the end of one EventLoop
to the start of the next, which is the engine's own work on the frame (the
dialog, the drawing, handing the frame over; the pacing wait costs no CPU),
and the wall-clock gap between two EventLoops by getTime (paced at 60 frames
a second when the frame is cheap). "first" is the frame that first shows the
dialog, "steady" the median of the frames after it. A run is ended after
--frames frames, after 20 s of frames, or by --timeout (a frame may take that
long in a build without the bounds): what it reached is printed.

Runs under a private Xvfb (xvfb-run). --before runs a second binary on the
same games, for a table of before and after.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, ".."))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# name: (what it is, Lua that makes PAGES, CHOICES and QUESTION)
REPRODUCERS = {
    "ordinary": ("an ordinary page and two choices (for comparison)",
                 'PAGES = {"[Mia] The lantern flickered as Mia stepped into the corridor."} '
                 'CHOICES = {"Follow the light", "Go back"} QUESTION = 0'),
    "huge-label": ("one 8.4 MB label",
                   'PAGES = {"Pick"} CHOICES = {string.rep("x", 8400000)} QUESTION = 0'),
    "twenty-labels": ("twenty 4.2 MB labels",
                      'PAGES = {"Pick"} CHOICES = {} '
                      'for i = 1, 20 do CHOICES[i] = string.rep(string.char(96 + i), 4200000) end QUESTION = 0'),
    "million-choices": ("1,000,000 short choices",
                        'PAGES = {"Pick"} CHOICES = {} for i = 1, 1000000 do CHOICES[i] = "choice " .. i end '
                        'QUESTION = 0'),
    "line-feeds": ('"x" and 10 M line feeds',
                   'PAGES = {"x" .. string.rep("\\n", 10 * 1024 * 1024)} CHOICES = {} QUESTION = -1'),
    "cjk-run": ("a 1 M-character unbreakable CJK run",
                'PAGES = {string.rep("\\227\\131\\188", 1000000)} CHOICES = {} QUESTION = -1'),
}

GAME = r"""
local function cpu()
    local f = io.open("/proc/thread-self/schedstat")
    local ns = f:read("n")
    f:close()
    return ns
end
local function out(...)
    io.write(table.concat({...}, " "), "\n")
    io.stdout:flush()
end
%(MAKE)s
local frame, openedAt, endCpu, lastWall = 0, nil, nil, nil
function EventLoop()
    local startCpu, wall = cpu(), getTime()
    frame = frame + 1
    if openedAt and endCpu then
        out("FRAME", frame - openedAt, (startCpu - endCpu) / 1e6, (wall - lastWall) * 1000)
    end
    if frame == 10 then
        local c = cpu()
        dialogBox(PAGES, CHOICES, QUESTION, 1e9)
        PAGES, CHOICES = nil, nil
        out("OPENED", (cpu() - c) / 1e6)
        openedAt = frame
        opened = wall
    end
    if openedAt and (frame - openedAt > %(FRAMES)d or wall - opened > 20) then
        out("DONE")
        loadScript("no-such-script.lua")
    end
    lastWall = wall
    endCpu = cpu()
end
"""

MENU = "function EventLoop()\n    setGameState(2)\nend\n"


def png(width, height, rgba):
    rows = (b"\x00" + bytes(rgba) * width) * height

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_game(folder, make, frames):
    os.makedirs(os.path.join(folder, "conf"))
    settings = {"SCRIPT": "game.lua", "MENU_SCRIPT": "menu.lua", "TITLE": "Reproducer", "ICON": "icon.png",
                "DIALOG_END_INDICATOR": "circle.png", "DIALOG_BOX": "box.png", "FALLBACK_FONT": FONT,
                "DEV_SCREEN_WIDTH": 1280, "DEV_SCREEN_HEIGHT": 720, "SCREEN_WIDTH": 1280,
                "SCREEN_HEIGHT": 720, "DEFAULT_FULLSCREEN": "false"}
    with open(os.path.join(folder, "conf", "settings.conf"), "w") as f:
        f.write("".join("%s: %s\n" % kv for kv in settings.items()))
    with open(os.path.join(folder, "menu.lua"), "w") as f:
        f.write(MENU)
    with open(os.path.join(folder, "game.lua"), "w") as f:
        f.write(GAME % {"MAKE": make, "FRAMES": frames})
    for name, size, colour in (("box.png", 48, (40, 40, 90, 230)), ("circle.png", 32, (250, 250, 250, 255)),
                               ("icon.png", 32, (200, 100, 50, 255))):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(size, size, colour))


def run_one(emaki, name, frames, timeout):
    with tempfile.TemporaryDirectory(prefix="emaki-repro-") as folder:
        make_game(folder, REPRODUCERS[name][1], frames)
        started = time.monotonic()
        try:
            proc = subprocess.run(["timeout", "-k", "5", str(timeout), "xvfb-run", "-a", "-s",
                                   "-screen 0 1600x1000x24", emaki, folder],
                                  cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                  errors="replace", env=dict(os.environ, EMAKI_PREDICTION="0"))
            output = proc.stdout
        except OSError as e:
            return {"error": str(e)}
        elapsed = time.monotonic() - started
    result = {"cpu": [], "wall": [], "elapsed": elapsed, "done": False, "open": None}
    for line in output.splitlines():
        parts = line.split()
        if parts[:1] == ["FRAME"] and len(parts) == 4:
            result["cpu"].append(float(parts[2]))
            result["wall"].append(float(parts[3]))
        elif parts[:1] == ["OPENED"] and len(parts) == 2:
            result["open"] = float(parts[1])
        elif parts[:1] == ["DONE"]:
            result["done"] = True
    return result


def figure(values, first):
    if first:
        return "%.2f" % values[0] if values else "—"
    rest = values[1:]
    return "%.2f" % statistics.median(rest) if rest else "—"


def row(label, result):
    if "error" in result:
        return "| %s | %s |" % (label, result["error"])
    cpu, wall = result["cpu"], result["wall"]
    note = "" if result["done"] else " (ended by the time-out after %.0f s)" % result["elapsed"]
    return "| %s | %s | %s | %s | %s | %d%s |" % (label, figure(cpu, True), figure(wall, True), figure(cpu, False),
                                                figure(wall, False), len(cpu), note)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--emaki", default=os.path.join(SOURCE_DIR, "build", "emaki"))
    parser.add_argument("--before", help="a second emaki binary (an older build) to run on the same games")
    parser.add_argument("--name", default="after", help="what to call the --emaki build in the table")
    parser.add_argument("--frames", type=int, default=30)
    parser.add_argument("--timeout", type=int, default=180)
    parser.add_argument("--only", action="append", choices=sorted(REPRODUCERS))
    args = parser.parse_args()
    names = args.only or list(REPRODUCERS)
    builds = [(args.name, args.emaki)] + ([("before", args.before)] if args.before else [])
    print("| reproducer, build | first frame: main-thread CPU ms | first frame: wall ms | "
          "steady: CPU ms (median) | steady: wall ms (median) | frames |")
    print("|---|---|---|---|---|---|")
    for name in names:
        for label, binary in builds:
            result = run_one(binary, name, args.frames, args.timeout)
            print(row("%s, %s" % (REPRODUCERS[name][0], label), result), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
