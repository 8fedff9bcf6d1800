"""The settings screen in runs of the real engine: opened by the key the
settings name, worked with the keys and the pointer, what the player chose
kept in the player's data folder and applied again at the next start; and
the backlog screen playing a page's voice again."""
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GAME_ID = "e2e screens"
BASE = harness.settings() + "GAME_ID: %s\nSETTINGS_KEY: s\n" % GAME_ID

# Logs the settings whenever they change, from the player's first frame.
WATCH = harness.LUA_LOG + """
local vn = require "emaki"
local last
function EventLoop()
    local now = string.format("music %.1f sound %.1f auto %.1f showing %s", vn.volume("music"), vn.volume("sound"),
                              (vn.autoDelay()), tostring(vn.settingsShowing()))
    if now ~= last then log(now) last = now end
end
"""


class SettingsScreen(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp(prefix="emaki-data-")
        self.addCleanup(shutil.rmtree, self.data, True)

    def game(self):
        return harness.Game(files={"game.lua": WATCH}, base=BASE, audio=None, env={"XDG_DATA_HOME": self.data})

    def test_what_the_player_sets_is_kept_for_the_next_start(self):
        line = re.compile(r"^music ")
        with self.game().run() as run:
            self.assertEqual(run.wait_for_line(line), "music 1.0 sound 1.0 auto 1.0 showing false")
            run.wait_for_pixel(640, 360, (0, 0, 0))
            run.key("s")
            self.assertEqual(run.wait_for_line(line), "music 1.0 sound 1.0 auto 1.0 showing true")
            run.wait_for_pixel(640, 360, (36, 36, 81))    # the game's own panel image
            run.key("Down")                 # auto delay
            run.key("Left")
            self.assertEqual(run.wait_for_line(line), "music 1.0 sound 1.0 auto 0.5 showing true")
            run.key("Down")                 # music
            for _ in range(3):
                run.key("Left")
            self.assertEqual(run.wait_for_line(re.compile(r"^music 0\.7")), "music 0.7 sound 1.0 auto 0.5 showing true")
            run.key("Escape")
            self.assertEqual(run.wait_for_line(line), "music 0.7 sound 1.0 auto 0.5 showing false")
            run.wait_for_pixel(640, 360, (0, 0, 0))
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)
        self.assertIn("settings", os.listdir(os.path.join(self.data, "emaki", GAME_ID)))
        with self.game().run() as run:
            # Applied as the game asked, before its first frame read them.
            self.assertEqual(run.wait_for_line(line), "music 0.7 sound 1.0 auto 0.5 showing false")
            run.key("s")
            self.assertEqual(run.wait_for_line(line), "music 0.7 sound 1.0 auto 0.5 showing true")
            _, _, width, height = run.window_geometry()
            # A right click closes it; nothing else changed.
            run.click(width // 2, height // 2, button=3)
            self.assertEqual(run.wait_for_line(line), "music 0.7 sound 1.0 auto 0.5 showing false")
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)


REPLAY = harness.LUA_LOG + """
local vn = require "emaki"
vn.dialog({"[Mia] one", "two"}, nil, nil, 1000, {"voice.wav", false})
local last
function EventLoop()
    local now = tostring(vn.page()) .. " " .. tostring(vn.backlogShowing()) .. " " .. tostring(vn.voicePlaying())
    if now ~= last then log("state ", now) last = now end
end
"""


class BacklogVoice(unittest.TestCase):
    def test_enter_on_the_backlog_plays_a_voice_again_and_closing_stops_it(self):
        data = tempfile.mkdtemp(prefix="emaki-data-")
        self.addCleanup(shutil.rmtree, data, True)
        game = harness.Game(files={"game.lua": REPLAY}, base=BASE + "BACKLOG: true\n", audio="pulse",
                            assets={"voice.wav": harness.wav(seconds=4.0)}, env={"XDG_DATA_HOME": data})
        state = re.compile(r"^state ")
        with game.run() as run:
            self.assertEqual(run.wait_for_line(state), "state 1 false true")
            run.wait_frames(5)
            run.key("Return")               # page two has no voice: the first one stops
            self.assertEqual(run.wait_for_line(state), "state 2 false false")
            run.key("Prior")
            self.assertEqual(run.wait_for_line(state), "state 2 true false")
            run.key("Return")               # the newest voice in view: page one's
            self.assertEqual(run.wait_for_line(state), "state 2 true true")
            run.key("Escape")
            self.assertEqual(run.wait_for_line(state), "state 2 false false")
            run.close_window()
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
