"""Images decoded ahead of time change nothing but when the work is done.

The same game runs twice, with prediction (the default) and with
EMAKI_PREDICTION=0. It names its images in literals: a background, a
character and a script texture, the dialog images of the settings, a UI
animation of six frames, a missing file, a file that is no image, and one
that the script replaces (a larger picture renamed over it) before loading
it, so that what was decoded ahead is stale. It also builds one name at run
time, then chains to a second script with an image of its own. Both runs
must write the same console lines in the same order, raylib's own included,
and show the same pixels; the first must have taken images from the cache.
Some images are three-byte RGB files, which a worker widens to four bytes
for the upload: raylib's lines still name R8G8B8, and drawn scaled with
smoothing they show the same pixels as the RGB textures of the second run.
"""
import os
import re
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

W, H = 320, 180


def gradient(w, h, seed):
    return harness.png(w, h, lambda x, y: ((x * 7 + seed) % 256, (y * 5 + seed * 3) % 256, (x * y + seed) % 256, 255))


def rgb_gradient(w, h, seed):
    """The gradient as a three-byte RGB PNG (colour type 2)."""
    rows = b"".join(b"\x00" + b"".join(bytes(((x * 7 + seed) % 256, (y * 5 + seed * 3) % 256, (x * y + seed) % 256))
                                       for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


MENU = """
loadBackground("menu.png", 0)
drawBackground(160, 90, 1, 0)
function EventLoop() setGameState(2) end
"""

GAME = harness.LUA_LOG + """
os.rename("replacement.png", "changed.png")
loadBackground("bg.png", 0)
drawBackground(160, 90, 1, 0)
loadBackground("changed.png", 1)
drawBackground(60, 40, 1, 1)
loadBackground("missing.png", 2)
loadBackground("broken.png", 3)
loadCharacter("hero.png", 0)
drawCharacter(250, 120, 1, 0)
loadCharacter("hero" .. "2.png", 1)
drawCharacter(100, 140, 1, 1)
loadCharacter("wide.png", 2)
drawCharacter(160, 60, 1.7, 2)
local tex = loadTexture([[tex.png]])
loadAnimationUI("anim", "walk", 1000)
playAnimationUI(100)
local frame = 0
function EventLoop()
    drawTexture(tex, 200, 10)
    frame = frame + 1
    if frame == 30 then log("shown") end
    if frame > 30 and exists("go") then loadScript("second.lua") end
end
"""

SECOND = harness.LUA_LOG + """
loadBackground('second.png', 0)
drawBackground(160, 90, 1, 0)
local frame = 0
function EventLoop()
    frame = frame + 1
    if frame == 30 then log("second shown") end
    if frame > 30 and exists("stop") then setGameState(3) end
end
"""

ASSETS = {
    "menu.png": rgb_gradient(W, H, 1),
    "bg.png": rgb_gradient(W, H, 2),
    "changed.png": gradient(40, 30, 3),
    "replacement.png": gradient(60, 50, 4),
    "broken.png": b"\x89PNG\r\n\x1a\nnot really an image",
    "hero.png": gradient(50, 80, 5),
    "hero2.png": gradient(30, 30, 6),
    "tex.png": gradient(64, 32, 7),
    "second.png": rgb_gradient(W, H, 8),
    "wide.png": rgb_gradient(70, 33, 9),
}
for n in range(1, 7):
    ASSETS["anim/walk-%03d.png" % n] = gradient(80, 45, 10 + n)

SETTINGS = harness.settings(DEV_SCREEN_WIDTH=W, DEV_SCREEN_HEIGHT=H, SCREEN_WIDTH=W, SCREEN_HEIGHT=H)


def play(prediction):
    env = {"EMAKI_STATS": "1"}
    if not prediction:
        env["EMAKI_PREDICTION"] = "0"
    game = harness.Game(files={"conf/settings.conf": SETTINGS, "menu.lua": MENU, "game.lua": GAME,
                               "second.lua": SECOND}, assets=ASSETS, env=env)
    with game.run(timeout=60) as run:
        run.wait_for_line("shown", timeout=30)
        first = run.pixels(0, 0, W, H)
        run.touch("go")
        run.wait_for_line("second shown", timeout=30)
        second = run.pixels(0, 0, W, H)
        run.touch("stop")
        status = run.wait_exit(timeout=30)
        # The game folder is a new temporary one each run.
        log = run.log.replace(run.dir, "<game>")
        return status, log, run.stderr, first, second


class PredictionTest(unittest.TestCase):
    def test_same_console_and_pixels_with_and_without_prediction(self):
        on = play(True)
        off = play(False)
        self.assertEqual(on[0], 0)
        self.assertEqual(off[0], 0)
        on_lines, off_lines = on[1].splitlines(), off[1].splitlines()
        self.maxDiff = None
        self.assertEqual(on_lines, off_lines)
        self.assertEqual(on[3], off[3], "the game's scene differs")
        self.assertEqual(on[4], off[4], "the chained script's scene differs")
        # The replacement, not what was decoded ahead, is on screen: 60 x 50.
        self.assertTrue(any("Data loaded successfully (60x50" in line for line in on_lines))
        # raylib's own lines of a missing file and of one that is no image.
        self.assertTrue(any("missing.png" in line and line.startswith("WARNING") for line in on_lines))
        self.assertTrue(any("IMAGE: Failed to load image data" in line for line in on_lines))
        # The RGB files' textures are named as RGB, as an ordinary load names them.
        self.assertEqual(sum("TEXTURE: [ID" in line and "(70x33 | R8G8B8 | 1 mipmaps)" in line for line in on_lines), 1)
        # Prediction did the work in the first run and was off in the second.
        stats = re.search(r"^stats: predicted images taken (\d+) \(waited for \d+\), stale (\d+)", on[2], re.M)
        self.assertIsNotNone(stats, on[2])
        # menu, box, circle, bg, hero, tex, six frames, second: at least those
        # the workers got to before the main thread asked.
        self.assertGreaterEqual(int(stats.group(1)), 5)
        self.assertNotIn("predicted images", off[2])


if __name__ == "__main__":
    unittest.main()
