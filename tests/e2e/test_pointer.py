"""The pointer in the choice window, and where the harness leaves it.

A 1280 x 720 window with three choices: the labels are (360, 270 + 60i,
560, 50). Pointing selects a label only while the pointer moves, so a
pointer resting on one leaves the keys their selection; a click answers the
label it lands on. The harness parks the pointer outside the window before
emaki starts and brings it to POINTER_REST for keys, so no test depends on
where an earlier run or the X server left it.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GAME = harness.LUA_LOG + """
local asked, answered = 1, 0
dialogBox({"Pick"}, {"one", "two", "three"}, 0, 1e9)
function EventLoop()
    if answered < asked and not isDialogExecuted() then
        answered = asked
        log("answer " .. getAnswerValue())
        if answered == 2 then setGameState(3) end
    end
    if asked == 1 and answered == 1 and exists("again") then
        asked = 2
        dialogBox({"Pick"}, {"one", "two", "three"}, 0, 1e9)
    end
end
"""

ONE = (640, 295)  # on the first label


class Pointer(unittest.TestCase):
    def test_the_pointer_starts_parked_and_resting_on_a_label_leaves_the_keys_their_choice(self):
        game = harness.Game(files={"game.lua": GAME})
        with game.run() as run:
            run.wait_for_line("Game initializing.")
            # Parked outside the window, then brought to rest for a key.
            x, y = run.pointer()
            _, _, width, height = run.window_geometry()
            self.assertFalse(0 <= x < width and 0 <= y < height, (x, y))
            run.key("Shift_L")
            self.assertEqual(run.pointer(), harness.POINTER_REST)
            run.move(*ONE)          # moving onto "one" selects it
            run.wait_frames(3)
            run.key("Down")
            run.key("Down")         # "three", the pointer still resting on "one"
            run.wait_frames(5)
            run.key("Return")
            run.wait_for_line("answer 2")

            run.touch("again")      # the same list again; the answer stays 2
            run.wait_frames(5)
            run.click(*ONE)         # the pointer has not moved: the click answers "one"
            run.wait_for_line("answer 0")
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
