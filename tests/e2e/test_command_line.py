"""The command line: emaki [OPTIONS] [GAME_DIR], and emaki --check on a table
of broken games. Nothing here but the game-folder run needs a display: the
other commands must not open a window, so they run with DISPLAY unset."""
import os
import re
import subprocess
import tempfile
import unittest

import harness
import test_demo
from harness import EMAKI

SUMMARY = re.compile(r"^emaki --check: \d+ scripts? and \d+ other files? checked: ")


def run_emaki(args, cwd=None, timeout=30):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    preload = harness.sanitizer_preload(EMAKI)
    if preload:
        env["LD_PRELOAD"] = preload
    proc = subprocess.run([EMAKI] + args, cwd=cwd, env=env, capture_output=True, timeout=timeout * harness.TIME_SCALE)
    return proc.returncode, proc.stdout.decode(), proc.stderr.decode()


class Options(unittest.TestCase):
    def test_help_version_and_wrong_arguments(self):
        status, out, err = run_emaki(["--help"])
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("usage: emaki [OPTIONS] [GAME_DIR]\n"), out)
        for option in ("--check", "--dev", "--help", "--version", "F5", "F11", "F12"):
            self.assertIn(option, out)

        status, out, err = run_emaki(["--version"])
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^emaki \d+\.\d+\.\d+\nraylib \d+\.\d+[^\n]*\nLua 5\.3[^\n]*\nlibVLC 3\.[^\n]+\n$")

        # (arguments, status, what stderr names)
        cases = [
            (["--bogus"], 2, "unknown option '--bogus'"),
            (["-x", "game"], 2, "unknown option '-x'"),
            (["one", "two"], 2, "more than one game folder"),
            (["--check", "one", "two"], 2, "more than one game folder"),
            (["no-such-folder"], 1, "cannot open the game folder 'no-such-folder'"),
            (["--check", "no-such-folder"], 1, "cannot open the game folder 'no-such-folder'"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for args, want_status, want_err in cases:
                with self.subTest(args):
                    status, out, err = run_emaki(args, cwd=tmp)
                    self.assertEqual(status, want_status, err)
                    self.assertEqual(out, "")
                    self.assertIn(want_err, err)
                    if want_status == 2:
                        self.assertTrue(err.rstrip("\n").endswith("(emaki --help for more)"), err)
            # Help wins over a wrong argument; -- lets a folder start with a dash.
            self.assertEqual(run_emaki(["--bogus", "--help"], cwd=tmp)[0], 0)
            os.mkdir(os.path.join(tmp, "-odd"))
            status, out, err = run_emaki(["--check", "--", "-odd"], cwd=tmp)
            self.assertEqual((status, out), (1, "emaki --check: -odd is not a game folder: it has no conf/settings.conf\n"))
            # A folder that is not a game: one line, whatever scripts lie below it.
            os.makedirs(os.path.join(tmp, "-odd", "lib"))
            with open(os.path.join(tmp, "-odd", "lib", "broken.lua"), "w") as f:
                f.write("if\n")
            status, out, err = run_emaki(["--check"], cwd=os.path.join(tmp, "-odd"))
            self.assertEqual((status, out), (1, "emaki --check: the current folder is not a game folder: it has no "
                                                "conf/settings.conf\n"))

    def test_game_folder_runs_from_anywhere(self):
        # The same game, started from another folder with its path, and with
        # --dev: the console is that of a run inside the folder (with --dev,
        # plus the line of the error screen, which Esc leaves).
        lines = {}
        for label, args in (("inside", []), ("path", ["GAME_DIR"]), ("dev", ["--dev", "GAME_DIR"])):
            with tempfile.TemporaryDirectory() as elsewhere:
                game = harness.Game(args=args, cwd=elsewhere if args else None)
                with game.run() as run:
                    if label == "dev":
                        run.wait_for_line("dev: script error shown in the window")
                        # The engine may be gone before the key is let go.
                        run.key_down("Escape")
                    try:
                        self.assertEqual(run.wait_exit(20), 0, run.tail())
                    finally:
                        if label == "dev":
                            run.key_up("Escape")
                    lines[label] = run.engine_lines()
        self.assertIn("Script file not found! Exiting.", lines["inside"])
        self.assertEqual(lines["path"], lines["inside"])
        shown = "dev: script error shown in the window (F5 reload \u00b7 Esc quit): no-such-script.lua: script file not found"
        self.assertEqual([line for line in lines["dev"] if line != shown], lines["inside"])
        self.assertIn(shown, lines["dev"])


# A small clean game for --check; each case below changes a few files.
CLEAN = {
    "conf/settings.conf": harness.settings(FALLBACK_FONT="font.ttf"),
    "menu.lua": 'local story = dofile("common.lua")\nloadMusic("title.wav")\n'
                'function EventLoop()\n    if isKeyPressed(257) then setGameState(2) end\nend\n',
    "common.lua": "score = 0\nfunction bump(n) score = score + n end\nreturn {}\n",
    "game.lua": 'dofile("common.lua")\nlocal n = 1\nloadBackground("bg.png", 0)\n'
                'drawBackground(640, 360, 1, 0)\nlocal name = "bg" .. n .. ".png"\nlocal pattern = string.format("%s.png", name)\n'
                'function EventLoop()\n    bump(1)\n    if score > 3 then loadScript("chapter2.lua") end\nend\n',
    "chapter2.lua": "function EventLoop()\n    drawText(\"The end\", 10, 10, 20, {r = 255, g = 255, b = 255, a = 255})\nend\n",
}
CLEAN_ASSETS = {
    "bg.png": harness.png(4, 4),
    "title.wav": harness.wav(0.05),
    "font.ttf": open(harness.FONT, "rb").read(),
}


class Check(unittest.TestCase):
    def check(self, files=None, assets=None, remove=(), folder_arg="game"):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "game")
            content = dict(CLEAN)
            content.update(files or {})
            binaries = dict(harness.default_assets())
            binaries.update(CLEAN_ASSETS)
            binaries.update(assets or {})
            for name, data in list(content.items()) + list(binaries.items()):
                if name in remove:
                    continue
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data.encode() if isinstance(data, str) else data)
            status, out, err = run_emaki(["--check", folder_arg], cwd=tmp)
        lines = out.splitlines()
        self.assertEqual(err, "")
        self.assertRegex(lines[-1], SUMMARY)
        return status, lines[:-1], lines[-1]

    def test_clean_game(self):
        status, problems, summary = self.check()
        self.assertEqual(problems, [])
        self.assertEqual(status, 0)
        self.assertTrue(summary.endswith("4 scripts and 7 other files checked: no problems found"), summary)

    def test_table_of_broken_games(self):
        # (what is broken, changed files, removed files, the exact problem lines)
        cases = [
            ("syntax error in a chapter not reached yet",
             {"chapter2.lua": "function EventLoop()\n    drawText(\"x\" 10)\nend\n"}, (),
             ["game/chapter2.lua:2: ')' expected near '10'"]),
            ("typo at the top level and a read of an unset global in EventLoop",
             {"game.lua": 'loadBackgroud("bg.png", 0)\nfunction EventLoop()\n    if scroe then end\n'
                          '    if scroe then end\nend\n'}, (),
             ["game/game.lua:1: 'loadBackgroud' is not defined: not a Lua or engine name and never assigned"
              " in this script (did you mean 'loadBackground'?)",
              "game/game.lua:3: 'scroe' is not defined: not a Lua or engine name and never assigned"
              " in this script"]),
            ("a global assigned by another script is not this one's",
             {"chapter2.lua": "function EventLoop()\n    bump(1)\nend\n"}, (),
             ["game/chapter2.lua:2: 'bump' is not defined: not a Lua or engine name and never assigned"
              " in this script"]),
            ("missing files named by literals, a missing loadScript target",
             {"game.lua": 'loadBackground("bg2.png", 0)\nlocal s = {music = "sounds/theme.ogg"}\n'
                          'playVideo("intro.mp4")\nfunction EventLoop()\n    loadScript("chapter3.lua")\nend\n'
                          'loadAnimationUI("anim", "rain", 0.1)\n'}, (),
             ["game/game.lua:1: image file bg2.png does not exist",
              "game/game.lua:2: sound file sounds/theme.ogg does not exist",
              "game/game.lua:3: video file intro.mp4 does not exist",
              "game/game.lua:5: loadScript target chapter3.lua does not exist",
              "game/game.lua:7: loadAnimationUI: its first frame anim/rain-001.png does not exist"]),
            ("settings: a bad number, missing scripts and images",
             {"conf/settings.conf": harness.settings(FALLBACK_FONT="font.ttf", SCREEN_WIDTH="12o0",
                                                     SCRIPT="start.lua", DIALOG_BOX=None)},
             ("menu.lua",),
             ["game/conf/settings.conf:1: SCRIPT: names start.lua, which does not exist: the game cannot start",
              "game/conf/settings.conf:1: no DIALOG_BOX: value: the dialog box has no panel",
              "game/conf/settings.conf:2: MENU_SCRIPT: names menu.lua, which does not exist: the menu cannot start",
              'game/conf/settings.conf:9: invalid SCREEN_WIDTH: value "12o0": start-up stops;'
              " expected a whole number such as 1280"]),
        ]
        for what, files, remove, want in cases:
            with self.subTest(what):
                status, problems, summary = self.check(files=files, remove=remove)
                self.assertEqual(problems, want)
                self.assertEqual(status, 1)
                self.assertRegex(summary, r": %d problems? in \d+ files?$" % len(want))

    def test_media_files_the_engine_refuses(self):
        wav = harness.wav(0.1)
        status, problems, _ = self.check(assets={
            "empty.png": b"",
            "font.ttf": b"\x00\x01\x00\x00\x00\x09\x00\x80\x00\x03\x00\x10" + b"cmap" + b"\x00" * 12,
            "cut.wav": wav[:60],
            "music/silent.wav": wav[:44],
        })
        self.assertEqual(status, 1)
        by_file = {line.split(":", 1)[0]: line for line in problems}
        self.assertEqual(sorted(by_file), ["game/cut.wav", "game/empty.png", "game/font.ttf", "game/music/silent.wav"],
                         problems)
        self.assertIn("this image file is empty", by_file["game/empty.png"])
        self.assertIn("the engine refuses this font file: ", by_file["game/font.ttf"])
        self.assertIn("this sound file is cut short", by_file["game/cut.wav"])
        self.assertIn("the engine refuses this sound file: ", by_file["game/music/silent.wav"])

    def test_web_warns_of_tracker_music(self):
        # --check --web warns of each tracker module (the browser build has no
        # reader for them), by extension in any case; plain --check says
        # nothing of the browser.
        assets = {"music/Theme.IT": b"IMPM" + bytes(60), "music/loop.s3m": bytes(64), "music/notes.modx": b"x"}
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "game")
            binaries = dict(harness.default_assets())
            binaries.update(CLEAN_ASSETS)
            binaries.update(assets)
            for name, data in list(CLEAN.items()) + list(binaries.items()):
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data.encode() if isinstance(data, str) else data)
            plain = run_emaki(["--check", "game"], cwd=tmp)
            web = run_emaki(["--check", "--web", "game"], cwd=tmp)
        self.assertEqual(plain[0], 0)
        self.assertNotIn("warning", plain[1])
        status, out, err = web
        self.assertEqual((status, err), (0, ""), out)
        warning = (": warning: tracker music does not play in the browser build: the game runs without it there"
                   " (convert it to Ogg Vorbis to hear it on the web)")
        self.assertEqual(out.splitlines()[:-1], ["game/music/Theme.IT:1" + warning, "game/music/loop.s3m:1" + warning])
        self.assertTrue(out.rstrip("\n").endswith("no problems found, 2 warnings"), out)

    def test_demo_is_clean(self):
        # Made (or waited for, while another test makes them) first: a
        # half-made set has cut-short sounds.
        test_demo.demo_game()
        demo = os.path.join(harness.SOURCE_DIR, "demo")
        status, out, err = run_emaki(["--check", demo])
        self.assertEqual((status, err), (0, ""), out)
        self.assertRegex(out, r"^emaki --check: 7 scripts and \d+ other files checked: no problems found\n$")


if __name__ == "__main__":
    unittest.main()
