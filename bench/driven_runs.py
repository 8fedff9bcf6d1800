#!/usr/bin/env python3
"""bench/driven_runs.py: how fast the driven runs go, on the demo.

- the demo's tour (demo/tests/tour.play) under emaki --test: the story time it
  plays (its frames over 60: what the same play-through takes in real time)
  against the wall time of the whole emaki command, process start, window and
  shutdown included. Goal: at least 5 times faster than real time.
- emaki --explore on the demo: the wall time of the whole command, and that
  it found both endings. Goal: under a minute.

Each command runs on one private Xvfb started beforehand (as a CI job has its
display up before the tests), with Mesa's software renderer, on a copy of the
demo so that the stored screenshots are written there (a first, unmeasured
run writes them; the measured runs compare). Besides the wall time it notes
the CPU time of the command and its children (user + system), which is what
the wall time comes down to on a quiet machine, and the load average: on a
busy machine the wall time is mostly waiting for a core.

Prints the figures; with --write, also writes them into bench/DRIVEN.md
(between its figure markers; the rest of the page is kept).

Usage: bench/driven_runs.py [--emaki build/emaki] [--before OTHER_EMAKI] [--rounds 5] [--write]
"""
import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def start_xvfb():
    """A private Xvfb; returns (process, display name)."""
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            proc.kill()
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read)
    return proc, ":" + number.decode().strip()


def run(cmd, env):
    """(wall seconds, output, status) of one command."""
    began = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = proc.communicate(timeout=600)[0].decode(errors="replace")
    return time.monotonic() - began, out, proc.returncode


def cpu_of(cmd, env):
    """Like run, with the CPU time the command used, its forked runs included."""
    before = os.times()
    wall, out, status = run(cmd, env)
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, cpu, out, status


def machine():
    model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cores = len(os.sched_getaffinity(0))
    return "%s, %d cores for this run (%d in the machine), %s" % (model, cores, os.cpu_count(), platform.platform())


def measure(emaki, rounds, env, work, loads, strict=True):
    """(lines of figures, whether the goals are met) of one program, on a fresh copy of the demo. Not strict: a
    failing run is counted and named instead of ending the benchmark."""
    demo = os.path.join(work, "demo")
    shutil.rmtree(demo, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "demo"), demo, ignore=shutil.ignore_patterns("tour"))
    _, _, out, status = cpu_of([emaki, "--test", demo], env)
    if status != 0 and strict:
        sys.exit("the tour failed:\n" + out)
    tours = []  # (wall, cpu)
    story = None
    failures = []
    for _ in range(rounds):
        wall, cpu, out, status = cpu_of([emaki, "--test", demo], env)
        m = re.search(r"passed: (\d+) frames", out)
        if status != 0 or not m:
            if strict:
                sys.exit("the tour failed:\n" + out)
            failures.append(next((l for l in out.splitlines() if re.match(r"\S+\.play:\d+: ", l)), "status %d" % status))
            continue
        story = int(m.group(1)) / 60.0
        tours.append((wall, cpu))
    if not tours:
        return ["demo tour under --test: every run failed: %s" % failures[0].replace(work, "...")], False
    loads.append(os.getloadavg()[0])
    explores = []
    for _ in range(rounds):
        wall, cpu, out, status = cpu_of([emaki, "--explore", demo, "--out", os.path.join(work, "explore")], env)
        endings = len(re.findall(r"^explore: ending ", out, re.M))
        if status != 0 or endings < 2:
            sys.exit("the exploration failed:\n" + out)
        explores.append((wall, cpu))
    loads.append(os.getloadavg()[0])
    tour_wall = statistics.median(w for w, _ in tours)
    tour_cpu = statistics.median(c for _, c in tours)
    explore_wall = statistics.median(w for w, _ in explores)
    lines = [
        "demo tour under --test: %.1f s of story (%d frames) in %.2f s wall (median of %d; fastest %.2f s), "
        "%.1f x real time (goal: 5 x); CPU %.2f s, %.1f x real time"
        % (story, round(story * 60), tour_wall, rounds, min(w for w, _ in tours), story / tour_wall, tour_cpu,
           story / tour_cpu),
        "demo under --explore: %.1f s wall (median of %d; slowest %.1f s; goal: under 60 s); CPU %.1f s"
        % (explore_wall, rounds, max(w for w, _ in explores), statistics.median(c for _, c in explores)),
    ]
    if failures:
        lines.append("the tour FAILED in %d of %d runs, first: %s" % (len(failures), rounds, failures[0].replace(work, "...")))
    return lines, story / tour_wall >= 5 and explore_wall < 60


BEGIN, END = "<!-- figures: bench/driven_runs.py --write -->", "<!-- end of figures -->"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--emaki", default=os.path.join(ROOT, "build", "emaki"))
    parser.add_argument("--before", help="another build of emaki to measure the same way, for comparison")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--write", action="store_true", help="write the figures into bench/DRIVEN.md")
    args = parser.parse_args()
    subprocess.run([sys.executable, os.path.join(ROOT, "demo", "tools", "make_assets.py"), "--if-needed",
                    os.path.join(ROOT, "demo", "assets")], check=True, stdout=subprocess.DEVNULL)
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    work = tempfile.mkdtemp(prefix="emaki-driven-")
    loads = [os.getloadavg()[0]]
    try:
        lines, ok = measure(os.path.abspath(args.emaki), args.rounds, env, work, loads)
        before = measure(os.path.abspath(args.before), args.rounds, env, work, loads, False)[0] if args.before else []
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    where = "%s; load average %s (at the start and after each measurement)" % (
        machine(), ", ".join("%.1f" % l for l in loads))
    text = "".join("- %s\n" % line for line in lines)
    if before:
        text += "\nThe same measured with %s:\n\n%s" % (args.before, "".join("- %s\n" % line for line in before))
    text += "\nMeasured on %s: %s.\n" % (datetime.date.today().isoformat(), where)
    print(text, end="")
    if args.write:
        path = os.path.join(ROOT, "bench", "DRIVEN.md")
        try:
            with open(path) as f:
                old = f.read()
        except OSError:
            old = "# Driven runs on the demo\n\n%s\n%s\n" % (BEGIN, END)
        if BEGIN not in old or END not in old:
            old += "\n%s\n%s\n" % (BEGIN, END)
        head, rest = old.split(BEGIN, 1)
        tail = rest.split(END, 1)[1]
        with open(path, "w") as f:
            f.write(head + BEGIN + "\n" + text + END + tail)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
