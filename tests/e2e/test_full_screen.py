"""The dialog box in a window larger than the settings (real raylib, Xvfb).

The settings ask for 640 x 360 and full screen, so the window fills the
2560 x 1600 screen while the box keeps its 640 x 360 layout: the text starts
at (43, 250), a line every 56 px, and runs on far below 360. The choice
window for 20 labels is (160, -450, 320, 1260): label i at y = -420 + 60 i.
Everything inside the window is drawn: text lines down the screen, and the
labels below the configured height.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GAME = harness.LUA_LOG + """
local words, labels = {}, {}
for i = 1, 120 do words[i] = "word" end
for i = 1, 20 do labels[i] = "choice " .. i end
dialogBox({table.concat(words, " "), "Pick"}, labels, 1, 1e9)
function EventLoop()
    if not isDialogExecuted() then setGameState(3) end
end
"""


def bright(run, x, y, width, height):
    """How many pixels of the rectangle are near white (text, not panel or shadow)."""
    return sum(1 for row in run.pixels(x, y, width, height) for rgb in row if min(rgb) >= 200)


class FullScreenDialog(unittest.TestCase):
    def test_lines_and_labels_below_the_configured_height_are_drawn(self):
        settings = harness.settings(SCREEN_WIDTH=640, SCREEN_HEIGHT=360, DEV_SCREEN_WIDTH=640,
                                    DEV_SCREEN_HEIGHT=360, DEFAULT_FULLSCREEN="true")
        game = harness.Game(base=settings, files={"game.lua": GAME}, audio=None)
        with game.run() as run:
            run.wait_for_line("Game initializing.")
            full = (0, 0) + harness.SCREEN
            run.wait_until(lambda: run.window_geometry() == full, what="full-screen window")
            run.wait_frames(3)
            for line in (3, 8, 15, 20):  # a line's glyphs lie within 40 px of its top
                top = 250 + 56 * line
                self.assertGreater(bright(run, 43, top, 550, 40), 50, "text line %d" % line)

            run.key("Return")  # on to the choice page, complete at once
            run.wait_frames(3)
            for label in (14, 19):
                top = -420 + 60 * label
                self.assertGreater(bright(run, 200, top, 240, 50), 50, "label %d" % label)
            run.key("Return")
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
