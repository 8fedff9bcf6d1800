"""Text in other languages with real fonts from Debian's packages (1280 x 720,
scale 1): DejaVu Sans for Latin, Greek and Cyrillic, Droid Sans Fallback for
Japanese.

The game draws every character of each test text alone in a grid cell of its
own (white on black, size 40) and a "?" in the same font beside them, and
logs where each cell is. A character the font did not get a glyph for shows
as that "?": no cell may hold the "?" cell's pixels, and every cell must hold
some. The whole texts are drawn too, and must measure as wide as their
characters drawn one after the other.

A Japanese page in the dialog box (Droid Sans Fallback, no spaces) must wrap:
its text runs over several lines and never to the right of the text area.
"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

DEJAVU = harness.FONT
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"

TEXTS = {
    "latin": "Zoë’s café — “¿Qué?”",
    "cyrillic": "Привет, мир",
    "greek": "Γειά σου",
}
JAPANESE = ("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
            "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。")

CELL = 48      # what is compared: wider and taller than a glyph at size 40
STEP = 60      # grid step
SIZE = 40

# Draws each character of TEXT in a grid of 20 columns STEP apart from (20, 80) and "?" at (qx, qy);
# logs "cell <k> <x> <width>" for each, then "ready".
GRID = harness.LUA_LOG + """
loadFont(FONT)
local cells, k = {}, 0
for _, cp in utf8.codes(TEXT) do
    local ch = utf8.char(cp)
    cells[#cells + 1] = ch
end
local frames = 0
function EventLoop()
    drawText("?", 20, 20, 40)
    for i, ch in ipairs(cells) do
        drawText(ch, 20 + 60 * ((i - 1) % 20), 80 + 60 * ((i - 1) // 20), 40)
    end
    drawText(TEXT, 20, 600, 40)
    frames = frames + 1
    if frames == 3 then
        for i, ch in ipairs(cells) do
            log("cell ", i, " ", ch == " " and "space" or (ch == "?" and "question" or "glyph"), " ", measureTextX(ch, 40))
        end
        local sum = 0
        for i, ch in ipairs(cells) do sum = sum + measureTextX(ch, 40) + 1 end
        log("widths ", measureTextX(TEXT, 40), " ", sum - 1)
        log("ready")
    end
end
"""

PAGE = harness.LUA_LOG + """
loadFont(FONT)
dialogBox({PAGE}, {}, -1, 10000)
local frames = 0
function EventLoop()
    frames = frames + 1
    if frames == 3 then log("ready") end
end
"""


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def grid_game(font, text):
    script = GRID.replace("loadFont(FONT)", "loadFont(%s)" % lua_string(font)).replace(
        "TEXT", "T").replace("local cells", "local T = %s\nlocal cells" % lua_string(text))
    return harness.Game(files={"game.lua": script}, audio=None)


class Languages(unittest.TestCase):
    def check_grid(self, font, text):
        with grid_game(font, text).run() as run:
            run.wait_for_line("ready")
            cells = [line.split() for line in run.log.splitlines() if line.startswith("cell ")]
            self.assertEqual(len(cells), len(list(text)))
            question = run.pixels(20, 10, CELL, CELL + 10)
            self.assertTrue(any(p != (0, 0, 0) for row in question for p in row), "the ? draws nothing")
            for (_, index, kind, width), ch in zip(cells, text):
                i = int(index) - 1
                x, y = 20 + STEP * (i % 20), 70 + STEP * (i // 20)
                cell = run.pixels(x, y, CELL, CELL + 10)
                if kind == "space":
                    continue
                self.assertGreater(int(width), 0, "%r measures nothing" % ch)
                self.assertTrue(any(p != (0, 0, 0) for row in cell for p in row), "%r draws nothing" % ch)
                if kind == "glyph":
                    self.assertTrue(cell != question, "%r shows as ?" % ch)
            widths = [line.split() for line in run.log.splitlines() if line.startswith("widths ")][0]
            self.assertEqual(widths[1], widths[2], "the whole text measures as its characters do")
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)
            return run.log

    def test_latin_greek_and_cyrillic_in_dejavu(self):
        for name, text in TEXTS.items():
            with self.subTest(name):
                self.check_grid(DEJAVU, text)

    def test_japanese_in_droid(self):
        self.check_grid(DROID, JAPANESE[:40])

    def test_japanese_page_wraps_inside_the_box(self):
        script = PAGE.replace("FONT", lua_string(DROID)).replace("PAGE", lua_string(JAPANESE * 2))
        with harness.Game(files={"game.lua": script}, audio=None).run() as run:
            run.wait_for_line("ready")
            run.move(5, 5)
            # Text area: x 43 .. 1237 from y 490 down, a line each 1.4 × 40 px.
            area = run.pixels(10, 470, 1260, 240)
            lit = [(x + 10, y + 470) for y, row in enumerate(area) for x, p in enumerate(row) if min(p) >= 240]
            self.assertTrue(lit, "no text in the box")
            self.assertLessEqual(max(x for x, _ in lit), 1237 + 3, "text runs past the text area")
            rows = sorted({(y - 490) // 56 for _, y in lit})
            self.assertGreaterEqual(len(rows), 3, "the page does not wrap onto several lines: %r" % rows)
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
