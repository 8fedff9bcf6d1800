"""The demo packed for the browser (scripts/package --web), played in headless
chromium: the guided tour end to end, each step's screenshot against the
desktop build's, the console against the desktop's, the sound running, the
video played to its end, and the page's note when the game has ended.

Run by scripts/test after the browser build (build-web/); the desktop tour
runs under Xvfb through tests/e2e's harness with the desktop build
(EMAKI_BIN, default build/emaki). Figures (download sizes, time to the title,
frames a second in the dialog) go to EMAKI_WEB_FIGURES when set.
"""
import gzip
import json
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "demo", "tools"))
import browser  # noqa: E402
import tour  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

DEMO = os.path.join(SOURCE, "demo")
WEB_BUILD = os.environ.get("EMAKI_WEB_BUILD_DIR") or os.path.join(SOURCE, "build-web")
DESKTOP_BUILD = os.environ.get("EMAKI_BUILD_DIR") or os.path.join(SOURCE, "build")

# A step's screenshots agree when at most this share of pixels differs by
# more than PIXEL_TOLERANCE in a channel. The browser draws with WebGL 1 on
# SwiftShader, the desktop with OpenGL on Mesa's llvmpipe: the same texels,
# but bilinear filtering and blending round differently at edges (text,
# characters, the scaled title), a few units in a channel on a small share
# of pixels. A missing or misplaced layer, a wrong colour or a frame of the
# wrong scene changes large areas and fails.
PIXEL_TOLERANCE = 40
SHARE_TOLERANCE = 0.02
# The video's frames are the browser's VP9 re-encoding against libVLC's
# decoding of the original, caught at slightly different times: only its
# size and place are compared (the letterbox), by the share of dark pixels.
VIDEO_STEPS = {"intro-video"}


def differing_share(a, b):
    """The share of pixels that differ by more than PIXEL_TOLERANCE in a channel."""
    if a.size != b.size:
        return 1.0
    red, green, blue = ImageChops.difference(a, b).split()
    worst = ImageChops.lighter(ImageChops.lighter(red, green), blue)
    return sum(worst.histogram()[PIXEL_TOLERANCE + 1:]) / (a.size[0] * a.size[1])


def read_png(path):
    with Image.open(path) as image:
        return image.convert("RGB")


def engine_lines(log):
    """The engine's and the scripts' own lines, without raylib's: those name
    the platform (GL, window system, audio backend) and differ by it. The
    GL's names for textures are the platform's too."""
    keep = []
    for line in log.splitlines():
        if line.startswith(("INFO: ", "WARNING: ", "DEBUG: ", "ERROR: ")) and not line.startswith("INFO: ENGINE: "):
            continue
        keep.append(re.sub(r"Texture\(\d+,", "Texture(#,", line))
    return keep


def pack(out, single=False):
    env = dict(os.environ, EMAKI_WEB_BUILD_DIR=WEB_BUILD, EMAKI_BUILD_DIR=DESKTOP_BUILD)
    argv = [os.path.join(SOURCE, "scripts", "package"), "--web"] + (["--single-file"] if single else []) + [DEMO, out]
    subprocess.run(argv, check=True, env=env, stdout=subprocess.DEVNULL)


class BrowserRun:
    """What demo/tools/tour.py asks of a run, from the browser."""

    class Proc:
        def __init__(self, page):
            self.page = page

        def poll(self):
            return self.page.exit_status()

    def __init__(self, page):
        self.page = page
        self.proc = BrowserRun.Proc(page)

    @property
    def lines(self):
        return self.page.lines

    @property
    def log(self):
        return self.page.log

    def tail(self):
        return self.page.tail()

    def window(self):
        return None

    def window_geometry(self):
        return (0, 0) + self.page.size

    def wait_frames(self, count=2, timeout=10, until_exit=False):
        self.page.wait_frames(count, timeout, until_exit)

    def key(self, name, frames=2):
        self.page.key(name, frames)

    def key_down(self, name):
        self.page.key_down(name)

    def key_up(self, name):
        self.page.key_up(name)

    def move(self, x, y):
        self.page.move(x, y)

    def click(self, x, y, button=1, frames=2):
        self.page.click(x, y, button, frames)

    def wait_exit(self, timeout=10):
        deadline = time.monotonic() + timeout
        while self.page.exit_status() is None:
            if time.monotonic() > deadline:
                raise AssertionError("the game did not end within %s s\n%s" % (timeout, self.tail()))
            time.sleep(0.05)
        return self.page.exit_status()


class BrowserTour(tour.Tour):
    def shot(self, name):
        png = self.run.page.screenshot()
        path = os.path.join(self.out_dir, "%02d-%s.png" % (len(self.shots) + 1, name))
        with open(path, "wb") as f:
            f.write(png)
        self.shots.append(path)
        return path


class WebDemo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="emaki-web-test.")
        cls.site = os.path.join(cls.scratch.name, "site")
        pack(cls.site)
        cls.server, cls.url = browser.serve(cls.site)
        cls.figures = {}
        for name in ("emaki.js", "emaki.wasm", "game.data"):
            with open(os.path.join(cls.site, name), "rb") as f:
                cls.figures["gzipped KB: " + name] = round(len(gzip.compress(f.read(), 9)) / 1024)

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        out = os.environ.get("EMAKI_WEB_FIGURES")
        if out:
            with open(out, "w") as f:
                json.dump(cls.figures, f, indent=2, sort_keys=True)
        cls.scratch.cleanup()

    def test_tour_matches_the_desktop(self):
        web_dir = os.path.join(self.scratch.name, "web-tour")
        with browser.Browser(self.url + "index.html") as page:
            run = BrowserRun(page)
            steps = BrowserTour(run, web_dir)
            page.wait_for_line("demo: title", 120)
            self.figures["seconds from page load to the title"] = round(page.lines[-1][0] - page.started, 2)
            # Sound plays (chromium runs without the autoplay rule here).
            page.wait_frames(30)
            self.assertEqual(page.evaluate("emakiPage.audioState()"), "running")
            try:
                steps.take()
            except AssertionError as e:
                self.fail("the tour in the browser: %s" % e)
            self.assertTrue(page.evaluate("!document.getElementById('ended').hidden"),
                            "the page does not say that the game has ended")
            self.assertEqual(page.errors, [])
            web_log = page.log
        desktop_dir = os.path.join(self.scratch.name, "desktop-tour")
        shots, desktop_log, failure = tour.take_tour(DEMO, desktop_dir, True)
        self.assertIsNone(failure, "the tour on the desktop")

        self.assertEqual([os.path.basename(p) for p in steps.shots], [os.path.basename(p) for p in shots])
        for web_shot, desktop_shot in zip(steps.shots, shots):
            name = os.path.basename(web_shot)[3:-4]
            web, desktop = read_png(web_shot), read_png(desktop_shot)
            if name in VIDEO_STEPS:
                web, desktop = dark_mask(web), dark_mask(desktop)
            share = differing_share(web, desktop)
            self.figures["per cent of pixels differing from the desktop: " + name] = round(100 * share, 2)
            self.assertLessEqual(share, SHARE_TOLERANCE, "%s: %.1f %% of the pixels differ (%s, %s)" %
                                 (name, 100 * share, web_shot, desktop_shot))

        web_lines, desktop_lines = engine_lines(web_log), engine_lines(desktop_log)
        self.assertEqual(web_lines, desktop_lines, "the console differs from the desktop's:\n" +
                         "\n".join(difflib.unified_diff(desktop_lines, web_lines, "desktop", "browser", lineterm="")))

    def test_video_plays_to_its_end(self):
        with browser.Browser(self.url + "index.html") as page:
            page.wait_for_line("demo: title", 120)
            page.wait_frames(30)
            page.click(640, 720 * 58 // 100 + 32)
            page.wait_for_line("Video texture initialized", 60)
            page.wait_for_line("INFO: ENGINE: Video reached end.", 120)
            page.wait_for_line("demo: chapter prologue", 30)
            # The dialog scene's frame rate, as the browser keeps it.
            page.wait_frames(30)
            first, started = page.frames(), time.monotonic()
            time.sleep(3)
            self.figures["frames a second in the dialog scene"] = round((page.frames() - first) /
                                                                        (time.monotonic() - started), 1)
            self.assertEqual(page.errors, [])

    def test_page_around_the_game(self):
        """Under the browser's own sound rule and in a window of another
        shape: the loading bar ends full and goes, the canvas fits the window
        with bars at the game's aspect, the sound note shows until the
        player's first click and goes with it, and F11 and the button switch
        full screen."""
        with browser.Browser(self.url + "index.html", width=1000, height=1000, autoplay=False) as page:
            page.wait_for_line("demo: title", 120)
            page.wait_frames(30)
            self.assertEqual(page.evaluate("document.querySelector('#bar div').style.width"), "100%")
            self.assertTrue(page.evaluate("document.getElementById('loading').hidden"))
            box = page.evaluate("(function (r) { return [r.left, r.top, r.width, r.height]; })"
                                "(document.getElementById('canvas').getBoundingClientRect())")
            self.assertEqual(box, [0, (1000 - 562) // 2, 1000, 562])
            self.assertEqual(page.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]"), [1280, 720])

            self.assertEqual(page.evaluate("emakiPage.audioState()"), "suspended")
            self.assertFalse(page.evaluate("document.getElementById('sound').hidden"),
                             "no note that the sound waits for a key")
            page.click(500, 5)  # on the bar above the game: the page's, not the game's
            deadline = time.monotonic() + 10
            while page.evaluate("emakiPage.audioState()") != "running" and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(page.evaluate("emakiPage.audioState()"), "running")
            self.assertTrue(page.evaluate("document.getElementById('sound').hidden"))

            def full_screen(want):
                deadline = time.monotonic() + 10
                while page.evaluate("!!document.fullscreenElement") != want and time.monotonic() < deadline:
                    time.sleep(0.05)
                return page.evaluate("!!document.fullscreenElement")

            page.key("F11")
            self.assertTrue(full_screen(True), "F11 did not switch to full screen")
            x, y = page.evaluate("(function (r) { return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })"
                                 "(document.getElementById('full').getBoundingClientRect())")
            page.click(x, y)
            self.assertFalse(full_screen(False), "the full-screen button did not switch back")
            # Neither reached the game: still on the title, nothing started.
            self.assertFalse(any("demo: chapter" in text for _, text in page.lines))
            self.assertEqual(page.errors, [])


# A menu that counts its visits in a value that lasts, then ends the game.
KEEPS_MENU = """local vn = require "emaki"
local done = false
function EventLoop()
    if done then return end
    done = true
    local visits = vn.getPersistent("visits", 0) + 1
    print("keeps: visit " .. visits)
    vn.setPersistent("visits", visits)
    setGameState(3)
end
"""

# Every key the page's IndexedDB holds for the data folder.
STORED_PATHS = """new Promise(function (done, fail) {
  var open = indexedDB.open("/home/web_user/.local/share/emaki");
  open.onerror = function () { fail(String(open.error)); };
  open.onsuccess = function () {
    var keys = open.result.transaction(["FILE_DATA"]).objectStore("FILE_DATA").getAllKeys();
    keys.onsuccess = function () { done(keys.result.map(String)); };
    keys.onerror = function () { fail(String(keys.error)); };
  };
})"""


class WebPage(unittest.TestCase):
    def test_single_page_keeps_values_across_loads(self):
        """The one-page build from file://: the game runs, its end shows, and
        a value that lasts is read back after a reload of the page and after
        the browser is closed and opened again (IndexedDB)."""
        # chromium's helper processes may still be leaving the profile when
        # the folder goes.
        with tempfile.TemporaryDirectory(prefix="emaki-web-single.", ignore_cleanup_errors=True) as scratch:
            game = os.path.join(scratch, "keeps")
            shutil.copytree(DEMO, game, ignore=shutil.ignore_patterns("tools"))
            with open(os.path.join(game, "menu.lua"), "w") as f:
                f.write(KEEPS_MENU)
            page_file = os.path.join(scratch, "keeps.html")
            env = dict(os.environ, EMAKI_WEB_BUILD_DIR=WEB_BUILD, EMAKI_BUILD_DIR=DESKTOP_BUILD)
            subprocess.run([os.path.join(SOURCE, "scripts", "package"), "--web", "--single-file", game, page_file],
                           check=True, env=env, stdout=subprocess.DEVNULL)
            profile = os.path.join(scratch, "profile")

            def visit(page, count):
                page.wait_for_line("keeps: visit %d" % count, 120)
                self.assertEqual(page.wait_exit(), 0)
                self.assertIn("The game has ended", page.evaluate("document.getElementById('ended').textContent"))
                # Written out to IndexedDB once the file was in place.
                deadline = time.monotonic() + 30
                while not page.evaluate("emakiPage.saves") and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.assertEqual(page.evaluate("emakiPage.saveErrors"), [])
                # Only whole files reach the store: never the temporary file
                # the engine renames into place.
                stored = page.evaluate_async(STORED_PATHS)
                self.assertTrue(any(p.endswith("/persistent") for p in stored), stored)
                self.assertFalse([p for p in stored if ".tmp" in p], stored)
                self.assertEqual(page.errors, [])

            with browser.Browser("file://" + page_file, profile=profile) as page:
                visit(page, 1)
                page.reload()
                visit(page, 2)
            with browser.Browser("file://" + page_file, profile=profile) as page:
                visit(page, 3)


def dark_mask(image):
    """The image with each pixel black or white by whether it is nearly black."""
    return image.convert("L").point(lambda v: 0 if v < 8 else 255).convert("RGB")


if __name__ == "__main__":
    unittest.main(verbosity=2)
