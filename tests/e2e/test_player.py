"""What a game gets by asking with require "emaki", in runs of the real
engine: dialog control with real keys, values that last across scripts and
runs in the player's data folder (never the game's), damaged, foreign and
unwritable files, a process killed while it writes; and that a game which
does not ask sees nothing of it.

Every run gets its own XDG_DATA_HOME, so no test touches the real home."""
import os
import re
import shutil
import signal
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GAME_ID = "e2e novel"
BASE = harness.settings() + "GAME_ID: %s\n" % GAME_ID


def fnv1a(data):
    h = 1469598103934665603
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def check_values_file(path):
    """The file's body if it is whole (header, length and checksum agree);
    raises AssertionError otherwise."""
    with open(path, "rb") as f:
        data = f.read()
    header, _, body = data.partition(b"\n")
    m = re.fullmatch(rb"EMAKI-VALUES 1 (\d+) ([0-9a-f]{16})", header)
    if not m or int(m.group(1)) != len(body) or int(m.group(2), 16) != fnv1a(body):
        raise AssertionError("%s is broken: %r" % (path, data[:80]))
    return body


class PlayerTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp(prefix="emaki-data-")
        self.addCleanup(shutil.rmtree, self.data, True)

    def folder(self):
        return os.path.join(self.data, "emaki", GAME_ID)

    def game(self, files, env=None, base=BASE):
        return harness.Game(files=files, base=base, audio=None,
                            env=dict({"XDG_DATA_HOME": self.data}, **(env or {})))


# ---------------------------------------------------------------------------
# Values that last
# ---------------------------------------------------------------------------

FIRST = harness.LUA_LOG + """
local vn = require "emaki"
local runs = vn.getPersistent("runs", 0) + 1
vn.setPersistent("runs", runs)
log("run ", runs, " visits ", vn.get("visits", 0))
vn.set("visits", vn.get("visits", 0) + 1)
vn.set("route", {name = "mia", flags = {true, false}, score = 2.5})
if runs == 3 then vn.clearValues() end
function EventLoop() loadScript("second.lua") end
"""

SECOND = harness.LUA_LOG + """
local vn = require "emaki"
local route = vn.get("route")
log("second ", route and route.name, " ", route and route.score, " ", route and tostring(route.flags[2]))
function EventLoop() setGameState(3) end
"""


class Values(PlayerTest):
    def test_values_last_across_scripts_and_runs_in_the_data_folder(self):
        game = self.game({"game.lua": FIRST, "second.lua": SECOND})
        seen = []
        for _ in range(3):
            with game.run() as run:
                seen.append(run.wait_for_line(re.compile(r"^run ")))
                seen.append(run.wait_for_line(re.compile(r"^second ")))
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(sorted(os.listdir(run.dir)), ["box.png", "circle.png", "conf", "game.lua",
                                                              "icon.png", "menu.lua", "second.lua"])
        self.assertEqual(seen, ["run 1 visits 0", "second mia 2.5 false",
                                "run 2 visits 1", "second mia 2.5 false",
                                "run 3 visits 2", "second nil nil nil"])
        self.assertEqual(sorted(os.listdir(self.folder())), ["persistent", "values"])
        for name in ("persistent", "values"):
            check_values_file(os.path.join(self.folder(), name))

    def test_damaged_and_foreign_files_give_a_line_and_the_defaults(self):
        os.makedirs(self.folder())
        cases = {"values": b"EMAKI-VALUES 1 4 0000000000000000\nt0:x",   # damaged on the disk
                 "persistent": b"\x89PNG\r\n\x1a\n not ours"}             # some other file
        for name, data in cases.items():
            with open(os.path.join(self.folder(), name), "wb") as f:
                f.write(data)
        with self.game({"game.lua": FIRST, "second.lua": SECOND}).run() as run:
            self.assertEqual(run.wait_for_line(re.compile(r"^run ")), "run 1 visits 0")
            self.assertEqual(run.wait_exit(), 0)
            lines = [l for l in run.engine_lines() if l.startswith("Lasting values")]
        path = self.folder() + "/"
        self.assertEqual(lines, [
            "Lasting values: %spersistent cannot be read (not an Emaki values file); the game starts without them, "
            "the file is kept as %spersistent.damaged" % (path, path),
            "Lasting values: %svalues cannot be read (damaged: the contents do not match their checksum); the game "
            "starts without them, the file is kept as %svalues.damaged" % (path, path)])
        for name, data in cases.items():
            with open(os.path.join(self.folder(), name + ".damaged"), "rb") as f:
                self.assertEqual(f.read(), data)
            check_values_file(os.path.join(self.folder(), name))

    def test_unwritable_or_missing_home_gives_a_line_and_the_game_plays_on(self):
        blocker = os.path.join(self.data, "file")
        with open(blocker, "w") as f:
            f.write("a file where the data folder should be")
        cases = [({"XDG_DATA_HOME": blocker},
                  "Lasting values: cannot write %s/emaki/%s/values: %s: Not a directory; they last until the "
                  "game closes" % (blocker, GAME_ID, blocker)),
                 ({"XDG_DATA_HOME": "", "HOME": ""},
                  "Lasting values: no folder to keep them in (HOME is not set); they last until the game closes")]
        for env, line in cases:
            with self.subTest(env=env), self.game({"game.lua": FIRST, "second.lua": SECOND}, env=env).run() as run:
                self.assertEqual(run.wait_for_line(re.compile(r"^run ")), "run 1 visits 0")
                self.assertEqual(run.wait_for_line(re.compile(r"^second ")), "second mia 2.5 false")
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual([l for l in run.engine_lines() if l.startswith("Lasting values")], [line])

    def test_a_kill_at_any_instant_leaves_the_old_or_the_new_file(self):
        # Each frame writes about 1 MB: a kill lands inside a write most of
        # the time. The counter read back never goes down and the file is
        # always whole.
        game = self.game({"game.lua": harness.LUA_LOG + """
local vn = require "emaki"
local n = vn.get("n", 0)
log("start ", n)
local pad = string.rep("0123456789abcdef", 64 * 1024)
function EventLoop()
    n = n + 1
    vn.set("n", n)
    vn.set("pad", pad .. n)
    log("n ", n)
end
"""})
        last = -1
        for i in range(12):
            with game.run() as run:
                start = int(run.wait_for_line(re.compile(r"^start ")).split()[1])
                self.assertGreaterEqual(start, last)
                run.wait_for_line(re.compile(r"^n "))
                time.sleep(0.037 * i * harness.TIME_SCALE)
                os.killpg(run.proc.pid, signal.SIGKILL)
                run.proc.wait()
            path = os.path.join(self.folder(), "values")
            if last == -1 and not os.path.exists(path):
                continue  # killed before its first write ended: nothing old, nothing new
            body = check_values_file(path)
            m = re.search(rb"s1:ni(\d+);", body)
            self.assertIsNotNone(m)
            last = int(m.group(1))
        self.assertGreater(last, 0, "no kill came after a write")
        with game.run() as run:
            self.assertEqual(int(run.wait_for_line(re.compile(r"^start ")).split()[1]), last)
            os.killpg(run.proc.pid, signal.SIGKILL)
        # Temporary files of killed runs are removed when the game runs again:
        # at most the last run's is left.
        leftovers = [n for n in os.listdir(self.folder()) if ".tmp" in n]
        self.assertLessEqual(len(leftovers), 1, leftovers)


# ---------------------------------------------------------------------------
# Dialog control, keys, wheel
# ---------------------------------------------------------------------------

CONTROL = harness.LUA_LOG + """
local vn = require "emaki"
vn.dialog({"[Mia] one", "two", "three"}, nil, nil, 1000)
vn.pauseDialog(true)
local last
function EventLoop()
    local page = vn.page()
    local state = tostring(page) .. " " .. tostring(vn.dialogPaused())
    if state ~= last then log("page ", state) last = state end
    if isKeyPressed(vn.key("space")) then log("space") vn.pauseDialog(false) end
    if isKeyPressed(vn.key("A")) then log("a") vn.advance() end
    local w = vn.wheel()
    if w ~= 0 then log("wheel ", w > 0 and "up" or "down") end
    if not isDialogExecuted() then setGameState(3) end
end
"""


class Control(PlayerTest):
    def test_pause_advance_keys_and_wheel(self):
        with self.game({"game.lua": CONTROL}).run() as run:
            self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 1 true")
            run.key("Return")                 # paused: the dialog does not take it
            run.move(640, 200)
            run.click(640, 200, button=4)     # wheel up
            run.key("space")                  # the script unpauses
            self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 1 false")
            run.key("Return")
            self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 2 false")
            run.wait_frames(5)                # typed out, so advancing turns the page
            run.key("a")                      # the script advances
            self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 3 false")
            run.key("Return")
            self.assertEqual(run.wait_exit(), 0)
            lines = [l for l in run.log.splitlines() if re.match(r"^(page|space|a|wheel)", l)]
        self.assertEqual(lines, ["page 1 true", "wheel up", "space", "page 1 false",
                                 "page 2 false", "a", "page 3 false", "page nil false"])


# ---------------------------------------------------------------------------
# Backlog
# ---------------------------------------------------------------------------

CHAPTER1 = harness.LUA_LOG + """
local vn = require "emaki"
vn.dialog({"[Mia] Hello there.", "Which way?"}, {"Left", "Right"}, 2, 1000)
local last
function EventLoop()
    local state = tostring(vn.page()) .. " " .. tostring(vn.typed())
    if state ~= last then log("page ", state) last = state end
    if not isDialogExecuted() then loadScript("chapter2.lua") end
end
"""

CHAPTER2 = harness.LUA_LOG + """
local vn = require "emaki"
vn.dialog({"[Keeper] The lamp is out."}, nil, nil, 1000)
local showing
for i, e in ipairs(vn.backlog()) do log("backlog ", i, " ", e.speaker or "-", " ", e.text, " ", e.answer or "-") end
function EventLoop()
    if vn.backlogShowing() ~= showing then
        showing = vn.backlogShowing()
        log("showing ", tostring(showing))
    end
    if not isDialogExecuted() then setGameState(3) end
end
"""


class Backlog(PlayerTest):
    def test_backlog_after_a_chained_script_and_its_screen(self):
        files = {"game.lua": CHAPTER1, "chapter2.lua": CHAPTER2}
        with self.game(files, base=BASE + "BACKLOG: true\n").run() as run:
            run.wait_for_line("page 1 true")
            run.key("Return")               # to the question
            run.wait_for_line("page 2 true")
            run.key("Down")
            run.key("Return")               # Right
            self.assertEqual(run.wait_for_line(re.compile(r"^backlog 1")), "backlog 1 Mia Hello there. -")
            self.assertEqual(run.wait_for_line(re.compile(r"^backlog 2")), "backlog 2 - Which way? Right")
            self.assertEqual(run.wait_for_line(re.compile(r"^showing ")), "showing false")
            self.assertEqual(run.pixel(100, 100), (0, 0, 0))
            run.move(640, 200)
            run.click(640, 200, button=4)   # the wheel up opens it
            self.assertEqual(run.wait_for_line(re.compile(r"^showing ")), "showing true")
            run.wait_for_pixel(100, 100, (36, 36, 81))
            run.key("Return")               # the dialog beneath takes no Enter
            run.key("Escape")
            self.assertEqual(run.wait_for_line(re.compile(r"^showing ")), "showing false")
            run.wait_for_pixel(100, 100, (0, 0, 0))
            run.key("Page_Up")
            self.assertEqual(run.wait_for_line(re.compile(r"^showing ")), "showing true")
            run.click(640, 200, button=5)   # the wheel down at the newest page closes it
            self.assertEqual(run.wait_for_line(re.compile(r"^showing ")), "showing false")
            run.key("Return")               # the dialog goes on: its one page ends
            self.assertEqual(run.wait_exit(), 0)


# ---------------------------------------------------------------------------
# Auto and skip
# ---------------------------------------------------------------------------

AUTO = harness.LUA_LOG + """
local vn = require "emaki"
vn.setAutoDelay(0.3, 0)
vn.dialog({"one", "two", "three"}, nil, nil, 1000)
local last
function EventLoop()
    local page = tostring(vn.page()) .. " " .. tostring(vn.isAuto())
    if page ~= last then log("page ", page, " ", string.format("%.1f", getTime())) last = page end
    if not isDialogExecuted() then setGameState(3) end
end
"""

SKIP = harness.LUA_LOG + """
local vn = require "emaki"
local pages = {"one", "two", "three", "four"}
local runs = vn.getPersistent("runs", 0) + 1
vn.setPersistent("runs", runs)
if runs == 1 then pages = {"one", "two"} end
vn.dialog(pages, nil, nil, 1000)
local last
function EventLoop()
    local page = tostring(vn.page())
    if page ~= last then log("page ", page, " ", tostring(vn.wasRead())) last = page end
    if not isDialogExecuted() then setGameState(3) end
end
"""


VOICED = harness.LUA_LOG + """
local vn = require "emaki"
vn.setAuto(true)
vn.setAutoDelay(0.2, 0)
vn.dialog({"one", "two", "three"}, nil, nil, 1000, {"voice.wav", false, false})
local last
function EventLoop()
    local page = tostring(vn.page()) .. " " .. tostring(vn.voicePlaying())
    if page ~= last then log("page ", page, " ", string.format("%.2f", getTime())) last = page end
    if not isDialogExecuted() then setGameState(3) end
end
"""


class AutoSkip(PlayerTest):
    def test_auto_waits_for_the_voice_of_a_page(self):
        game = harness.Game(files={"game.lua": VOICED}, base=BASE, audio="pulse",
                            assets={"voice.wav": harness.wav(seconds=1.0)}, env={"XDG_DATA_HOME": self.data})
        with game.run() as run:
            start = float(run.wait_for_line(re.compile(r"^page 1 true")).split()[3])
            ended = float(run.wait_for_line(re.compile(r"^page 1 false")).split()[3])
            two = float(run.wait_for_line(re.compile(r"^page 2 false")).split()[3])
            three = float(run.wait_for_line(re.compile(r"^page 3 false")).split()[3])
            self.assertGreaterEqual(ended - start, 0.9, "the voice plays to its end")
            self.assertGreaterEqual(two - ended, 0.15, "then the base delay")
            self.assertGreaterEqual(three - two, 0.15)
            self.assertLess(three - two, ended - start, "a page without a voice waits the delay only")
            self.assertEqual(run.wait_exit(), 0)

    def test_auto_key_reads_on_by_itself(self):
        with self.game({"game.lua": AUTO}, base=BASE + "AUTO_KEY: a\n").run() as run:
            self.assertTrue(run.wait_for_line(re.compile(r"^page ")).startswith("page 1 false"))
            run.key("a")
            self.assertTrue(run.wait_for_line(re.compile(r"^page ")).startswith("page 1 true"))
            two = float(run.wait_for_line(re.compile(r"^page 2 true")).split()[3])
            three = float(run.wait_for_line(re.compile(r"^page 3 true")).split()[3])
            self.assertGreaterEqual(three - two, 0.25)
            self.assertEqual(run.wait_exit(), 0)

    def test_skip_stops_at_the_first_unread_page(self):
        game = self.game({"game.lua": SKIP}, base=BASE + "SKIP_UNREAD: false\n")
        with game.run() as run:
            run.wait_for_line("page 1 false")
            run.wait_frames(5)          # typed out
            run.key("Return")
            run.wait_for_line("page 2 false")
            run.wait_frames(5)
            run.key("Return")
            self.assertEqual(run.wait_exit(), 0)
        with game.run() as run:
            self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 1 true")
            run.key_down("Control_L")
            try:
                self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 2 true")
                self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 3 false")
                run.wait_frames(10)
            finally:
                run.key_up("Control_L")
            self.assertEqual(run.count_lines(re.compile(r"^page 4")), 0, "the skip went past an unread page")
            run.key("Return")
            self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 4 false")
            run.wait_frames(5)
            run.key("Return")
            self.assertEqual(run.wait_exit(), 0)


# ---------------------------------------------------------------------------
# The worked example of the docs
# ---------------------------------------------------------------------------

class WorkedExample(PlayerTest):
    def test_the_story_resumes_where_the_player_quit(self):
        import test_demo
        from test_docs import code_blocks, FILE_HEADER
        files = {}
        for _, _, code in code_blocks(os.path.join(harness.SOURCE_DIR, "docs", "player-features.md")):
            m = FILE_HEADER.match(code)
            if m:
                files[m.group(1)] = code
        self.assertEqual(sorted(files), ["conf/settings.conf", "ending.lua", "shore.lua", "start.lua"])
        files.update({k: v for k, v in test_demo.demo_game().items() if k.startswith("assets" + os.sep)})
        files["menu.lua"] = harness.MENU_START_GAME
        game = harness.Game(files=files, base=files["conf/settings.conf"], audio=None,
                            env={"XDG_DATA_HOME": self.data})
        with game.run() as run:
            run.wait_for_line("Executing next Lua file: shore.lua")
            for _ in range(6):
                if run.count_lines("Executing next Lua file: ending.lua"):
                    break
                run.wait_frames(30)
                run.key("Return")
            run.wait_for_line("Executing next Lua file: ending.lua")
            run.wait_frames(5)      # its checkpoint is written at the end of its first frame
            os.killpg(run.proc.pid, signal.SIGKILL)
        with game.run() as run:
            run.wait_for_line("Executing next Lua file: ending.lua")
            self.assertEqual(run.count_lines("Executing next Lua file: shore.lua"), 0)
            run.close_window()
            run.wait_exit()
        self.assertTrue(os.path.exists(os.path.join(self.data, "emaki", "lighthouse-demo", "values")))


# ---------------------------------------------------------------------------
# A game that does not ask
# ---------------------------------------------------------------------------

PLAIN = harness.LUA_LOG + """
local names = {}
for name in pairs(_G) do names[#names + 1] = name end
table.sort(names)
log("globals ", table.concat(names, ","))
log("loaded ", tostring(package.loaded.emaki))
dialogBox({"[Mia] Hello there."}, {}, -1, 100)
function EventLoop() end
"""


def registered_functions():
    import test_demo
    return test_demo.registered_functions()


LUA_GLOBALS = set("_G _VERSION assert collectgarbage coroutine debug dofile error getmetatable io ipairs load "
                  "loadfile math next os package pairs pcall print rawequal rawget rawlen rawset require select "
                  "setmetatable string table bit32 tonumber tostring type utf8 xpcall".split())


class NotAsking(PlayerTest):
    def test_a_game_that_does_not_ask_sees_nothing_new(self):
        with self.game({"game.lua": PLAIN}, base=harness.settings()).run() as run:
            # The fifty functions, Lua's own globals, log and exists: no more.
            names = set(run.wait_for_line(re.compile(r"^globals ")).split(" ")[1].split(","))
            self.assertEqual(names, set(registered_functions()) | LUA_GLOBALS | {"log", "exists"})
            self.assertEqual(run.wait_for_line(re.compile(r"^loaded ")), "loaded nil")
            run.wait_for_pixel(40, 520, (36, 36, 81))
            run.close_window()
            run.wait_exit()
        self.assertEqual(os.listdir(self.data), [], "nothing is written for a game that does not ask")


if __name__ == "__main__":
    unittest.main()
