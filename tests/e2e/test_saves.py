"""Save slots in runs of the real engine: a save made, the game quit and
started again, the save loaded from the title screen gives the same pixels and
the same script state; a process killed at many instants while it saves loses
nothing; damaged, foreign and unwritable files are refused in one line and the
game plays on.

Every run gets its own XDG_DATA_HOME, so no test touches the real home."""
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GAME_ID = "e2e saves"
# A transparent end indicator: it turns with the clock, and would make two
# frames of the same scene differ.
BASE = harness.settings() + "GAME_ID: %s\n" % GAME_ID
ASSETS = {
    "circle.png": harness.png(32, 32, (0, 0, 0, 0)),
    "bg.png": harness.png(64, 36, lambda x, y: (30 + 3 * x, 60, 40 + 5 * y, 255)),
    "sky.png": harness.png(40, 40, (90, 150, 230, 255)),
    "mia.png": harness.png(30, 60, lambda x, y: (220, 120 + 2 * y, 80, 255)),
}


def fnv1a(data):
    h = 1469598103934665603
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def check_save_file(path):
    """The file's body if it is whole; raises AssertionError otherwise."""
    with open(path, "rb") as f:
        data = f.read()
    header, _, body = data.partition(b"\n")
    m = re.fullmatch(rb"EMAKI-SAVE 1 (\d+) ([0-9a-f]{16})", header)
    if not m or int(m.group(1)) != len(body) or int(m.group(2), 16) != fnv1a(body) or not body.endswith(b"end\n"):
        raise AssertionError("%s is broken: %r" % (path, data[:80]))
    return body


# The title screen loads the first slot there is, or starts a new game.
MENU = harness.LUA_LOG + """
local vn = require "emaki"
function EventLoop()
    local slots = vn.saves()
    for _, s in ipairs(slots) do
        log("slot ", s.slot, " ", tostring(s.checkpoint), " ", tostring(s.damaged), " ", s.date and #s.date)
    end
    local first = slots[1]
    if first and not first.damaged then
        log("menu load ", tostring(vn.load(first.slot)))
    else
        log("menu new game")
        setGameState(2)
    end
end
"""

# A scene set up at the top level; m moves things about, s saves, q quits.
SCENE = harness.LUA_LOG + """
local vn = require "emaki"
log("start ", tostring(vn.checkpoint()), " score ", vn.get("score", 0))
loadBackground("bg.png", 0)
drawBackground(640, 360, 20, 0)
loadCharacter("mia.png", 1)
dialogBox({"[Mia] one", "two", "three"}, {}, -1, 100)
local moved = vn.checkpoint() == "moved"
local settled
function EventLoop()
    if not moved and isKeyPressed(vn.key("m")) then
        drawCharacter(300, 300, 3, 1, {r = 255, g = 200, b = 200})
        loadBackground("sky.png", 2)
        drawBackground(900, 200, 2, 2)
        moveCamera(700, 380, 1.25, 200)
        vn.set("score", 7)
        vn.setCheckpoint("moved")
        moved = true
        log("moved")
    end
    local now = moved and not isCameraMoving()
    if now ~= settled then settled = now log("settled ", tostring(now)) end
    if isKeyPressed(vn.key("s")) then
        local ok, why = vn.save(1)
        log("save ", tostring(ok), " ", tostring(why))
    end
    local page = vn.page()
    if isKeyPressed(vn.key("p")) then log("page ", tostring(page), " moved ", tostring(moved)) end
    if isKeyPressed(vn.key("q")) then setGameState(3) end
end
"""


def same_pixels(a, b):
    """Rows that differ between two frames, as (row, first column)."""
    return [(y, next(x for x in range(len(ra)) if ra[x] != rb[x])) for y, (ra, rb) in enumerate(zip(a, b)) if ra != rb]


class SavesTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp(prefix="emaki-data-")
        self.addCleanup(shutil.rmtree, self.data, True)

    def folder(self):
        return os.path.join(self.data, "emaki", GAME_ID, "saves")

    def game(self, files, env=None, base=BASE):
        return harness.Game(files=dict({"menu.lua": MENU}, **files), assets=dict(ASSETS), base=base, audio=None,
                            env=dict({"XDG_DATA_HOME": self.data}, **(env or {})))


class RoundTrip(SavesTest):
    def test_save_quit_start_again_load_gives_the_same_scene_and_state(self):
        game = self.game({"game.lua": SCENE})
        with game.run() as run:
            run.wait_for_line("menu new game")
            self.assertEqual(run.wait_for_line(re.compile(r"^start ")), "start nil score 0")
            run.wait_frames(5)
            run.key("Return")                      # page 2, typed out at once
            run.wait_frames(20)                    # past the scripts' press cool-down
            run.key("m")
            run.wait_for_line("moved")
            run.wait_for_line("settled true")
            run.wait_frames(40)                    # the fades have ended
            run.key("s")
            self.assertEqual(run.wait_for_line(re.compile(r"^save ")), "save true nil")
            run.wait_frames(3)
            before = run.pixels(0, 0, 1280, 720)
            run.key("q")
            self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(os.listdir(self.folder()), ["1.save"])
        body = check_save_file(os.path.join(self.folder(), "1.save"))
        self.assertIn(b"\nthumbnail 256 144 ", body)
        self.assertIn(b"\x89PNG", body)

        with game.run() as run:
            self.assertRegex(run.wait_for_line(re.compile(r"^slot ")), r"^slot 1 moved nil 16$")
            self.assertEqual(run.wait_for_line(re.compile(r"^menu ")), "menu load true")
            run.wait_for_line("Save slot 1 loaded: game.lua at checkpoint moved")
            self.assertEqual(run.wait_for_line(re.compile(r"^start ")), "start moved score 7")
            run.wait_frames(5)
            after = run.pixels(0, 0, 1280, 720)
            run.key("p")
            self.assertEqual(run.wait_for_line(re.compile(r"^page ")), "page 2 moved true")
            run.wait_frames(20)                    # past the scripts' press cool-down
            run.key("q")
            self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(same_pixels(before, after), [])
        self.assertNotEqual(before[360][640], (0, 0, 0), "the scene shows")


# Saves slot 1 every frame, with values large enough that a kill often lands
# inside a write.
SAVE_LOOP = harness.LUA_LOG + """
local vn = require "emaki"
local n = vn.get("n", 0)
log("start ", n, " ", tostring(vn.checkpoint()))
loadBackground("bg.png", 0)
drawBackground(640, 360, 20, 0)
local pad = string.rep("0123456789abcdef", 32 * 1024)
function EventLoop()
    n = n + 1
    vn.set("n", n)
    vn.set("pad", pad .. n)
    vn.save(1, "loop" .. n)
    if n % 10 == 0 then log("n ", n) end
end
"""

MENU_LOAD_1 = harness.LUA_LOG + """
local vn = require "emaki"
function EventLoop()
    local ok, why = vn.load(1)
    log("menu load ", tostring(ok), " ", tostring(why))
    if not ok then setGameState(2) end
end
"""


class Kill(SavesTest):
    def test_a_kill_at_any_instant_leaves_a_whole_save(self):
        game = self.game({"game.lua": SAVE_LOOP, "menu.lua": MENU_LOAD_1})
        rng = random.Random(24)
        path = os.path.join(self.folder(), "1.save")
        last = 0
        for i in range(14):
            with game.run() as run:
                start = run.wait_for_line(re.compile(r"^start ")).split()
                self.assertGreaterEqual(int(start[1]), last, "a save went back in time")
                if last:
                    self.assertEqual(start[2], "loop%d" % last)
                run.wait_for_line(re.compile(r"^n "))
                time.sleep(rng.uniform(0.0, 0.3) * harness.TIME_SCALE)
                os.killpg(run.proc.pid, signal.SIGKILL)
                run.proc.wait()
            if not os.path.exists(path):
                continue
            body = check_save_file(path)
            m = re.search(rb"s1:ni(\d+);", body)
            self.assertIsNotNone(m)
            last = int(m.group(1))
        self.assertGreater(last, 0, "no save was written before a kill")
        # Temporary files of killed runs are removed when the saves are listed
        # again: at most the last run's are left.
        with game.run() as run:
            run.wait_for_line(re.compile(r"^start "))
            os.killpg(run.proc.pid, signal.SIGKILL)
        leftovers = [n for n in os.listdir(self.folder()) if ".tmp" in n]
        self.assertLessEqual(len(leftovers), 1, leftovers)


SAVE_ONCE = harness.LUA_LOG + """
local vn = require "emaki"
log("start ", tostring(vn.checkpoint()))
function EventLoop()
    local ok, why = vn.save(2, "c")
    log("save ", tostring(ok), " ", tostring(why))
    ok, why = vn.save("named")
    log("named ", tostring(ok), " ", tostring(why))
    setGameState(3)
end
"""


class Refused(SavesTest):
    def test_damaged_and_foreign_files_are_refused_in_one_line(self):
        game = self.game({"game.lua": SAVE_ONCE, "menu.lua": MENU_LOAD_1})
        with game.run() as run:
            run.wait_for_line("menu load false slot 1 is empty")   # nothing on the console for an empty slot
            self.assertEqual(run.wait_exit(), 0)
        good = os.path.join(self.folder(), "2.save")
        with open(good, "rb") as f:
            data = f.read()
        cases = [
            ("one byte changed", data[:-10] + bytes([data[-10] ^ 1]) + data[-9:],
             "damaged: the contents do not match their checksum"),
            ("cut short", data[:len(data) // 2], "damaged: %d bytes where the header says %d"
             % (len(data) // 2 - data.index(b"\n") - 1, len(data) - data.index(b"\n") - 1)),
            ("foreign", b"\x89PNG\r\n\x1a\n not ours", "not an Emaki save"),
            ("newer", b"EMAKI-SAVE 7 0 0000000000000000\n", "made by a newer Emaki (save version 7)"),
            ("empty", b"", "not an Emaki save"),
        ]
        path = os.path.join(self.folder(), "1.save")
        for name, content, why in cases:
            with self.subTest(case=name):
                with open(path, "wb") as f:
                    f.write(content)
                with game.run() as run:
                    self.assertEqual(run.wait_for_line(re.compile(r"^menu load ")), "menu load false " + why)
                    self.assertEqual(run.wait_for_line(re.compile(r"^start ")), "start nil")
                    self.assertEqual(run.wait_exit(), 0)
                    self.assertEqual([l for l in run.engine_lines() if l.startswith("Save slot")],
                                     ["Save slot 1: %s cannot be loaded (%s)" % (path, why)])
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), content, "a refused file is left as it was")

    def test_an_unwritable_folder_gives_a_line_and_the_game_plays_on(self):
        blocker = os.path.join(self.data, "file")
        with open(blocker, "w") as f:
            f.write("a file where the data folder should be")
        cases = [({"XDG_DATA_HOME": blocker},
                  "cannot write in %s/emaki/%s/saves: %s: Not a directory" % (blocker, GAME_ID, blocker)),
                 ({"XDG_DATA_HOME": "", "HOME": ""}, "no folder to keep saves in (HOME is not set)")]
        if os.geteuid() != 0:   # root writes in a folder without write permission
            locked = os.path.join(self.data, "locked")
            os.makedirs(os.path.join(locked, "emaki", GAME_ID, "saves"))
            os.chmod(os.path.join(locked, "emaki", GAME_ID, "saves"), 0o555)
            self.addCleanup(os.chmod, os.path.join(locked, "emaki", GAME_ID, "saves"), 0o755)
            cases.append(({"XDG_DATA_HOME": locked}, "cannot write in %s/emaki/%s/saves: Permission denied"
                          % (locked, GAME_ID)))
        for env, why in cases:
            with self.subTest(env=env), self.game({"game.lua": SAVE_ONCE}, env=env).run() as run:
                self.assertEqual(run.wait_for_line(re.compile(r"^save ")), "save false " + why)
                self.assertEqual(run.wait_for_line(re.compile(r"^named ")), "named false " + why)
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual([l for l in run.engine_lines() if l.startswith("Save slot")],
                                 ["Save slot 2: " + why, "Save slot named: " + why])


def save_file(script, checkpoint):
    """A save as the engine writes it, holding a script and a checkpoint."""
    def text(t):
        return b"s%d:%s" % (len(t), t)
    body = (b"time 1766000000\nscript " + text(script.encode()) + b"\ncheckpoint " + text(checkpoint.encode()) +
            b"\nend\n")
    return b"EMAKI-SAVE 1 %d %016x\n" % (len(body), fnv1a(body)) + body


class Check(SavesTest):
    def test_check_reports_saves_an_update_breaks(self):
        game = os.path.join(self.data, "game")
        files = dict(harness.default_assets(), **{
            "conf/settings.conf": harness.settings(script="chapter.lua") + "GAME_ID: %s\n" % GAME_ID, "menu.lua": MENU,
            "chapter.lua": 'local vn = require "emaki"\nif vn.checkpoint() == "harbour" then end\n'
                           'function EventLoop() end\n'})
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(game, name)), exist_ok=True)
            with open(os.path.join(game, name), "wb") as f:
                f.write(data.encode() if isinstance(data, str) else data)
        saves = {"1": save_file("chapter.lua", "harbour"),        # still fine
                 "2": save_file("chapter.lua", "lighthouse"),     # the checkpoint was renamed
                 "3": save_file("old/prologue.lua", ""),           # the script was removed
                 "4": save_file("./chapter.lua", ""),              # fine: the same file
                 "quick": b"PK\x03\x04 not ours"}
        os.makedirs(self.folder())
        for slot, data in saves.items():
            with open(os.path.join(self.folder(), slot + ".save"), "wb") as f:
                f.write(data)
        env = dict(os.environ, XDG_DATA_HOME=self.data)
        env.pop("DISPLAY", None)
        preload = harness.sanitizer_preload(harness.EMAKI)
        if preload:
            env["LD_PRELOAD"] = preload
        proc = subprocess.run([harness.EMAKI, "--check", "game"], cwd=self.data, env=env, capture_output=True,
                              timeout=30 * harness.TIME_SCALE)
        lines = proc.stdout.decode().splitlines()
        where = self.folder() + "/"
        self.assertEqual(lines[:-1], [
            where + "2.save:1: warning: save slot 2 goes to checkpoint 'lighthouse' of chapter.lua, which that script "
                    "no longer names",
            where + "3.save:1: warning: save slot 3 goes to old/prologue.lua, which the game no longer has",
            where + "quick.save:1: warning: save slot quick cannot be loaded (not an Emaki save)"])
        self.assertTrue(lines[-1].endswith("no problems found, 3 warnings"), lines[-1])
        self.assertEqual(proc.returncode, 0)


if __name__ == "__main__":
    unittest.main()
