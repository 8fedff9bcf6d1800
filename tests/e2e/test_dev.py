"""emaki --dev: a script error shown in the window until F5 runs the fixed
script again, the EventLoop error overlay, and F5 at any time; read by the
window's pixels and the console. Without --dev the same games stop or go on as
always (the other end-to-end tests hold that)."""
import os
import time
import unittest

import harness
from harness import LUA_LOG

RED = (255, 0, 0)
SCREEN_BACKGROUND = (40, 16, 16)
HEADING = (255, 200, 80)

# A red background over the window's middle 800 pixels, the whole height.
SCENE = 'loadBackground("red.png", 0)\ndrawBackground(640, 360, 100, 0)\n'
FIXED = SCENE + 'function EventLoop() end\n'
TYPO = 'loadBackgroud("red.png", 0)\nfunction EventLoop() end\n'
# Fails in EventLoop (line 5) while the file "boom" exists; logs each run of
# its main chunk.
FLAKY = LUA_LOG + 'log("main chunk ran")\n' + SCENE + (
    'function EventLoop()\n'
    '    if exists("boom") then error("kaboom") end\n'
    'end\n')


def count_colour(rows, rgb, tolerance=8):
    return sum(1 for row in rows for px in row if all(abs(a - b) <= tolerance for a, b in zip(px, rgb)))


def pause_for_key_cooldown():
    # A key pressed within a few frames of the last one is the same press to
    # the eye of a person; wait a little so the engine sees two presses.
    time.sleep(0.2)


class DevMode(unittest.TestCase):
    def game(self, script):
        return harness.Game(files={"game.lua": script}, args=["--dev"],
                            assets={"red.png": harness.png(8, 8, RED + (255,))})

    def test_script_error_screen_then_f5_runs_the_fixed_script(self):
        with self.game(TYPO).run() as run:
            run.wait_for_line("dev: script error shown in the window (F5 reload \u00b7 Esc quit): "
                              "game.lua:1: attempt to call undefined function: loadBackgroud")
            run.window()
            run.wait_for_pixel(5, 5, SCREEN_BACKGROUND)
            # The place comes first, in the heading's colour, at the top left.
            self.assertGreater(count_colour(run.pixels(0, 0, 400, 100), HEADING), 50)
            # The screen stays while nothing is pressed: no stop, no "[ERROR]".
            run.wait_frames(5)
            self.assertNotIn(harness.ERROR_PREFIX, run.log)

            with open(run.path("game.lua"), "w") as f:
                f.write(FIXED)
            run.key("F5")
            run.wait_for_pixel(640, 700, RED)
            lines = run.engine_lines()
            shown = [i for i, line in enumerate(lines) if line.startswith("dev: ")]
            self.assertEqual(len(shown), 1, lines)
            # The second run of game.lua is the normal one of a reload.
            harness.check_order(lines[shown[0]:], ["Resetting all values!", "loading Lua", "strict mode enabled",
                                                   "Executing next Lua file: game.lua"])
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)
        self.assertNotIn(harness.ERROR_PREFIX, run.log)

    def test_escape_on_the_error_screen_stops_as_without_dev(self):
        with self.game(TYPO).run() as run:
            run.wait_for_line("dev: script error shown in the window")
            run.key_down("Escape")       # the engine may be gone before the key is let go
            try:
                self.assertEqual(run.wait_exit(), 0)
            finally:
                run.key_up("Escape")
            harness.check_order(run.engine_lines(), [
                "Lua error: game.lua:1: attempt to call undefined function: loadBackgroud",
                harness.ERROR_PREFIX + "EXIT_SCRIPT_ERROR"] + harness.SHUTDOWN_LINES)

    def test_menu_script_error_then_f5(self):
        # The menu script fails the same way; F5 runs the fixed menu, which
        # then starts the game as usual.
        game = harness.Game(files={"menu.lua": "setGameStat(2)\nfunction EventLoop() end\n"}, args=["--dev"])
        with game.run() as run:
            run.wait_for_line("dev: script error shown in the window (F5 reload \u00b7 Esc quit): "
                              "menu.lua:1: attempt to call undefined function: setGameStat")
            run.window()
            run.wait_for_pixel(5, 5, SCREEN_BACKGROUND)
            with open(run.path("menu.lua"), "w") as f:
                f.write(harness.MENU_START_GAME)
            run.key("F5")
            run.wait_for_line("Game initializing.")
            self.assertEqual(run.count_lines("Executing next Lua file: menu.lua"), 2)
            self.assertNotIn(harness.ERROR_PREFIX + "EXIT_SCRIPT_ERROR", run.log)

    def test_eventloop_error_overlay_and_f5_at_any_time(self):
        with self.game(FLAKY).run() as run:
            run.wait_for_line("main chunk ran")
            run.window()
            run.wait_for_pixel(640, 700, RED)

            run.touch("boom")
            run.wait_for_count("Error in EventLoop: game.lua:5: kaboom", 10)
            # A dark band over the bottom of the scene; the top is untouched.
            run.wait_frames(2)
            self.assertLess(run.pixel(640, 715)[0], 100)
            self.assertEqual(run.pixel(640, 10), RED)
            # The console: one "Error in EventLoop" line per frame as always,
            # and the overlay's message once.
            self.assertEqual(run.count_lines("dev: EventLoop error shown in the window: game.lua:5: kaboom"), 1)


            os.remove(run.path("boom"))
            pause_for_key_cooldown()
            run.key("F5")
            run.wait_for_count("main chunk ran", 2)
            run.wait_for_pixel(640, 715, RED)
            harness.check_order(run.engine_lines(), ["dev: reloading game.lua", "Resetting all values!",
                                                     "loading Lua", "strict mode enabled",
                                                     "Executing next Lua file: game.lua"])
            errors = run.count_lines("Error in EventLoop: ")
            run.wait_frames(5)
            self.assertEqual(run.count_lines("Error in EventLoop: "), errors)
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
