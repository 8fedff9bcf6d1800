"""The settings file end to end: what the real program does with odd, broken
or missing settings, and the display scale it derives."""
import re
import unittest

import harness
from harness import LUA_LOG, SHUTDOWN_LINES


def run_to_exit(game, timeout=20):
    with game.run() as run:
        status = run.wait_exit(timeout)
        return status, run.log, run.stderr


class InvalidSettings(unittest.TestCase):
    def test_invalid_int_or_bool_stops_start_up_with_status_1(self):
        # (setting override, setting name expected in the message, bad value shown)
        cases = [
            ({"SCREEN_WIDTH": "1280px"}, "screen_width", "1280px"),
            ({"SCREEN_WIDTH": "0x500"}, "screen_width", "0x500"),
            ({"SCREEN_HEIGHT": "2147483648"}, "screen_height", "2147483648"),
            ({"DEV_SCREEN_WIDTH": "12 80"}, "default_screen_width", "12 80"),
            ({"DEV_SCREEN_HEIGHT": ""}, "default_screen_height", None),
            ({"DEV_SCREEN_HEIGHT": None}, "default_screen_height", None),
            ({"DEFAULT_FULLSCREEN": "1"}, "default_fullscreen", "1"),
            ({"DEFAULT_FULLSCREEN": "yes"}, "default_fullscreen", "yes"),
            ({"DEFAULT_FULLSCREEN": None}, "default_fullscreen", None),
        ]
        for overrides, name, value in cases:
            with self.subTest(overrides):
                status, log, err = run_to_exit(harness.Game(base=harness.settings(**overrides)))
                self.assertEqual(status, 1)
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertIn(name, lines[0])
                if value is not None:
                    self.assertIn('"%s"' % value, lines[0])
                # Start-up ended before the window opened.
                self.assertNotIn("Initializing raylib", log)
                self.assertNotIn("scale: ", log)

    def test_sizes_out_of_range_stop_start_up_with_status_1(self):
        # 0 gave an infinite scale, a negative size a negative one, and a
        # window of 100000 pixels ended in Xlib. A design size is only a
        # coordinate system: it has no upper bound.
        for overrides, key, bound in [({"SCREEN_WIDTH": -5}, "SCREEN_WIDTH:", "from 1 to 16384"),
                                      ({"SCREEN_HEIGHT": 0}, "SCREEN_HEIGHT:", "from 1 to 16384"),
                                      ({"SCREEN_WIDTH": 100000}, "SCREEN_WIDTH:", "from 1 to 16384"),
                                      ({"DEV_SCREEN_WIDTH": 0}, "DEV_SCREEN_WIDTH:", "from 1 up"),
                                      ({"DEV_SCREEN_HEIGHT": -1}, "DEV_SCREEN_HEIGHT:", "from 1 up")]:
            with self.subTest(overrides):
                status, log, err = run_to_exit(harness.Game(base=harness.settings(**overrides)))
                self.assertEqual(status, 1)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(key, err)
                self.assertIn(bound, err)
                self.assertNotIn("Initializing raylib", log)

    def test_large_icons_and_design_sizes_start(self):
        # X takes the icon in one request of at most 4194303 units: at 2048 x
        # 2048 the server answered BadLength and Xlib ended the process before
        # the first frame. An icon just inside the request is handed over as
        # it is. A design size of 100000 only makes the scale small.
        cases = [((2048, 2048), "Window icon is 2048x2048, shrunk to 2047x2047: big-icon.png", "1280"),
                 ((2048, 2047), None, "100000")]
        for size, line, design in cases:
            with self.subTest(size):
                game = harness.Game(files={"big-icon.png": harness.png(*size, (30, 120, 200, 255))},
                                    base=harness.settings(ICON="big-icon.png", DEV_SCREEN_WIDTH=design))
                with game.run() as run:
                    self.assertEqual(run.wait_exit(20), 0, run.tail())
                    lines = run.engine_lines()
                    shrunk = [x for x in lines if x.startswith("Window icon is ")]
                    self.assertEqual(shrunk, [line] if line else [])
                    self.assertIn("Game initializing.", lines)
                    if design != "1280":
                        self.assertIn("scale: 0.0128", lines)

    def test_missing_empty_or_binary_settings_file(self):
        cases = [
            ("missing", None),
            ("empty", b""),
            ("binary", bytes(range(256)) * 64 + b"\x00SCREEN_WIDTH\x00: 12\xff\xfe\n" * 10),
        ]
        for name, content in cases:
            with self.subTest(name):
                game = harness.Game()
                if content is None:
                    del game.files["conf/settings.conf"]
                else:
                    game.files["conf/settings.conf"] = content
                status, log, err = run_to_exit(game)
                self.assertEqual(status, 1)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn("default_screen_width", err)
                engine = harness.engine_lines(log)
                self.assertFalse(any(l.startswith("Value for ") for l in engine), engine)
                if content is None:
                    # Seven text settings, then the first int setting: one
                    # open error each, naming the file.
                    self.assertEqual(len(engine), 8, engine)
                    for line in engine:
                        self.assertIn("conf/settings.conf", line)
                        self.assertIn("No such file or directory", line)
                self.assertNotIn("Initializing raylib", log)


class SettingsFileFormat(unittest.TestCase):
    def test_prefix_rules_on_a_running_game(self):
        text = "\r\n".join([
            "\ufeffSCRIPT: bom-hides-this.lua",       # the byte-order mark is not white space
            "# a comment line: SCRIPT: ignored.lua",
            "title: lower case is ignored",
            "x" * (1024 * 1024),                       # an overlong line without a key
            "   TITLE:   My  Game   Title   ",
            "TITLE: second title loses",
            "\tSCRIPT: game.lua # main",
            "MENU_SCRIPT: menu.lua",
            "ICON: icon.png",
            "DIALOG_END_INDICATOR: circle.png",
            "DIALOG_BOX: box.png",
            "FALLBACK_FONT: " + harness.FONT,
            "DEV_SCREEN_WIDTH: +1280",
            "DEV_SCREEN_HEIGHT: 720",
            "SCREEN_WIDTH: 1280",
            "SCREEN_WIDTH: 9999",
            "SCREEN_HEIGHT : 1",                      # no space allowed before the colon
            "SCREEN_HEIGHT: 720",
            "DEFAULT_FULLSCREEN: False",
            "SCRIPT_EXTRA: other.lua",                # another key that starts alike
        ])  # no line feed after the last line
        # The game ends only once the title has been read: a window that is
        # already gone has none.
        game = LUA_LOG + ('local said = false\n'
                          'function EventLoop()\n'
                          '    if not said then said = true log("game with spaces and # ran") end\n'
                          '    if exists("title read") then loadScript("missing.lua") end\n'
                          'end\n')
        g = harness.Game(base=text, files={"game.lua # main": game})
        with g.run() as run:
            run.wait_for_line("game with spaces and # ran")
            title = run.window().get_wm_name()
            run.touch("title read")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(title, "My  Game   Title")
            engine = run.engine_lines()
        # The key the mark hides is named once, before the settings are read.
        self.assertEqual(engine[:14], [
            "Settings file conf/settings.conf begins with a UTF-8 byte-order mark, which hides its first line's "
            "SCRIPT: from the engine: save the file without the mark",
            "Value for script: game.lua # main",
            "Value for menu_script: menu.lua",
            "Value for title: My  Game   Title",
            "Value for icon: icon.png",
            "Value for dialog_end_indicator: circle.png",
            "Value for dialog_box: box.png",
            "Value for fallback_font: " + harness.FONT,
            "Value for default_screen_width: +1280",
            "Value for default_screen_height: 720",
            "Value for screen_width: 1280",
            "Value for screen_height: 720",
            "Value for default_fullscreen: False",
            "scale: 1",
        ])
        self.assertEqual(engine[-7:], ["Script file not found! Exiting.",
                                       harness.ERROR_PREFIX + "EXIT_FILE_NOT_FOUND", *SHUTDOWN_LINES])

    def test_a_huge_script_path_is_a_missing_script(self):
        g = harness.Game(base=harness.settings(SCRIPT="s" * (1024 * 1024)))
        with g.run() as run:
            self.assertEqual(run.wait_exit(), 0)
            engine = run.engine_lines()
        self.assertEqual(engine[0], "Value for script: " + "s" * (1024 * 1024))
        self.assertEqual(engine[-7:], ["Script file not found! Exiting.",
                                       harness.ERROR_PREFIX + "EXIT_FILE_NOT_FOUND", *SHUTDOWN_LINES])


class DisplayScale(unittest.TestCase):
    def test_the_smaller_ratio_of_window_to_design_size_wins(self):
        for width, height in [(1920, 1080), (1920, 1200)]:
            with self.subTest(window=(width, height)):
                g = harness.Game(base=harness.settings(SCREEN_WIDTH=width, SCREEN_HEIGHT=height))
                with g.run() as run:
                    self.assertEqual(run.wait_exit(), 0)
                    engine = run.engine_lines()
                self.assertEqual(engine[12], "scale: 1.5")
                self.assertEqual(engine[10], "Value for screen_height: %d" % height)
                self.assertTrue(re.search(r"\bINFO:\s+> Screen size:\s+%d x %d\b" % (width, height), run.log), run.log)


if __name__ == "__main__":
    unittest.main()
