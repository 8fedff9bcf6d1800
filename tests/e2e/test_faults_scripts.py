"""Script faults and window closes, end to end: whatever a script does, the
engine logs it clearly and goes on, or stops in order.

Three runs share the cases of one table each:

    game    one case after another in one game script: non-UTF-8 pages and
            names, a 10 MB page (with and without spaces), 10,000 choices,
            10,000 pages, an EventLoop that overflows Lua's stack (through
            Lua calls and through C calls), one that allocates until Lua runs
            out of memory (a string and a table), a dialog whose copied
            pages pass the scripts' memory budget, one that loops waiting for
            a key, then the window closed while a dialog is open.
    menu    the game started from the menu, and the window closed during it.
    video   playVideo called again right after a video ends, then the window
            closed while a video plays.

Each case logs "case NAME started" and "case NAME done; answer N" around its
own lines; a case's `expect` lines must come between the two, in order.
"""
import re
import unittest

import harness
import test_video
from harness import LUA_LOG, SHUTDOWN_LINES

ENGINE = harness.LOG_PREFIX
MB = 1024 * 1024


class Case:
    """One fault: `start` runs (as Lua statements) in EventLoop when the case
    begins; `poll` (a Lua expression over `frames`, the frames since the
    start) ends the case when true; `drive(run)` is the test's input once the
    case has started; `expect` the log lines (text for a whole line, or a
    compiled regex) between its start and end."""

    def __init__(self, name, start, poll="true", drive=None, expect=(), answer=None):
        self.name, self.start, self.poll, self.drive = name, start, poll, drive
        self.expect, self.answer = list(expect), answer


def keys(*names):
    """Presses keys once the dialog has typed its page (at 1e9 bytes a
    frame, in its first frame; a press in that frame would only complete it)."""
    def drive(run):
        run.wait_frames(3)
        for name in names:
            run.key(name)
    return drive


def closed():
    return not_dialog("frames >= 2")


def not_dialog(extra="true"):
    return "(%s) and not isDialogExecuted()" % extra


def swap_after_paging(run):
    run.wait_frames(3)
    run.key("Return")
    run.key("Return")
    run.touch("swap")


GAME_CASES = [
    Case("non-UTF-8 text",
         # Bytes that are no UTF-8: stray continuation and lead bytes, an
         # overlong NUL, a surrogate, cut sequences, 0xF8 to 0xFF; in the
         # speaker names, the pages and the labels.
         r'dialogBox({"[\255\254Mi\192\128a] \255\254 caf\195 \237\160\128 x \240\159\152",'
         r' "[\128] choose \248\255\191"}, {"\255\254\253", "ok \226\130"}, 1, 1e9)',
         poll=closed(), drive=keys("Return", "Down", "Return"), answer=1),
    Case("10 MB page",
         'dialogBox({"[Mia] " .. string.rep("word ", 2 * %d)}, {}, -1, 1e9)' % MB,
         poll=not_dialog("frames >= 30"), drive=keys("Return"), answer=1),
    Case("10 MB word",
         'dialogBox({string.rep("w", 10 * %d)}, {}, -1, 1e9)' % MB,
         poll=not_dialog("frames >= 30"), drive=keys("Return"), answer=1),
    Case("10,000 choices",
         'local c = {} for i = 1, 10000 do c[i] = "choice " .. i end '
         'dialogBox({"Pick one of ten thousand"}, c, 0, 1e9)',
         poll=closed(), drive=keys("Up", "Up", "Return"), answer=9999),  # from answer 1, wrapping
    Case("10,000 pages",
         # Two pages on, the script swaps in a single page: the dialog is
         # past it and closes.
         'swapped = false local p = {} for i = 1, 10000 do p[i] = "[Speaker " .. i .. "] page " .. i end '
         'dialogBox(p, {}, -1, 1e9)',
         poll='(function() if exists("swap") and not swapped then swapped = true dialogBox({"last"}, {}, -1) end '
              'return swapped and not isDialogExecuted() end)()',
         drive=swap_after_paging, answer=9999),
    Case("Lua stack overflow",
         "local function deep(n) return deep(n + 1) + 1 end deep(1)",
         expect=[re.compile(r"^" + re.escape(ENGINE) + r"Error in EventLoop: game\.lua:\d+: stack overflow$")],
         answer=9999),
    Case("C stack overflow",
         'local function again() return string.gsub("x", "x", again) end again()',
         expect=[ENGINE + "Error in EventLoop: C stack overflow"],
         answer=9999),
    Case("out of memory: a string",
         'local s = "x" while true do s = s .. s end',
         poll='frames >= 2 and collectgarbage("count") < 512 * 1024',
         expect=[ENGINE + "Error in EventLoop: not enough memory"], answer=9999),
    Case("out of memory: a table",
         # Whole 14 MB tables at a time (one unpack each), so the budget is
         # reached in a few dozen steps, well inside the call's time limit
         # even on a slow, busy machine; growing one table element by
         # element took more than 10 seconds there.
         "local one = {} for i = 1, 900000 do one[i] = i end "
         "local all = {} while true do all[#all + 1] = {table.unpack(one)} end",
         poll="frames >= 2",
         expect=[ENGINE + "Error in EventLoop: not enough memory"], answer=9999),
    # Input is read between frames, so the key never comes: the call is
    # stopped after 10 seconds of Lua code, and the next frames run.
    Case("a loop waiting for a key inside EventLoop",
         "while not isKeyDown(257) do end",
         poll="frames >= 2",
         expect=[re.compile(r"^" + re.escape(ENGINE) + r"Error in EventLoop: game\.lua:\d+: the script ran "
                            r"for 10 seconds without returning to the engine, the limit for one call$")],
         answer=9999),
    # 250 references to one 8 MiB string: the engine's copies count against
    # the scripts' 512 MiB, so the call is refused instead of taking 2 GB.
    Case("pages beyond the memory budget",
         'local s = string.rep("x", 8 * %d) local p = {} for i = 1, 250 do p[i] = s end '
         'log(select(2, pcall(function() dialogBox(p, {}, -1, 1e9) end))) s, p = nil, nil collectgarbage() '
         'dialogBox({"[Mia] Small again."}, {}, -1, 1e9)' % MB,
         poll=not_dialog("frames >= 2"), drive=keys("Return"),
         expect=[re.compile(r"game\.lua:\d+: dialogBox: not enough memory for pages\[\d+\]: scripts and the texts they give "
                            r"the engine may hold 512 MiB$")],
         answer=9999),
]

# After the table, a dialog stays open and the test closes the window.
LAST_CASE = Case("window closed during a dialog", 'dialogBox({"[Mia] Close me."}, {}, -1)', poll="false")


def game_script(cases):
    """A game script that runs the cases in order, one start per frame."""
    lines = [LUA_LOG, "local cases = {}"]
    for case in cases:
        lines.append("cases[#cases + 1] = {name = %s,\n  start = function() %s end,\n"
                     "  poll = function(frames) return %s end}" % (lua_string(case.name), case.start, case.poll))
    lines.append("""
local index, frames, started = 1, 0, false
function EventLoop()
    local case = cases[index]
    if not case then return end
    if not started then
        started, frames = true, 0
        log("case ", case.name, " started")
        case.start()
        return
    end
    frames = frames + 1
    if case.poll(frames) then
        log("case ", case.name, " done; answer ", getAnswerValue())
        index, started = index + 1, false
    end
end
""")
    return "\n".join(lines)


def lua_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def run_cases(test, run, cases):
    """Drives each case once it has started and waits for its end."""
    for case in cases:
        run.wait_for_line("case %s started" % case.name, timeout=60)
        if case.drive:
            case.drive(run)
        run.wait_for_line("case %s done" % case.name, timeout=60)


def check_cases(test, log, cases):
    lines = log.splitlines()
    for case in cases:
        with test.subTest(case.name):
            start = lines.index("case %s started" % case.name)
            done = [i for i, l in enumerate(lines) if l.startswith("case %s done" % case.name)]
            test.assertEqual(len(done), 1, case.name)
            inside = lines[start + 1:done[0]]
            if case.expect:
                harness.check_order(inside, case.expect)
            else:
                # Nothing went wrong: no error line at all.
                test.assertFalse([l for l in inside if "Error in EventLoop" in l], case.name)
            if case.answer is not None:
                test.assertEqual(lines[done[0]], "case %s done; answer %d" % (case.name, case.answer))


def assert_orderly_end(test, run):
    test.assertEqual(run.wait_exit(30), 0)
    engine = run.engine_lines()
    test.assertEqual(engine[-len(SHUTDOWN_LINES):], SHUTDOWN_LINES, run.tail())
    test.assertEqual(engine.count(SHUTDOWN_LINES[0]), 1)


class ScriptFaults(unittest.TestCase):
    def test_game_script_faults_then_close_during_a_dialog(self):
        game = harness.Game(files={"game.lua": game_script(GAME_CASES + [LAST_CASE])})
        with game.run(timeout=300) as run:
            run.window()
            run.move(5, 5)  # away from the choice labels, so keys choose
            run_cases(self, run, GAME_CASES)
            run.wait_for_line("case %s started" % LAST_CASE.name)
            run.wait_frames(5)
            run.close_window()
            assert_orderly_end(self, run)
            log = run.log
        check_cases(self, log, GAME_CASES)


MENU = LUA_LOG + """
local frames = 0
function EventLoop()
    frames = frames + 1
    if frames == 1 then log("menu running") end
    if exists("play") then setGameState(2) end
end
"""

GAME = LUA_LOG + """
local frames = 0
function EventLoop()
    frames = frames + 1
    if frames == 1 then log("game running") end
end
"""


class WindowCloses(unittest.TestCase):
    def test_close_during_the_game_shuts_down(self):
        game = harness.Game(files={"menu.lua": MENU, "game.lua": GAME})
        with game.run() as run:
            run.wait_for_line("menu running")
            run.touch("play")
            run.wait_for_line("game running")
            run.close_window()
            assert_orderly_end(self, run)
            engine = run.engine_lines()
        harness.check_order(engine, ["menu assets unloading", "Game initializing.", *SHUTDOWN_LINES])

    def test_video_again_right_after_one_ends_then_close_during_a_video(self):
        video = LUA_LOG + """
local step = 0
function EventLoop()
    step = step + 1
    if step == 1 then
        playVideo("short.y4m")
        log("first returned")
        playVideo("short.y4m")
        log("second returned")
    elseif step == 3 then
        log("long starts")
        playVideo("long.y4m")
        log("long returned")
    end
end
"""
        game = harness.Game(
            base=harness.settings(SCREEN_WIDTH=320, SCREEN_HEIGHT=180),
            files={"game.lua": video},
            assets={"short.y4m": test_video.y4m(0.4, test_video.RED),
                    "long.y4m": test_video.y4m(20, test_video.BLUE)},
            audio=None, env=test_video.sanitizer_env())
        ended = re.compile(r"Video ended|Video reached end\.")
        with game.run(timeout=240) as run:
            for name in ("first", "second"):
                run.wait_for_line(ENGINE + "Video started playing", timeout=60)
                run.wait_for_line(ended, timeout=30)
                run.wait_for_line(name + " returned", timeout=30)
            run.wait_for_line("long starts", timeout=30)
            run.wait_for_line(ENGINE + "Video texture initialized", timeout=60)
            run.close_window()
            run.wait_for_line("long returned", timeout=30)
            assert_orderly_end(self, run)
            engine = run.engine_lines()
        self.assertEqual(engine.count("Video started playing"), 3)
        self.assertFalse([l for l in engine if "could not be played" in l or "Error in EventLoop" in l])


if __name__ == "__main__":
    unittest.main()
