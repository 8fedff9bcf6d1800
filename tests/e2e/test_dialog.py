"""The dialog box in one run of the real engine (1280 x 720, scale 1).

The game script opens a dialog of three pages typed at 100 bytes per frame,
so each page is complete in its first frame:

    0  "[Mia] Hello there."   name plate at (10, 410), box at (10, 470, 1260, 240)
    1  "Which way?"           choice page: window (320, 270, 640, 180), labels Left, Right
    2  "Goodbye."

and logs isDialogExecuted() and getAnswerValue() whenever either changes.
The player presses Return (to page 1), Down (selects Right), Return
(confirms), Return (closes). Expected console lines:

    dialog true 0
    dialog true 1
    dialog false 1
    Exiting. See ya'! ... (the shutdown lines)

The panel image's inside is (40, 40, 90) at alpha 230, over black about
(36, 36, 81).
"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GAME = harness.LUA_LOG + """
dialogBox({"[Mia] Hello there.", "Which way?", "Goodbye."}, {"Left", "Right"}, 1, 100)
local lastOpen, lastAnswer

function EventLoop()
    local open, answer = isDialogExecuted(), getAnswerValue()
    if open ~= lastOpen or answer ~= lastAnswer then
        log("dialog ", tostring(open), " ", answer)
        lastOpen, lastAnswer = open, answer
    end
    if not open then setGameState(3) end
end
"""

PANEL = (36, 36, 81)
BLACK = (0, 0, 0)


def press(run, key):
    """A key press, then two frames with the key up: a release and the next
    press within one frame would look to raylib like a key held down."""
    run.key(key)
    run.wait_frames(2)


class Dialog(unittest.TestCase):
    def test_pages_choice_and_answer(self):
        game = harness.Game(files={"game.lua": GAME}, audio=None)
        with game.run() as run:
            self.assertEqual(run.wait_for_line(re.compile(r"^dialog ")), "dialog true 0")
            # Keep the pointer off the labels: pointing would select one.
            run.move(5, 5)
            run.wait_for_pixel(1200, 690, PANEL, tolerance=6)     # the box
            run.wait_for_pixel(20, 440, PANEL, tolerance=6)       # the name plate
            self.assertEqual(run.pixel(640, 100), BLACK)
            self.assertEqual(run.pixel(340, 290), BLACK)          # no choice window yet

            press(run, "Return")
            run.wait_for_pixel(340, 290, PANEL, tolerance=6)      # choice window
            run.wait_for_pixel(20, 440, BLACK, tolerance=6)       # page 1 names nobody

            press(run, "Down")
            self.assertEqual(run.wait_for_line(re.compile(r"^dialog ")), "dialog true 1")
            press(run, "Return")
            run.wait_for_pixel(340, 290, BLACK, tolerance=6)      # page 2: window gone
            # The game ends with the dialog, so no frames are waited for here.
            run.key_down("Return")
            self.assertEqual(run.wait_for_line(re.compile(r"^dialog ")), "dialog false 1")
            run.key_up("Return")
            self.assertEqual(run.wait_exit(timeout=15), 0)
            lines = run.engine_lines()
        harness.check_order(lines, ["Game initializing."] + harness.SHUTDOWN_LINES)
        self.assertEqual([l for l in run.log.splitlines() if l.startswith("dialog ")],
                         ["dialog true 0", "dialog true 1", "dialog false 1"])
        self.assertNotIn("Error in EventLoop", run.log)


if __name__ == "__main__":
    unittest.main()
