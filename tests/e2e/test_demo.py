"""The demo game: it uses every script function, its guided tour plays to the
end (title, intro video, pages, the question, the lighthouse path, the ending,
back to the title, Quit) with no script error, and the other path (the inn)
plays to the ending too.

The demo's assets are generated once, into demo/assets/ as scripts/play does."""
import os
import re
import sys
import tempfile
import unittest

import harness
import test_video

SOURCE = harness.SOURCE_DIR
DEMO = os.path.join(SOURCE, "demo")
sys.path.insert(0, os.path.join(DEMO, "tools"))
import make_assets  # noqa: E402
import tour  # noqa: E402

def registered_functions():
    """The script function names of the registration table."""
    with open(os.path.join(SOURCE, "source", "scripts", "lua.cpp")) as f:
        text = f.read()
    table = text[text.index("scriptFunctions[]"):]
    table = table[:table.index("};")]
    return re.findall(r'\{"(\w+)",\s*luaL_\w+\}', table)


def sanitizer_env():
    """Extra environment for a build with AddressSanitizer: libVLC's, since the
    demo plays a video. The demo's music is WAV, whose decoder block raylib
    6.0 leaves allocated and the engine frees: no leak suppression covers it."""
    return test_video.sanitizer_env()


def demo_game():
    """The demo's scripts and settings, with its generated assets. They are
    made once into demo/assets/ (git-ignored), where scripts/play makes them
    too, so every build folder and run shares one set."""
    assets = os.path.join(DEMO, "assets")
    make_assets.ensure(assets)
    files = {name: data for name, data in tour.game_files(DEMO).items() if not name.startswith("assets" + os.sep)}
    files.update({os.path.join("assets", name): data for name, data in tour.game_files(assets).items()})
    return files


class Demo(unittest.TestCase):
    def test_every_registered_function_is_called_by_the_demo(self):
        names = registered_functions()
        self.assertEqual(len(names), 50)
        scripts = ""
        for name in sorted(os.listdir(DEMO)):
            if name.endswith(".lua"):
                with open(os.path.join(DEMO, name)) as f:
                    # comments do not count
                    scripts += re.sub(r"--[^\n]*", "", f.read())
        unused = [n for n in names if not re.search(r"\b%s\s*\(" % n, scripts)]
        self.assertEqual(unused, [], "registered functions the demo never calls")

    def test_tour_reaches_the_end(self):
        with tempfile.TemporaryDirectory() as shots_dir:
            shots, log, failure = tour.take_tour(None, shots_dir, files=demo_game(), env=sanitizer_env())
        self.assertIsNone(failure)
        self.assertEqual(len(shots), 10)
        lines = harness.engine_lines(log)
        harness.check_order(lines, [
            "Executing next Lua file: menu.lua", "Executing next Lua file: game.lua", "Video started playing",
            "Executing next Lua file: shore.lua", "Executing next Lua file: lighthouse.lua",
            "Set dialog background to: assets/panel_night.png", "Frames for ui animations length: 8",
            "Executing next Lua file: ending.lua", "Showing menu.", "Executing next Lua file: menu.lua",
            "Exiting. See ya'!"])
        self.assertEqual([l for l in log.splitlines() if l.startswith("WARNING: FILEIO")], [],
                         "every file the demo names exists")

    def test_inn_path_plays_to_the_ending_and_quits(self):
        # Start at the inn chapter, hold Control to pass the pages, answer Quit.
        files = demo_game()
        files["menu.lua"] = harness.MENU_START_GAME
        files["conf/settings.conf"] = files["conf/settings.conf"].replace(b"SCRIPT: game.lua", b"SCRIPT: inn.lua")
        with harness.Game(files=files, env=sanitizer_env()).run(timeout=60) as run:
            steps = tour.Tour(run, tempfile.mkdtemp(prefix="inn-", dir=harness._scratch_dir()))
            steps.expect("demo: chapter inn")
            run.move(8, 8)
            run.key_down("Control_L")
            try:
                steps.expect("demo: the end", timeout=30)
            finally:
                run.key_up("Control_L")
            steps.expect("demo: question")
            steps.frames(60)             # typed out, with its answers
            run.key("Down")
            steps.quit_with("Return")
            self.assertEqual(tour.script_errors(run.log), [])
            harness.check_order(harness.engine_lines(run.log), [
                "Executing next Lua file: inn.lua", "Frames for ui animations length: 8", "Animation UI stop",
                "Executing next Lua file: ending.lua", "Exiting. See ya'!"])


if __name__ == "__main__":
    unittest.main()
