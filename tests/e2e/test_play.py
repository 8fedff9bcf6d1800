"""scripts/play without a display: a game with play-through files plays them
(emaki --test), any other game is explored (emaki --explore), and the last
lines say how each path ended. The game folder is left as it was: an explored
game's screenshots go to a folder of their own, which the output names."""
import os
import re
import subprocess
import tempfile
import unittest

import harness

PLAY = os.path.join(harness.SOURCE_DIR, "scripts", "play")

MENU = "function EventLoop()\n    if isKeyPressed(257) then setGameState(2) end\nend\n"
# Two pages, then a question: "Home" quits, "Cellar" chains a script with an error.
GAME = ('dialogBox({"One.", "Two.", "Where now?"}, {"Home", "Cellar"}, 2)\n'
        'local asked = true\n'
        'function EventLoop()\n'
        '    if asked and not isDialogExecuted() then\n'
        '        asked = false\n'
        '        if getAnswerValue() == 0 then setGameState(3) else loadScript("cellar.lua") end\n'
        '    end\n'
        'end\n')
CELLAR = 'local x = nil\nx.y = 1\nfunction EventLoop() end\n'
HOME = 'wait for "Executing next Lua file: menu.lua"\nwait 15\npress Enter\nchoose "Home"\nexpect end\n'


def snapshot(folder):
    out = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            st = os.stat(path)
            out[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return out


class PlayWithoutADisplay(unittest.TestCase):
    def play(self, extra):
        with tempfile.TemporaryDirectory(dir=harness._scratch_dir()) as tmp:
            game = os.path.join(tmp, "my game")
            files = {"conf/settings.conf": harness.settings(), "menu.lua": MENU, "game.lua": GAME,
                     "cellar.lua": CELLAR}
            files.update(extra)
            for name, data in list(files.items()) + list(harness.default_assets().items()):
                path = os.path.join(game, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data.encode() if isinstance(data, str) else data)
            before = snapshot(game)
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            env.update(EMAKI_BIN=harness.EMAKI, TMPDIR=tmp, LIBGL_ALWAYS_SOFTWARE="1")
            proc = subprocess.run([PLAY, game], env=env, capture_output=True, text=True,
                                  timeout=300 * harness.TIME_SCALE)
            self.assertEqual(snapshot(game), before, "the game folder was changed")
            shots = sorted(n for top, _, names in os.walk(tmp) for n in names if n.startswith("ending-"))
        return proc.returncode, proc.stdout + proc.stderr, shots

    def test_every_path_explored_and_how_each_ended(self):
        status, out, shots = self.play({})
        self.assertEqual(status, 1, out)
        self.assertIn("play: no display: exploring every branch of", out)
        self.assertRegex(out, r'explore: ending \(the game quit\) after answers "Home"; screenshot .+/ending-\d+\.png')
        self.assertRegex(out, r"explore: SCRIPT ERROR after answers \"Cellar\": .*cellar\.lua:2: "
                              r"attempt to index a nil value \(local 'x'\)")
        self.assertRegex(out, r"explore: 3 paths played in [\d.]+ s: 1 choice window \(0 seen again and merged\), "
                              r"1 ending, 1 problem")
        self.assertEqual(len(shots), 1, out)

    def test_a_game_with_play_throughs_plays_them(self):
        status, out, _ = self.play({"tests/home.play": HOME})
        self.assertIn("play: no display: playing the play-throughs in", out)
        self.assertIn("test: 1 play-through, 1 passed, 0 failed", out)
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
