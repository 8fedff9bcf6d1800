"""Limits that keep a game from freezing the window or taking the machine,
end to end with the real program.

    script call    a backtracking pattern match that would run for hours
                   inside C: the engine ends 25 s after the call began, with
                   one line, exit status 1.
"""
import re
import time
import unittest

import harness
from harness import LUA_LOG

ENGINE = harness.LOG_PREFIX


class ScriptCallEnd(unittest.TestCase):
    def test_a_call_stuck_inside_c_ends_the_engine_with_one_line(self):
        game = harness.Game(files={"game.lua": LUA_LOG + (
            "function EventLoop()\n"
            '  log("matching")\n'
            '  string.find(("a"):rep(5000), ".-.-.-.-.-.-b")\n'
            '  log("matched")\n'
            "end\n")})
        with game.run(timeout=90) as run:
            started, _ = run.wait_for_line_at("matching", timeout=30)
            status = run.wait_exit(timeout=60)
            ended = time.monotonic()
            lines = [text for _, text in run.lines]
        self.assertEqual(status, 1)
        self.assertNotIn("matched", lines)
        self.assertRegex(lines[-1], "^" + re.escape(
            ENGINE + "Lua error: game.lua: the script has not returned to the engine for 25 seconds and cannot be "
            "stopped where it is (inside a library function such as a long pattern match, or a collector); "
            "the engine ends") + "$")
        self.assertEqual(sum(1 for line in lines if "has not returned" in line), 1)
        # The call began just before its first line; the end comes at 25 s.
        self.assertGreaterEqual(ended - started, 24)
        self.assertLess(ended - started, 30 * harness.TIME_SCALE)


if __name__ == "__main__":
    unittest.main()
