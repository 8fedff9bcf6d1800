"""Every Lua example in the documentation runs under the real engine, so the
docs cannot drift from it.

- Snippets (the reference's examples and the like) run one per frame from the
  EventLoop of one game, each as its own chunk, with the demo's assets; each
  must run without an error. loadScript and setGameState are replaced by
  stand-ins that check their argument the same way, so that no example ends
  the run.
- Whole files (a block that defines EventLoop, or starts with "-- file:") are
  compiled by the engine's Lua.
- "Your first game" is assembled from its "file:" blocks and played through
  with injected keys and the pointer: both pages, the second answer, the
  reply, back to the title, Escape.
"""
import os
import re
import shutil
import tempfile
import unittest

import harness
import test_demo
from test_demo import sanitizer_env  # the examples play a video and WAV music, as the demo does

SOURCE = harness.SOURCE_DIR
DOC_FILES = [os.path.join(SOURCE, "README.md")] + sorted(
    os.path.join(SOURCE, "docs", name) for name in os.listdir(os.path.join(SOURCE, "docs")) if name.endswith(".md"))
FILE_HEADER = re.compile(r"^(?:--|#) file: (\S+)\n")


def code_blocks(path):
    """(name "docs/x.md:LINE", language, code) of each fenced block."""
    blocks = []
    with open(path) as f:
        lines = f.read().split("\n")
    rel = os.path.relpath(path, SOURCE)
    i = 0
    while i < len(lines):
        m = re.match(r"^```(\w*)\s*$", lines[i])
        if m:
            start = i + 1
            j = start
            while not lines[j].startswith("```"):
                j += 1
            blocks.append(("%s:%d" % (rel, start + 1), m.group(1), "\n".join(lines[start:j]) + "\n"))
            i = j
        i += 1
    return blocks


def lua_long_string(text):
    level = 0
    while "]" + "=" * level + "]" in text:
        level += 1
    return "[" + "=" * level + "[" + text + "]" + "=" * level + "]"


RUNNER = r"""
local realSetGameState = setGameState
function loadScript(path)
    if type(path) ~= "string" and type(path) ~= "number" then
        error("bad argument #1 to 'loadScript' (string expected, got " .. type(path) .. ")", 2)
    end
end
function setGameState(state)
    if math.tointeger(tonumber(state)) == nil then
        error("bad argument #1 to 'setGameState' (number has no integer representation)", 2)
    end
end

local next_ = 0
function EventLoop()
    next_ = next_ + 1
    local example = examples[next_]
    if example == nil then
        if next_ == #examples + 1 then
            print("docs: all examples done")
            io.stdout:flush()
            realSetGameState(3)
        end
        return
    end
    local name, code, mode = example[1], example[2], example[3]
    local chunk, err = load(code, "=" .. name)
    local ok = chunk ~= nil
    if ok and mode == "run" then ok, err = pcall(chunk) end
    print(ok and ("docs: ok " .. name) or ("docs: FAILED " .. name .. ": " .. tostring(err)))
    io.stdout:flush()
end
"""


class DocsExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.blocks = [b for path in DOC_FILES for b in code_blocks(path)]
        cls.lua = [b for b in cls.blocks if b[1] == "lua"]

    def test_every_lua_example_runs(self):
        examples = []
        for name, _, code in self.lua:
            whole_file = FILE_HEADER.match(code) or re.search(r"^\s*function EventLoop", code, re.M)
            examples.append((name, code, "compile" if whole_file else "run"))
        run_code = "".join(code for _, code, mode in examples if mode == "run")
        without = [f for f in test_demo.registered_functions() if not re.search(r"\b%s\(" % f, run_code)]
        self.assertEqual(without, [], "script functions with no example that runs")
        table = "local examples = {\n" + "".join(
            "    {%s, %s, %s},\n" % (lua_long_string(n), lua_long_string(c), lua_long_string(m)) for n, c, m in examples
        ) + "}\n"
        files = test_demo.demo_game()
        files["menu.lua"] = harness.MENU_START_GAME
        files["docs_runner.lua"] = table + RUNNER
        files["conf/settings.conf"] = files["conf/settings.conf"].replace(b"SCRIPT: game.lua", b"SCRIPT: docs_runner.lua")
        # The module's examples keep values: in a folder of the test's own.
        data = tempfile.mkdtemp(prefix="emaki-docs-data-")
        self.addCleanup(shutil.rmtree, data, True)
        with harness.Game(files=files, env=dict(sanitizer_env(), XDG_DATA_HOME=data)).run(timeout=90) as run:
            run.wait_for_line("docs: all examples done", timeout=80)
            self.assertEqual(run.wait_exit(15), 0, run.stderr[-3000:])
            log = run.log
        failed = [line for line in log.splitlines() if line.startswith("docs: FAILED")]
        self.assertEqual(failed, [])
        done = {line[len("docs: ok "):] for line in log.splitlines() if line.startswith("docs: ok ")}
        self.assertEqual(sorted(set(e[0] for e in examples) - done), [])
        errors = [line for line in log.splitlines() if "Lua error: " in line or "Error in EventLoop: " in line]
        self.assertEqual(errors, [])

    def test_first_game_plays_through(self):
        files = {}
        for name, _, code in code_blocks(os.path.join(SOURCE, "docs", "first-game.md")):
            m = FILE_HEADER.match(code)
            if m:
                files[m.group(1)] = code
        self.assertEqual(sorted(files), ["conf/settings.conf", "game.lua", "menu.lua"])
        assets = {k: v for k, v in test_demo.demo_game().items() if k.startswith("assets" + os.sep)}
        files.update(assets)
        with harness.Game(files=files).run(timeout=60) as run:
            run.wait_for_line("Executing next Lua file: menu.lua")
            run.wait_frames(20)          # past the first 0.2 s, when key presses are refused
            run.key("Return")
            run.wait_for_line("Executing next Lua file: game.lua")
            # Enter turns the pages; after each press the pointer moves on the
            # second answer, which selects it once the answers show, and the
            # next Enter confirms.
            self.press_until(run, "Answer: ", point=True)
            self.assertIn("Answer: 1", run.log)
            self.press_until(run, "The end")
            run.wait_for_line("Executing next Lua file: menu.lua")
            run.wait_frames(20)
            run.key_down("Escape")       # the engine may be gone before the key is let go
            try:
                self.assertEqual(run.wait_exit(15), 0)
            finally:
                run.key_up("Escape")
            errors = [line for line in run.log.splitlines() if "Lua error: " in line or "Error in EventLoop: " in line]
            self.assertEqual(errors, [])
            self.assertEqual([l for l in run.log.splitlines() if l.startswith("WARNING: FILEIO")], [])

    def test_keeping_values_recipe(self):
        # The "file:" blocks of the recipe, played: chapter 1 saves and chains,
        # chapter 2 reads what chapter 1 kept.
        files = {}
        for name, _, code in code_blocks(os.path.join(SOURCE, "docs", "frame-model.md")):
            m = FILE_HEADER.match(code)
            if m:
                files[m.group(1)] = code
        self.assertEqual(sorted(files), ["chapter1.lua", "chapter2.lua", "keep.lua"])
        files["conf/settings.conf"] = harness.settings(SCRIPT="chapter1.lua")
        with harness.Game(files=files).run(timeout=60) as run:
            run.wait_for_line("Executing next Lua file: chapter1.lua")
            run.wait_frames(20)          # past the first 0.2 s, when key presses are refused
            run.key("Return")
            run.wait_for_line("Welcome back, Mira (visit 1)")
            self.assertEqual(run.count_lines("Lua error: ") + run.count_lines("Error in EventLoop: "), 0)

    @staticmethod
    def press_until(run, text, presses=20, point=False):
        for i in range(presses):
            if run.count_lines(text):
                return
            run.key("Return")
            if point:
                run.move(640 + i % 2, 385)
            run.wait_frames(2)
        run.wait_for_line(text, timeout=10)


if __name__ == "__main__":
    unittest.main()
