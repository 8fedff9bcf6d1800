"""scripts/play_headless.py, what scripts/play runs without a display: a game
folder outside the repository played as it is with Enter at a steady pace,
screenshots in the folder it is given, and a last line that says how the game
ended. The folder is left exactly as it was."""
import os
import subprocess
import sys
import tempfile
import unittest

import harness

PLAY = os.path.join(harness.SOURCE_DIR, "scripts", "play_headless.py")

MENU = "function EventLoop()\n    if isKeyPressed(257) then setGameState(2) end\nend\n"
# Two pages advanced by Enter, then the game quits by itself.
ENDS = ('dialogBox({"One.", "Two."}, {}, -1)\n'
        'local shown = false\n'
        'function EventLoop()\n'
        '    if isDialogExecuted() then shown = true elseif shown then setGameState(3) end\n'
        'end\n')
FAILS = 'function EventLoop()\n    if isKeyPressed(257) then loadScript("chapter2.lua") end\nend\n'
CHAPTER2 = 'local x = nil\nx.y = 1\nfunction EventLoop() end\n'
NEVER_ENDS = "function EventLoop() end\n"


def snapshot(folder):
    out = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            st = os.stat(path)
            out[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return out


class PlayHeadless(unittest.TestCase):
    def play(self, game_lua, extra=None, presses=20):
        with tempfile.TemporaryDirectory() as tmp:
            game = os.path.join(tmp, "my game")
            files = {"conf/settings.conf": harness.settings(), "menu.lua": MENU, "game.lua": game_lua}
            files.update(extra or {})
            for name, data in list(files.items()) + list(harness.default_assets().items()):
                path = os.path.join(game, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data.encode() if isinstance(data, str) else data)
            before = snapshot(game)
            out = os.path.join(tmp, "shots")
            proc = subprocess.run([sys.executable, PLAY, game, "--out", out, "--emaki", harness.EMAKI,
                                   "--pace", str(0.4 * harness.TIME_SCALE), "--presses", str(presses)],
                                  capture_output=True, text=True, timeout=120 * harness.TIME_SCALE)
            self.assertEqual(snapshot(game), before, "the game folder was changed")
            shots = sorted(n for n in os.listdir(out) if n.endswith(".png"))
            with open(os.path.join(out, "console.log")) as f:
                console = f.read()
        return proc.returncode, proc.stdout.splitlines()[-1] if proc.stdout else proc.stderr, shots, console

    def test_how_the_game_ended(self):
        # (game script, extra files, presses, exit status, last line starts with;
    # for the error, the line ends with the error itself)
        cases = [
            ("ends", ENDS, None, 20, 0, "play: the game ENDED by itself (status 0) after "),
            ("script error", FAILS, {"chapter2.lua": CHAPTER2}, 20, 1,
             "play: the game STOPPED WITH AN ERROR after "),
            ("never ends", NEVER_ENDS, None, 3, 2, "play: the game was STILL RUNNING after 3 presses of Enter"),
        ]
        for name, script, extra, presses, status, last in cases:
            with self.subTest(name):
                code, line, shots, console = self.play(script, extra, presses)
                self.assertTrue(line.startswith(last), line)
                self.assertEqual(code, status, line)
                if status == 1:
                    self.assertTrue(line.endswith(" presses of Enter: Lua error: chapter2.lua:2: "
                                                  "attempt to index a nil value (local 'x')"), line)
                self.assertGreaterEqual(len(shots), 2)
                self.assertIn("Executing next Lua file: game.lua", console)
                self.assertNotIn("no-such-script", console)


if __name__ == "__main__":
    unittest.main()
