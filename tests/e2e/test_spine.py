"""The engine's spine end to end: start-up, the menu and game phases, script
chaining and game-state switching, script failures, the window's close
request, F11 and shutdown, on the real program under Xvfb."""
import re
import unittest

import harness
from harness import LUA_LOG, SHUTDOWN_LINES

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
ERROR = harness.ERROR_PREFIX

SETTING_LINES = [
    "Value for script: game.lua",
    "Value for menu_script: menu.lua",
    "Value for title: Emaki test",
    "Value for icon: icon.png",
    "Value for dialog_end_indicator: circle.png",
    "Value for dialog_box: box.png",
    "Value for fallback_font: " + harness.FONT,
    "Value for default_screen_width: 1280",
    "Value for default_screen_height: 720",
    "Value for screen_width: 1280",
    "Value for screen_height: 720",
    "Value for default_fullscreen: false",
]


def script_run(path):
    return ["loading Lua", "strict mode enabled", "Executing next Lua file: " + path]


# A menu that waits for the test to create the file "go", then starts the game.
MENU_WAIT_FOR_GO = LUA_LOG + """
menuGlobal = "from the menu"
local frames = 0
function EventLoop()
    frames = frames + 1
    if frames == 1 then log("menu first frame") end
    if exists("go") then setGameState(2) end
end
"""


class NormalRun(unittest.TestCase):
    def test_menu_then_game_chains_once_and_ends_on_a_missing_script(self):
        game = LUA_LOG + """
log("game chunk; menu global is ", rawget(_G, "menuGlobal"))
local ok, err = pcall(function() return menuGlobal end)
log("strict read: ", err)
gameGlobal = 1
local frames = 0
function EventLoop()
    frames = frames + 1
    log("game frame ", frames)
    if exists("next") then
        -- two calls in one frame: the second path wins, one reload
        loadScript("first-choice.lua")
        loadScript("chapter2.lua")
        log("rest of the frame still runs")
    end
end
"""
        chapter2 = LUA_LOG + """
log("chapter2 chunk; game global is ", rawget(_G, "gameGlobal"))
local frames = 0
function EventLoop()
    frames = frames + 1
    log("chapter2 frame ", frames)
    if frames == 2 then loadScript("missing.lua") end
end
"""
        g = harness.Game(files={"menu.lua": MENU_WAIT_FOR_GO, "game.lua": game, "chapter2.lua": chapter2})
        with g.run() as run:
            run.wait_for_line("menu first frame")
            run.wait_for_pixel(5, 5, WHITE)
            run.wait_for_pixel(640, 360, WHITE)
            run.touch("go")
            run.wait_for_line("game frame 1")
            run.wait_for_pixel(5, 5, BLACK)
            run.wait_for_pixel(1279, 719, BLACK)
            run.touch("next")
            self.assertEqual(run.wait_exit(), 0)
            log = run.log

        self.assertEqual(harness.engine_lines(log), SETTING_LINES + [
            "scale: 1", "hello screen showing", "Showing menu.", *script_run("menu.lua"),
            "menu assets unloading", "Game initializing.",
            "Resetting all values!", *script_run("game.lua"),
            "Resetting all values!", *script_run("chapter2.lua"),
            "Resetting all values!", *script_run("missing.lua"),
            "Script file not found! Exiting.", ERROR + "EXIT_FILE_NOT_FOUND",
            *SHUTDOWN_LINES,
        ])
        lines = log.splitlines()
        # The main chunk runs before the first EventLoop; globals never carry over.
        harness.check_order(lines, [
            "INFO: ENGINE: Executing next Lua file: game.lua",
            "game chunk; menu global is nil",
            "strict read: game.lua:3: attempt to call undefined function: menuGlobal",
            "game frame 1",
            "rest of the frame still runs",
            "INFO: ENGINE: Executing next Lua file: chapter2.lua",
            "chapter2 chunk; game global is nil",
            "chapter2 frame 1", "chapter2 frame 2",
            "INFO: ENGINE: Executing next Lua file: missing.lua",
        ])
        self.assertNotIn("chapter2 frame 3", lines)
        self.assertEqual(lines[-1], "INFO: Window closed successfully")

    def test_close_button_ends_the_game_from_the_menu(self):
        # A title screen without a Quit: the close button ends the menu, which
        # cleans up as always, and the engine shuts down; no game starts.
        with harness.Game(files={"menu.lua": MENU_WAIT_FOR_GO}).run() as run:
            run.wait_for_line("menu first frame")
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)
            lines = run.engine_lines()
        harness.check_order(lines, ["Executing next Lua file: menu.lua", "menu assets unloading", *SHUTDOWN_LINES])
        self.assertNotIn("Game initializing.", lines)


class GamePhaseWindow(unittest.TestCase):
    def test_f11_twice_escape_and_close_request(self):
        game = LUA_LOG + """
local frames = 0
function EventLoop()
    frames = frames + 1
    if frames == 1 then log("game running") end
end
"""
        with harness.Game(files={"game.lua": game}).run() as run:
            run.wait_for_line("game running")
            windowed = run.window_geometry()
            self.assertEqual(windowed[2:], (1280, 720))
            full = (0, 0) + harness.SCREEN
            run.key("F11")
            run.wait_until(lambda: run.window_geometry() == full, what="full-screen window")
            run.key("F11")
            run.wait_until(lambda: run.window_geometry() == windowed, what="window back to its size")
            run.key("Escape")
            run.wait_frames(5)
            self.assertIsNone(run.proc.poll(), "Escape ended the game")
            run.wait_for_pixel(640, 360, BLACK)
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)
            lines = run.engine_lines()
        self.assertEqual(lines.count("Game initializing."), 1)
        self.assertEqual(lines[-len(SHUTDOWN_LINES):], SHUTDOWN_LINES)


class StateSwitching(unittest.TestCase):
    def test_set_game_state_arguments_back_to_menu_and_unknown_state(self):
        # First pass through the menu starts the game; the game checks the
        # argument handling of setGameState, then returns to the menu, whose
        # second run sets a state the engine does not know.
        menu = LUA_LOG + """
local again = exists("visited")
log("menu chunk, again: ", again, ", game global: ", rawget(_G, "gameGlobal"))
function EventLoop()
    if again then setGameState(7) else setGameState(2) end
end
"""
        game = LUA_LOG + """
gameGlobal = true
local frames = 0
local function try(...)
    local ok, err = pcall(setGameState, ...)
    log("setGameState ", select("#", ...) > 0 and tostring((...)) or "()", ": ", ok and "ok" or err)
end
function EventLoop()
    frames = frames + 1
    log("game frame ", frames)
    if frames == 1 then
        try(2.5)
        try("2")
        try(nil)
        try()
        try({})
        try(4294967298) -- low 32 bits: 2
        try(2.0)
    elseif frames == 2 then
        io.open("visited", "w"):close()
        setGameState(1)
        log("after setGameState(1)")
    end
end
"""
        with harness.Game(files={"menu.lua": menu, "game.lua": game}).run() as run:
            self.assertEqual(run.wait_exit(), 0)
            log = run.log
        lines = log.splitlines()
        arg_error = "bad argument #1 to 'setGameState' "
        harness.check_order(lines, [
            "menu chunk, again: false, game global: nil",
            "game frame 1",
            "setGameState 2.5: " + arg_error + "(number has no integer representation)",
            "setGameState 2: ok",
            "setGameState nil: " + arg_error + "(number expected, got nil)",
            "setGameState (): " + arg_error + "(number expected, got no value)",
            re.compile(r"^setGameState table: 0x[0-9a-f]+: " + re.escape(arg_error) + r"\(number expected, got table\)$"),
            "setGameState 4294967298: ok",
            "setGameState 2.0: ok",
            "game frame 2",
            "after setGameState(1)",
            "INFO: ENGINE: Showing menu.",
            "INFO: ENGINE: Executing next Lua file: menu.lua",
            "menu chunk, again: true, game global: nil",
            "INFO: ENGINE: menu assets unloading",
        ])
        self.assertNotIn("game frame 3", lines)
        engine = harness.engine_lines(log)
        self.assertEqual(engine.count("Showing menu."), 2)
        self.assertEqual(engine.count("menu assets unloading"), 2)
        unknown = [i for i, line in enumerate(engine) if re.search(r"\b7\b", line) and "state" in line.lower()]
        self.assertEqual(len(unknown), 1, "no log line names the unknown state 7")
        self.assertEqual(engine[unknown[0] + 1:], SHUTDOWN_LINES)

    def test_set_game_state_3_ends_after_the_frame(self):
        game = LUA_LOG + """
local frames = 0
function EventLoop()
    frames = frames + 1
    log("game frame ", frames)
    setGameState(3)
    log("rest of frame ", frames)
end
"""
        with harness.Game(files={"game.lua": game}).run() as run:
            self.assertEqual(run.wait_exit(), 0)
            lines = run.log.splitlines()
        start = lines.index("game frame 1")
        self.assertEqual(lines[start + 1], "rest of frame 1")
        self.assertEqual([l for l in lines[start + 2:] if l.startswith("INFO: ENGINE: ")],
                         ["INFO: ENGINE: " + l for l in SHUTDOWN_LINES])
        self.assertNotIn("game frame 2", lines)


class ScriptFailures(unittest.TestCase):
    def test_scripts_that_cannot_run_stop_the_engine_in_order(self):
        # (case, game script path, extra files, log line (text or regex), code)
        cases = [
            ("missing game script", "nothere.lua", {}, "Script file not found! Exiting.", "EXIT_FILE_NOT_FOUND"),
            ("empty game script path", "", {}, "Script file not found! Exiting.", "EXIT_FILE_NOT_FOUND"),
            ("syntax error", "game.lua", {"game.lua": "function EventLoop(\n  x = = 1\nend\n"},
             re.compile(r"^Lua error: game\.lua:2: .*near '='$"), "EXIT_SCRIPT_ERROR"),
            ("error in the main chunk", "game.lua", {"game.lua": "local x = 1\nerror('chunk failed')\n"},
             "Lua error: game.lua:2: chunk failed", "EXIT_SCRIPT_ERROR"),
            ("error value that is not text", "game.lua", {"game.lua": "error({})\n"}, "Lua error: ",
             "EXIT_SCRIPT_ERROR"),
            ("strict read in the main chunk", "game.lua", {"game.lua": "if undefinedThing == nil then end\n"},
             "Lua error: game.lua:1: attempt to call undefined function: undefinedThing", "EXIT_SCRIPT_ERROR"),
            ("directory as game script", "scripts", {"scripts/inside.lua": "-- a file in it\n"},
             re.compile(r"^Lua error: .*scripts"), "EXIT_SCRIPT_ERROR"),
        ]
        for name, path, files, message, code in cases:
            with self.subTest(name):
                g = harness.Game(base=harness.settings(SCRIPT=path), files=files)
                with g.run() as run:
                    self.assertEqual(run.wait_exit(), 0)
                    lines = run.engine_lines()
                game_phase = lines[lines.index("menu assets unloading"):]
                self.assertEqual(game_phase[:6], ["menu assets unloading", "Game initializing.",
                                                  "Resetting all values!", *script_run(path)])
                self.assertEqual(game_phase[7:], [ERROR + code, *SHUTDOWN_LINES])
                if isinstance(message, str):
                    self.assertEqual(game_phase[6], message)
                else:
                    self.assertRegex(game_phase[6], message)

    def test_menu_scripts_that_cannot_run(self):
        # (case, menu script path, menu.lua text or None, log line, code)
        cases = [
            ("missing", "nomenu.lua", None, "Script file not found! Exiting.", "EXIT_FILE_NOT_FOUND"),
            ("empty path", "", None, "Script file not found! Exiting.", "EXIT_FILE_NOT_FOUND"),
            ("error", "menu.lua", "error('no menu today')\n", "Lua error: menu.lua:1: no menu today",
             "EXIT_SCRIPT_ERROR"),
        ]
        for name, path, text, message, code in cases:
            with self.subTest(name):
                g = harness.Game(base=harness.settings(MENU_SCRIPT=path), files={"menu.lua": text} if text else {})
                with g.run() as run:
                    self.assertEqual(run.wait_exit(), 0)
                    lines = run.engine_lines()
                self.assertEqual(lines[lines.index("Showing menu."):], [
                    "Showing menu.", *script_run(path), message, ERROR + code, *SHUTDOWN_LINES])

    def test_event_loop_errors_are_logged_every_frame_and_the_game_goes_on(self):
        raising = LUA_LOG + """
local frames = 0
function EventLoop()
    frames = frames + 1
    log("frame ", frames)
    if frames == 30 then loadScript("missing.lua") end
    error("bad frame " .. frames)
end
"""
        with harness.Game(files={"game.lua": raising}).run() as run:
            self.assertEqual(run.wait_exit(), 0)
            lines = run.log.splitlines()
        start = lines.index("frame 1")
        expected = []
        for n in range(1, 31):
            expected += ["frame %d" % n, "INFO: ENGINE: Error in EventLoop: game.lua:7: bad frame %d" % n]
        self.assertEqual(lines[start:start + 60], expected)
        self.assertEqual(lines[start + 60:start + 66], ["INFO: ENGINE: Resetting all values!"] + [
            "INFO: ENGINE: " + l for l in script_run("missing.lua") + ["Script file not found! Exiting."]] + [
            ERROR + "EXIT_FILE_NOT_FOUND"])

    def test_missing_or_non_function_event_loop_is_logged_each_frame(self):
        cases = [
            ("missing", LUA_LOG + 'log("chunk ran")\n',
             "Error in EventLoop: attempt to call undefined function: EventLoop"),
            ("not a function", LUA_LOG + 'log("chunk ran")\nEventLoop = 5\n',
             "Error in EventLoop: attempt to call a number value"),
        ]
        for name, game, message in cases:
            with self.subTest(name):
                with harness.Game(files={"game.lua": game}).run() as run:
                    run.wait_for_line("chunk ran")
                    run.wait_for_line(message)
                    # The engine goes on, one line per frame.
                    before = run.count_lines(message)
                    run.wait_frames(20)
                    run.wait_for_count(message, before + 19)
                    run.wait_for_pixel(640, 360, BLACK)
                    run.close_window()
                    self.assertEqual(run.wait_exit(), 0)
                    engine = run.engine_lines()
                self.assertEqual(engine[-len(SHUTDOWN_LINES):], SHUTDOWN_LINES)
                self.assertTrue(all(l == message for l in engine[engine.index("Executing next Lua file: game.lua") + 1:
                                                                -len(SHUTDOWN_LINES)]))


if __name__ == "__main__":
    unittest.main()
