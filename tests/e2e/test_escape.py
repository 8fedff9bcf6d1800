"""Escape closes nothing, from the first frame on (real raylib, real libVLC).

raylib makes Escape its exit key whenever a window opens. The engine turns
that off once the window is open, so Escape is no close request even before
the first game frame:

    menu    plays blue.y4m (10 s) from its first EventLoop; Escape during it
            leaves the video playing, Return skips it.
    game    plays blue.y4m from its main chunk, before any game frame;
            Escape leaves it playing, Return skips it; then Escape in a game
            frame leaves the game running until the test ends it.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_video  # noqa: E402

# The menu plays blue.y4m once, then starts the game.
MENU = test_video.MENU

GAME = harness.LUA_LOG + """
playVideo("blue.y4m")
log("game video returned")
local frames = 0
function EventLoop()
    frames = frames + 1
    if frames == 1 then log("game running") end
    if exists("stop") then log("game still running") setGameState(3) end
end
"""


class Escape(unittest.TestCase):
    def escape_during_video(self, run, returned):
        run.wait_for_line("Video texture initialized", timeout=60)
        run.key("Escape")
        run.wait_frames(5)
        self.assertEqual(run.count_lines(returned), 0, "Escape ended the video\n" + run.tail())
        run.key("Return")
        run.wait_for_line(returned, timeout=30)

    def test_escape_never_closes_the_window(self):
        game = harness.Game(
            base=harness.settings(SCREEN_WIDTH=320, SCREEN_HEIGHT=180),
            files={"menu.lua": MENU, "game.lua": GAME},
            assets={"blue.y4m": test_video.y4m(10, test_video.BLUE)},
            audio=None, env=test_video.sanitizer_env())
        with game.run(timeout=240) as run:
            self.escape_during_video(run, "menu video returned")
            run.wait_for_line("Game initializing.")
            self.escape_during_video(run, "game video returned")
            run.wait_for_line("game running")
            run.key("Escape")
            run.wait_frames(5)
            run.touch("stop")
            run.wait_for_line("game still running")
            self.assertEqual(run.wait_exit(30), 0)
            engine = run.engine_lines()
        self.assertEqual(engine.count("Game initializing."), 1)
        self.assertEqual(engine[-len(harness.SHUTDOWN_LINES):], harness.SHUTDOWN_LINES)


if __name__ == "__main__":
    unittest.main()
