"""Games that test themselves: play-through files under the fixed clock
(emaki --test), every branch played (--explore), and a recorded play-through
replayed (--record, --replay)."""
import os
import re
import shutil
import tempfile
import unittest

import harness

# A question, then the answer's colour drawn every frame; Q quits. The seed
# line and the time of the answer come out the same only under the fixed
# clock and seed.
GAME = r'''
local frames = 0
local colour = {r = 255, g = 255, b = 255, a = 255}
local blue = {r = 0, g = 0, b = 255, a = 255}
print("seed " .. math.random(1000000))
io.stdout:flush()
dialogBox({"Pick one.", "Which?"}, {"Red", "Blue"}, 1)
local asked = true
function EventLoop()
    frames = frames + 1
    if asked and not isDialogExecuted() then
        asked = false
        local answer = getAnswerValue()
        colour = answer == 0 and {r = 255, g = 0, b = 0, a = 255} or blue
        print(string.format("answer %d at %.4f, frame %d", answer, getTime(), frames))
        io.stdout:flush()
    end
    drawText("HELLO", 20, 20, 80, colour)
    if isKeyPressed(81) then
        print("quit at frame " .. frames)
        io.stdout:flush()
        setGameState(3)
    end
end
'''

PLAY = '''# the second answer, its picture, then Q
wait for "seed"
choose "Blue"
wait for "answer 1"
wait 5
screenshot blue
press Q
expect end 60
'''


def files_of(folder):
    out = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            out[os.path.relpath(path, folder)] = path
    return out


class PlayThroughs(unittest.TestCase):
    def run_test(self, game_files, args, timeout=120):
        game = harness.Game(files=game_files, args=args)
        with game.run(timeout=timeout) as run:
            status = run.wait_exit(timeout)
            # Each run has a folder of its own; the console names it.
            return status, run.log.replace(run.dir, "GAME_DIR")

    def test_same_result_twice_and_a_differing_screenshot_fails_with_a_diff(self):
        tests = tempfile.mkdtemp(prefix="plays-", dir=harness._scratch_dir())
        self.addCleanup(shutil.rmtree, tests, True)
        play = os.path.join(tests, "pick.play")
        with open(play, "w") as f:
            f.write(PLAY)

        consoles = []
        for attempt in range(2):
            status, log = self.run_test({"game.lua": GAME}, ["--test", "--console", "GAME_DIR", play])
            self.assertEqual(status, 0, log)
            self.assertIn("test: 1 play-through, 1 passed, 0 failed", log)
            self.assertEqual("wrote" in log, attempt == 0, log)
            consoles.append([l for l in log.splitlines() if not l.startswith(("test:", play))])
        self.assertRegex("\n".join(consoles[0]), r"answer 1 at \d+\.\d{4}, frame \d+")
        self.assertEqual(consoles[0], consoles[1])
        shot = os.path.join(tests, "pick", "blue.png")
        self.assertTrue(os.path.isfile(shot))

        # The game draws another blue: the screenshot step fails, named by
        # file and line, with this run's picture and the differences beside it.
        changed = GAME.replace("b = 255, a = 255}\nprint", "b = 200, a = 255}\nprint")
        self.assertNotEqual(changed, GAME)
        status, log = self.run_test({"game.lua": changed}, ["--test", "GAME_DIR", play])
        self.assertEqual(status, 1, log)
        self.assertRegex(log, re.escape(play) + r":6: screenshot blue differs in \d+ of 921600 pixels")
        self.assertIn("test: 1 play-through, 0 passed, 1 failed", log)
        for name in ("blue.actual.png", "blue.diff.png"):
            self.assertTrue(os.path.isfile(os.path.join(tests, "pick", name)), name)

        # The stored picture is written anew on request, and then matches.
        status, log = self.run_test({"game.lua": changed}, ["--test", "--update", "GAME_DIR", play])
        self.assertEqual(status, 0, log)

    def test_steps_that_fail_name_their_line(self):
        # (play-through, line reported, message)
        cases = [
            ('wait for "seed"\nchoose "Green"\n', 2, 'no such answer ("Green") in the choice window: "Red", "Blue"'),
            ('wait for "never printed" 30\n', 1, 'no line with "never printed" came in 30 frames'),
            ('wait 10\nexpect end 20\n', 2, "the game did not end in 20 frames"),
            ('press Enter\nexpect "quit at"\n', 2, 'no line with "quit at" since the last one found'),
            ('jump 3\nclick 1\n', 1, "unknown step 'jump'"),
        ]
        tests = tempfile.mkdtemp(prefix="plays-", dir=harness._scratch_dir())
        self.addCleanup(shutil.rmtree, tests, True)
        for text, line, message in cases:
            with self.subTest(text=text):
                play = os.path.join(tests, "case.play")
                with open(play, "w") as f:
                    f.write(text)
                status, log = self.run_test({"game.lua": GAME}, ["--test", "GAME_DIR", play])
                self.assertEqual(status, 1, log)
                self.assertIn("%s:%d: %s" % (play, line, message), log)

    def test_a_script_error_fails_the_step_it_happened_in(self):
        broken = GAME.replace("frames = frames + 1", "frames = frames + 1\n    if frames == 20 then nosuch() end")
        tests = tempfile.mkdtemp(prefix="plays-", dir=harness._scratch_dir())
        self.addCleanup(shutil.rmtree, tests, True)
        play = os.path.join(tests, "err.play")
        with open(play, "w") as f:
            f.write("wait 5\nwait 100\n")
        status, log = self.run_test({"game.lua": broken}, ["--test", "GAME_DIR", play])
        self.assertEqual(status, 1, log)
        self.assertIn(play + ":2: script error: INFO: ENGINE: Error in EventLoop:", log)
        self.assertIn("nosuch", log)


# A still picture: a gradient and a line of text, the same in every frame.
STILL = r'''
local picture = loadTexture("gradient.png")
function EventLoop()
    drawTexture(picture, 100, 80, {r = 255, g = 255, b = 255, a = 255})
    drawText("Still 42", 300, 420, 60, {r = 20, g = 200, b = 120, a = 255})
end
'''
GRADIENT = harness.png(240, 160, lambda x, y: (x, y, 255 - x // 2, 255))


class FramesNotLookedAt(unittest.TestCase):
    def test_a_screenshot_is_the_picture_a_plain_run_shows(self):
        # Under --test only the frames a step looks at are drawn; the one it
        # looks at must be the window a player sees, pixel for pixel.
        tests = tempfile.mkdtemp(prefix="plays-", dir=harness._scratch_dir())
        self.addCleanup(shutil.rmtree, tests, True)
        os.makedirs(os.path.join(tests, "still"))
        game = harness.Game(files={"game.lua": STILL}, assets={"gradient.png": GRADIENT})
        with game.run(timeout=60) as run:
            run.wait_for_line("Game initializing.")
            run.wait_frames(20)
            run.screenshot(os.path.join(tests, "still", "frame.png"))
        play = os.path.join(tests, "still.play")
        with open(play, "w") as f:
            f.write("wait 40\nscreenshot frame\n")
        game = harness.Game(files={"game.lua": STILL}, assets={"gradient.png": GRADIENT},
                            args=["--test", "GAME_DIR", play])
        with game.run(timeout=120) as run:
            status = run.wait_exit(120)
            log = run.log
        self.assertEqual(status, 0, log)
        self.assertNotIn("wrote", log)

    def test_the_demo_tour_takes_the_same_frames_however_fast_the_video_opens(self):
        # The intro video ends by the fixed clock, counted from when libVLC
        # knows its length: the frames of the whole tour, and every line the
        # demo prints, are the same on every run.
        import test_demo
        files = {name: data for name, data in test_demo.demo_game().items()
                 if not name.startswith(os.path.join("tests", "tour") + os.sep)}
        self.assertIn(os.path.join("tests", "tour.play"), files)
        folder = tempfile.mkdtemp(prefix="tour-", dir=harness._scratch_dir())
        self.addCleanup(shutil.rmtree, folder, True)
        runs = []
        for attempt in range(2):
            # The second run plays in the folder the first left, its screenshots in it.
            game = harness.Game(files=files, folder=folder if attempt else None,
                                args=["--test", "--console", "GAME_DIR"])
            with game.run(timeout=240) as run:
                status = run.wait_exit(240)
                log = run.log
                if attempt == 0:
                    shutil.copytree(run.dir, folder, dirs_exist_ok=True)
            self.assertEqual(status, 0, log)
            self.assertEqual("wrote" in log, attempt == 0, log)
            passed = re.search(r"passed: (\d+) frames", log)
            self.assertTrue(passed, log)
            runs.append((passed.group(1), [l for l in log.splitlines() if l.startswith("demo: ")]))
        self.assertEqual(runs[0], runs[1])


# A question with three ways on: a sound ending, a branch with a typo, and a
# screen that waits for a key nobody presses. never.lua is chained from code
# that never runs, orphan.lua is named nowhere.
BRANCHING = {
    "game.lua": r'''
dialogBox({"Where now?"}, {"Home", "Cellar", "Tower"}, 0)
local asked = true
function EventLoop()
    if asked and not isDialogExecuted() then
        asked = false
        local scripts = {"home.lua", "cellar.lua", "tower.lua"}
        loadScript(scripts[getAnswerValue() + 1])
    end
    if getTime() < 0 then loadScript("never.lua") end
end
''',
    "home.lua": 'dialogBox({"Home at last."}, {}, -1)\n'
                'function EventLoop()\n    if not isDialogExecuted() then setGameState(3) end\nend\n',
    "cellar.lua": 'function EventLoop()\n    drawTetx("dark", 10, 10, 20, {r = 255, g = 255, b = 255, a = 255})\nend\n',
    "tower.lua": 'function EventLoop()\n    if isKeyPressed(88) then setGameState(3) end\nend\n',
    "never.lua": 'function EventLoop() setGameState(3) end\n',
    "orphan.lua": 'function EventLoop() setGameState(3) end\n',
}


class Explore(unittest.TestCase):
    def test_every_branch_played_and_the_broken_one_named(self):
        out = tempfile.mkdtemp(prefix="explore-", dir=harness._scratch_dir())
        self.addCleanup(shutil.rmtree, out, True)
        game = harness.Game(files=BRANCHING, args=["--explore", "--out", out, "GAME_DIR"])
        with game.run(timeout=240) as run:
            status = run.wait_exit(240)
            log = run.log
        self.assertEqual(status, 1, log)
        self.assertRegex(log, r'explore: ending \(the game quit\) after answers "Home"; screenshot \S+ending-\d+\.png')
        self.assertRegex(log, r'explore: SCRIPT ERROR after answers "Cellar": .*drawTetx')
        self.assertRegex(log, r'explore: DEAD END after answers "Tower": 1200 frames passed')
        self.assertIn("explore: chained script never reached: never.lua (loadScript at game.lua:10)", log)
        self.assertIn("explore: script file never reached: orphan.lua", log)
        self.assertNotIn("never reached: home.lua", log)
        self.assertRegex(log, r"explore: 4 paths played in [\d.]+ s: 1 choice window \(0 seen again and merged\), "
                              r"1 ending, 2 problems")
        with open(os.path.join(out, "story.svg")) as f:
            svg = f.read()
        for text in ("cellar.lua", "Where now?", "Tower", "dead end", "error"):
            self.assertIn(text, svg)
        shots = [n for n in os.listdir(out) if n.startswith("ending-")]
        self.assertEqual(len(shots), 1, os.listdir(out))


# Arrow keys move a square, Q quits; each move is printed with its frame.
RECORDED = r'''
local x, frames = 100, 0
local white = loadTexture("box.png")
function EventLoop()
    frames = frames + 1
    if isKeyPressed(262) then x = x + 40; print("right at frame " .. frames .. " x " .. x); io.stdout:flush() end
    if isKeyPressed(263) then x = x - 40; print("left at frame " .. frames .. " x " .. x); io.stdout:flush() end
    drawTexture(white, x, 200, {r = 255, g = 200, b = 0, a = 255})
    drawText(string.format("%.3f", getTime()), 10, 10, 30, {r = 255, g = 255, b = 255, a = 255})
    if isKeyPressed(81) then print("quit at frame " .. frames); io.stdout:flush(); setGameState(3) end
end
'''


class RecordAndReplay(unittest.TestCase):
    def test_a_recording_replays_to_the_same_final_frame(self):
        folder = tempfile.mkdtemp(prefix="rec-", dir=harness._scratch_dir())
        self.addCleanup(shutil.rmtree, folder, True)
        recording = os.path.join(folder, "bug.rec")
        files = {"game.lua": RECORDED}
        assets = {"box.png": harness.png(60, 60)}
        game = harness.Game(files=files, assets=assets, args=["--record", recording, "GAME_DIR"])
        with game.run(timeout=60) as run:
            run.wait_for_line("Game initializing.")
            run.wait_frames(10)
            for key in ("Right", "Right", "Left", "Right"):
                run.key(key)
                run.wait_frames(15)  # past the scripts' key cool-down
            run.key_down("q")
            try:
                status = run.wait_exit(20)
            finally:
                run.key_up("q")
            recorded = [l for l in run.log.splitlines() if " at frame " in l]
        self.assertEqual(status, 0)
        self.assertEqual(len(recorded), 5, recorded)
        self.assertTrue(os.path.isfile(recording + ".png"))

        game = harness.Game(files=files, assets=assets, args=["--replay", recording, "GAME_DIR"])
        with game.run(timeout=60) as run:
            status = run.wait_exit(60)
            log = run.log
        self.assertEqual(status, 0, log)
        self.assertEqual([l for l in log.splitlines() if " at frame " in l], recorded)
        self.assertRegex(log, r"replay: \S+bug\.rec: \d+ frames replayed; the final frame is the recording's")


class Options(unittest.TestCase):
    def test_driven_runs_refuse_what_does_not_go_with_them(self):
        from test_command_line import run_emaki
        # (arguments, what stderr names); each exits 2 before opening a window
        cases = [
            (["--test", "--explore", "demo"], "--check, --test, --explore and --replay go one at a time"),
            (["--check", "--replay", "x.rec", "demo"], "go one at a time"),
            (["--dev", "--test", "demo"], "--dev goes with a plain run only"),
            (["--record", "x.rec", "--explore", "demo"], "--record goes with a plain run only"),
            (["demo", "--replay"], "--replay needs a file name"),
            (["demo", "tour.play"], "more than one game folder ('demo', 'tour.play')"),
        ]
        for args, problem in cases:
            with self.subTest(args=args):
                status, out, err = run_emaki(args)
                self.assertEqual(status, 2, err)
                self.assertIn(problem, err)
                self.assertEqual(out, "")


if __name__ == "__main__":
    unittest.main()
