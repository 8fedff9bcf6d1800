"""The demo packed for Windows (scripts/package --windows), unzipped and
played under Wine in Xvfb, the way a player starts it: emaki.exe in the
unzipped folder, no argument. The title screen shows and matches the Linux
build's, the game starts and runs its scripts past the intro video (which
this Windows build does not play yet), and the game ends cleanly from the
title's Quit button with status 0. A copy in a folder named in Japanese
plays too.

Input is driven by milestones in the console, not by counted presses:
without a window manager some presses never reach a window, so an action is
repeated until its milestone shows.

Run by scripts/test after the Windows build (build-windows/, or
EMAKI_WINDOWS_BUILD_DIR); the Linux run uses EMAKI_BIN (default
build/emaki). Each run gets a fresh Wine prefix in a temporary folder.
Figures (zip size, seconds to the title under Wine and on Linux) go to
EMAKI_WINDOWS_FIGURES when set.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "demo", "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
import harness  # noqa: E402
import tour  # noqa: E402
from test_web import differing_share, read_png  # noqa: E402

DEMO = os.path.join(SOURCE, "demo")
WINDOWS_BUILD = os.environ.get("EMAKI_WINDOWS_BUILD_DIR") or os.path.join(SOURCE, "build-windows")
DESKTOP_BUILD = os.environ.get("EMAKI_BUILD_DIR") or os.path.join(SOURCE, "build")
# The title's buttons (demo/menu.lua's layout; its button image is 64 high).
BUTTON_HEIGHT = 64

# The same tolerance as the browser's comparison, for the same reason: Wine
# draws through its opengl32 on the same Mesa llvmpipe as the Linux build,
# but its window and GL context are set up by another path, so edges of
# scaled text and blended images may round differently on a small share of
# pixels. A missing layer, a wrong colour or another screen fails.
PIXEL_TOLERANCE = 40
SHARE_TOLERANCE = 0.02


def wine_env(prefix):
    # No Mono or Gecko installer dialogs (they would wait for a click), and no
    # debug channels on the console the test reads.
    return {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=", "WINEARCH": "win64"}


def click_until(run, steps, x, y, marker, attempts=20):
    """Clicks at (x, y) until a line holding marker shows."""
    for _ in range(attempts):
        if steps.seen(marker):
            return
        if run.proc.poll() is not None:
            raise AssertionError("the engine ended before %r\n%s" % (marker, run.tail()))
        run.click(x, y)
        deadline = time.monotonic() + 2 * harness.TIME_SCALE
        while time.monotonic() < deadline:
            if steps.seen(marker):
                return
            time.sleep(0.05)
    raise AssertionError("%d clicks did not bring %r\n%s" % (attempts, marker, run.tail()))


def play_title(run, out_dir, start=False):
    """Waits for the title, takes its screenshot, optionally starts the game
    and waits for its first chapter, and quits from the title (or closes the
    window in the game). Returns (screenshot path, seconds to the title,
    exit status)."""
    steps = tour.Tour(run, out_dir)
    steps.expect("demo: title", 120)
    to_title = run.lines[steps.cursor - 1][0] - run.started
    _, _, width, height = run.window_geometry()
    run.move(8, 8)
    steps.frames(30)
    shot = steps.shot("title")
    scale = min(width / 1280, height / 720)
    button = int(BUTTON_HEIGHT * scale)
    first_top = height * 58 // 100
    if start:
        click_until(run, steps, width // 2, first_top + button // 2, "demo: start")
        steps.expect("demo: chapter prologue", 60)
        steps.frames(10)
        run.close_window()
        return shot, to_title, run.wait_exit(30)
    quit_top = first_top + button + height // 40
    click_until(run, steps, width // 2, quit_top + button // 2, "demo: quit")
    return shot, to_title, run.wait_exit(30)


class WindowsDemo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="emaki-windows-test.")
        cls.figures = {}
        zip_path = os.path.join(cls.scratch.name, "demo-windows.zip")
        env = dict(os.environ, EMAKI_WINDOWS_BUILD_DIR=WINDOWS_BUILD, EMAKI_BUILD_DIR=DESKTOP_BUILD)
        subprocess.run([os.path.join(SOURCE, "scripts", "package"), "--windows", DEMO, zip_path],
                       check=True, env=env, stdout=subprocess.DEVNULL)
        cls.figures["zip KB"] = round(os.path.getsize(zip_path) / 1024)
        with zipfile.ZipFile(zip_path) as z:
            cls.names = z.namelist()
            z.extractall(cls.scratch.name)
        cls.folder = os.path.join(cls.scratch.name, "demo")
        cls.prefix = os.path.join(cls.scratch.name, "wine")
        started = time.monotonic()
        subprocess.run(["wineboot", "-i"], env=dict(os.environ, DISPLAY="", **wine_env(cls.prefix)),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        subprocess.run(["wineserver", "-w"], env=dict(os.environ, **wine_env(cls.prefix)), timeout=120)
        cls.figures["seconds to make a Wine prefix"] = round(time.monotonic() - started, 1)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, **wine_env(cls.prefix)))
        out = os.environ.get("EMAKI_WINDOWS_FIGURES")
        if out:
            with open(out, "w") as f:
                json.dump(cls.figures, f, indent=2, sort_keys=True)
        cls.scratch.cleanup()

    def wine_game(self):
        return harness.Game(folder=self.folder, program=["wine", os.path.join(self.folder, "emaki.exe")],
                            audio=None, env=wine_env(self.prefix))

    def test_zip_holds_the_program_and_the_game(self):
        self.assertIn("demo/emaki.exe", self.names)
        self.assertIn("demo/README.txt", self.names)
        self.assertIn("demo/conf/settings.conf", self.names)
        self.assertFalse([n for n in self.names if n.startswith("demo/tools/") and "__pycache__" in n])
        # One program, needing only Windows' own DLLs.
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", os.path.join(self.folder, "emaki.exe")],
                              check=True, capture_output=True, text=True).stdout
        dlls = sorted({line.split()[-1].lower() for line in dump.splitlines() if "DLL Name:" in line})
        self.assertTrue(dlls)
        mingw = [d for d in dlls if d.startswith(("libgcc", "libstdc++", "libwinpthread", "liblua", "libraylib"))]
        self.assertEqual(mingw, [], "DLLs a player does not have: %s" % dlls)

    def test_title_matches_linux_and_quit_ends_cleanly(self):
        with self.wine_game().run(timeout=240) as run:
            wine_shot, wine_seconds, status = play_title(run, os.path.join(self.scratch.name, "wine-shots"))
            wine_log = run.log
        self.assertEqual(status, 0, wine_log[-2000:])
        self.figures["seconds to the title under Wine"] = round(wine_seconds, 2)
        self.assertEqual(tour.script_errors(wine_log), [])

        linux_dir = os.path.join(self.scratch.name, "linux-game")
        shutil.copytree(self.folder, linux_dir, ignore=shutil.ignore_patterns("emaki.exe", "README.txt"))
        with harness.Game(folder=linux_dir, audio=None).run(timeout=120) as run:
            linux_shot, linux_seconds, status = play_title(run, os.path.join(self.scratch.name, "linux-shots"))
        self.assertEqual(status, 0)
        self.figures["seconds to the title on Linux"] = round(linux_seconds, 2)

        share = differing_share(read_png(wine_shot), read_png(linux_shot))
        self.figures["per cent of the title's pixels differing from Linux"] = round(100 * share, 2)
        self.assertLessEqual(share, SHARE_TOLERANCE, "%.1f %% of the pixels differ (%s, %s)" %
                             (100 * share, wine_shot, linux_shot))

    def test_game_in_a_non_ascii_folder_starts_past_the_video(self):
        # Named on the command line, from another folder: argv and the change
        # of folder both carry UTF-8 (the program's manifest).
        folder = os.path.join(self.scratch.name, "ゲーム")
        shutil.copytree(self.folder, folder)
        windows_path = "Z:" + folder.replace("/", "\\")
        game = harness.Game(folder=folder, program=["wine", os.path.join(self.folder, "emaki.exe")],
                            args=[windows_path], cwd=self.scratch.name, audio=None, env=wine_env(self.prefix))
        with game.run(timeout=240) as run:
            _, _, status = play_title(run, os.path.join(self.scratch.name, "wine-start"), start=True)
            log = run.log
        self.assertIn("Video could not be played: ", log)
        self.assertEqual(tour.script_errors(log), [])
        self.assertEqual(status, 0, log[-2000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
