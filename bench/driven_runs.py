#!/usr/bin/env python3
"""bench/driven_runs.py: how fast the driven runs go, on the demo.

- the demo's tour (demo/tests/tour.play) under emaki --test: the game time it
  plays (its frames over 60) against the wall time of the whole command,
  process start and window included. Goal: at least 5 times faster than the
  same play-through in real time.
- emaki --explore on the demo: the wall time of the whole command, and that
  it found both endings. Goal: under a minute.

Runs on a private Xvfb (xvfb-run), on a copy of the demo so the stored
screenshots are written there (a first, unmeasured run writes them; the
measured runs compare). Prints the figures; with --write, also writes them to
bench/DRIVEN.md.

Usage: bench/driven_runs.py [--emaki build/emaki] [--rounds 3] [--write]
"""
import argparse
import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -nolisten tcp"]


def run(cmd, env):
    began = time.monotonic()
    proc = subprocess.run(XVFB + cmd, env=env, capture_output=True, text=True, timeout=600)
    return time.monotonic() - began, proc


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--emaki", default=os.path.join(ROOT, "build", "emaki"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--write", action="store_true", help="write the figures to bench/DRIVEN.md")
    args = parser.parse_args()
    emaki = os.path.abspath(args.emaki)
    subprocess.run([sys.executable, os.path.join(ROOT, "demo", "tools", "make_assets.py"), "--if-needed",
                    os.path.join(ROOT, "demo", "assets")], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["LIBGL_ALWAYS_SOFTWARE"] = "1"
    work = tempfile.mkdtemp(prefix="emaki-driven-")
    try:
        demo = os.path.join(work, "demo")
        shutil.copytree(os.path.join(ROOT, "demo"), demo, ignore=shutil.ignore_patterns("tour"))
        _, first = run([emaki, "--test", demo], env)
        if first.returncode != 0:
            sys.exit("the tour failed:\n" + first.stdout + first.stderr)
        speeds, walls, game = [], [], None
        for _ in range(args.rounds):
            wall, proc = run([emaki, "--test", demo], env)
            m = re.search(r"passed: (\d+) frames \(([\d.]+) s of game time\)", proc.stdout)
            if proc.returncode != 0 or not m:
                sys.exit("the tour failed:\n" + proc.stdout + proc.stderr)
            game = int(m.group(1)) / 60.0
            walls.append(wall)
            speeds.append(game / wall)
        explores = []
        for _ in range(args.rounds):
            wall, proc = run([emaki, "--explore", demo, "--out", os.path.join(work, "explore")], env)
            endings = len(re.findall(r"^explore: ending ", proc.stdout, re.M))
            if proc.returncode != 0 or endings < 2:
                sys.exit("the exploration failed:\n" + proc.stdout + proc.stderr)
            explores.append(wall)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    tour = ("demo tour under --test: %.1f s of game time in %.2f s (median of %d), %.1f x real time (goal: 5 x)"
            % (game, statistics.median(walls), args.rounds, statistics.median(speeds)))
    explore = "demo under --explore: %.1f s (median of %d; goal: under 60 s)" % (statistics.median(explores), args.rounds)
    print(tour)
    print(explore)
    if args.write:
        with open(os.path.join(ROOT, "bench", "DRIVEN.md"), "w") as f:
            f.write("# Driven runs on the demo\n\n%s, %d cores, load average %.1f when it started.\n\n- %s\n- %s\n"
                    % (datetime.date.today().isoformat(), os.cpu_count(), os.getloadavg()[0], tour, explore))
    ok = statistics.median(speeds) >= 5 and statistics.median(explores) < 60
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
