"""Soak: a long session must not pile up memory or textures.

The game chains loadScript many times (each link loads and shows backgrounds
and characters, swaps images in shown slots, loads and plays a UI animation,
replaces the text font and the dialog images, makes texture objects and leaves
some to the collector), then runs thousands of frames of dialogs with
choices: its own logic picks each next dialog from the last answer, while this
test plays the player, pressing Return, Down and Up in a steady stream (only
input turns a page or confirms a choice).

Resident memory (VmRSS, read by the script from /proc/self/status) is taken
after the first MEASURE links and at the end, and may grow by at most 5 MB.
With EMAKI_STATS set the engine writes "stats: live textures N, Lua memory K
KB" to standard error at each script start and before the audio device
closes: the count must be the same at the start of every link after the
first, after the dialogs, and 0 at shutdown.

Sizes: 400 links and 3,000 dialog frames by default (about a minute at 60
frames per second); EMAKI_SOAK_FULL=1 runs 2,000 links and 20,000 frames
(about six and a half minutes). Under AddressSanitizer the run is shorter and
the memory growth is printed, not checked: the sanitizer holds freed memory
back on purpose. The figures are printed either way.
"""
import os
import re
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SANITIZED = bool(harness.sanitizer_preload(harness.EMAKI))
FULL = os.environ.get("EMAKI_SOAK_FULL") == "1"
if FULL:
    CHAINS, FRAMES, MEASURE = 2000, 20000, 200
elif SANITIZED:
    CHAINS, FRAMES, MEASURE = 120, 600, 60
else:
    CHAINS, FRAMES, MEASURE = 400, 3000, 200
GROWTH_LIMIT_KB = 5 * 1024

# rss(): the process's resident memory in KB. One line, like harness.LUA_LOG.
PRELUDE = harness.LUA_LOG + (
    'function rss() for line in io.lines("/proc/self/status") do '
    'local kb = line:match("^VmRSS:%s*(%d+)") if kb then return tonumber(kb) end end end\n')

# One link of the chain. Script globals do not survive loadScript, so the
# link counts itself in a file.
CHAIN = PRELUDE + """
local f = io.open("chain.txt")
local n = f and tonumber(f:read("a")) or 0
if f then f:close() end
n = n + 1
f = io.open("chain.txt", "w")
f:write(n)
f:close()

loadBackground("bg.png", 0)
drawBackground(320, 180, 1, 0)
loadBackground("bg2.png", 0)                  -- a shown background swaps its image
loadBackground("bg.png", 1 + n % 4)
drawBackground(320, 180, 0.5, 1 + n % 4)
loadCharacter("ch.png", 0)
drawCharacter(200, 200, 1, 0)
loadCharacter("ch.png", 0)                    -- reloaded while shown
drawCharacter(200, 200, 1, 0, {r = 255, g = 200, b = 200})
loadCharacter("ch.png", 2)
unloadCharacter(2)
loadAnimationUI("fx", "rain", 0.05)           -- replaces the previous link's frames
playAnimationUI(90)
setFont(@FONT@)                               -- replaces the previous link's font
setDialogBoxBackground("box.png")             -- and the dialog images
setDialogEndIndicator("circle.png")
local dropped = loadTexture("obj.png")
unloadTexture(dropped)
kept = loadTexture("obj.png")                 -- released when the state closes
loadTexture("obj.png")                        -- garbage at once

if n == @MEASURE@ then log("rss after ", n, " chains: ", rss()) end

function EventLoop()
    drawTexture(kept, 10, 10)
    if n < @CHAINS@ then loadScript("game.lua") else loadScript("dialogs.lua") end
end
"""

DIALOGS = PRELUDE + """
local FRAMES = @FRAMES@
local frames, opened, asked, lastAnswer = 0, 0, false, 0
local answers = {}
local portrait = loadTexture("obj.png")
local names = {"Mia", "Ren", "Ada"}

-- Two to four choices; after answer 1 comes a dialog without a question.
local function openDialog()
    opened = opened + 1
    local pages, choices = {}, {}
    local count = 2 + opened % 3
    for i = 1, count do
        pages[i] = "[" .. names[(opened + i) % 3 + 1] .. "] Dialog " .. opened .. ", page " .. i .. "." ..
                   string.rep(" More words to wrap.", (opened + i) % 6)
    end
    for i = 1, 2 + opened % 3 do choices[i] = "Answer " .. i end
    local choicePage = lastAnswer == 1 and -1 or count - 1
    dialogBox(pages, choices, choicePage, 3)
    asked = choicePage >= 0
end

log("dialogs start")

function EventLoop()
    frames = frames + 1
    drawTexture(portrait, 560, 10)
    drawText("frame " .. frames, 10, 330, 20)
    if not isDialogExecuted() then
        if asked then
            lastAnswer = getAnswerValue()
            answers[lastAnswer] = (answers[lastAnswer] or 0) + 1
        else
            lastAnswer = 0
        end
        openDialog()
    elseif frames % 211 == 0 then
        -- New pages under the running dialog.
        dialogBox({"[Mia] Wait, one more thing.", "Still sure?"}, {"Yes", "No"}, 1)
        asked = true
    end
    if frames % 1000 == 0 then log("dialog frames ", frames, ", dialogs ", opened, ", rss ", rss()) end
    if frames == FRAMES then
        local seen = {}
        for answer = 0, 4 do seen[#seen + 1] = answers[answer] or 0 end
        log("dialogs opened ", opened, ", answers ", table.concat(seen, " "))
        loadScript("end.lua")
    end
end
"""

END = PRELUDE + """
log("rss at end: ", rss())
function EventLoop() setGameState(3) end
"""

KEYS = ["Return", "Down", "Return", "Return", "Up", "Return", "Down", "Down", "Return"]


def play(run, stop):
    """The player: a steady stream of key presses until told to stop."""
    i = 0
    while not stop.is_set() and run.proc.poll() is None:
        try:
            run.key(KEYS[i % len(KEYS)], frames=1)
        except AssertionError:  # the window closed under a press
            break
        i += 1


def make_game():
    files = {
        "game.lua": (CHAIN.replace("@CHAINS@", str(CHAINS)).replace("@MEASURE@", str(MEASURE))
                     .replace("@FONT@", '"%s"' % harness.FONT)),
        "dialogs.lua": DIALOGS.replace("@FRAMES@", str(FRAMES)),
        "end.lua": END,
        "conf/settings.conf": harness.settings(SCREEN_WIDTH=640, SCREEN_HEIGHT=360),
    }
    assets = {
        "bg.png": harness.png(256, 144, (40, 90, 160, 255)),
        "bg2.png": harness.png(256, 144, (160, 90, 40, 255)),
        "ch.png": harness.png(96, 192, (230, 200, 170, 255)),
        "obj.png": harness.png(64, 64, (250, 250, 250, 255)),
    }
    for i in range(1, 4):
        assets["fx/rain-%03d.png" % i] = harness.png(128, 72, (100, 100, 255, 60 * i))
    return harness.Game(files=files, assets=assets, audio=None, env={"EMAKI_STATS": "1"})


def number(line):
    return int(line.rsplit(" ", 1)[1])


class Soak(unittest.TestCase):
    def test_long_session(self):
        chain_time = CHAINS / 60.0 * 3 + 30
        dialog_time = FRAMES / 60.0 * 3 + 30
        with make_game().run(timeout=chain_time + dialog_time + 60) as run:
            start_rss = number(run.wait_for_line(re.compile(r"^rss after \d+ chains: "), timeout=chain_time))
            run.wait_for_line("dialogs start", timeout=chain_time)
            run.move(5, 5)  # off the choice labels: pointing at one would select it
            stop = threading.Event()
            player = threading.Thread(target=play, args=(run, stop), daemon=True)
            player.start()
            try:
                summary = run.wait_for_line(re.compile(r"^dialogs opened "), timeout=dialog_time)
            finally:
                stop.set()
                player.join(30)
            end_rss = number(run.wait_for_line(re.compile(r"^rss at end: "), timeout=30))
            self.assertEqual(run.wait_exit(timeout=30), 0)
            log, stderr = run.log, run.stderr

        stats = [tuple(int(x) for x in m) for m in
                 re.findall(r"^stats: live textures (-?\d+), Lua memory (\d+) KB$", stderr, re.M)]
        # Script starts: the menu, each link, the dialogs, the end; then shutdown.
        self.assertEqual(len(stats), 1 + CHAINS + 2 + 1, stderr[-2000:])
        textures = [count for count, _ in stats]
        steady = textures[2:-1]  # from the second link's start to the end script's start
        link_memory = [kb for _, kb in stats[2:2 + CHAINS - 1]]
        dialog_memory = stats[-2][1]

        print("\nsoak: %d chains, %d dialog frames%s" % (CHAINS, FRAMES, " (sanitizer build)" if SANITIZED else ""))
        print("soak: RSS after %d chains %d KB, at the end %d KB, growth %+d KB"
              % (MEASURE, start_rss, end_rss, end_rss - start_rss))
        print("soak: live textures at the menu %d, first link %d, every later link and after the dialogs %s, "
              "at shutdown %d" % (textures[0], textures[1], sorted(set(steady)), textures[-1]))
        print("soak: Lua memory of a link %d-%d KB, of the dialog script at its end %d KB"
              % (min(link_memory), max(link_memory), dialog_memory))
        print("soak: " + summary)
        for line in log.splitlines():
            if line.startswith("dialog frames "):
                print("soak: " + line)

        self.assertEqual(min(steady), max(steady), "live textures at script starts went from %d to %d"
                         % (steady[0], steady[-1]))
        self.assertEqual(textures[-1], 0)
        if not SANITIZED:
            self.assertLessEqual(end_rss - start_rss, GROWTH_LIMIT_KB)
        counts = [int(x) for x in summary.split("answers ")[1].split()]
        self.assertGreaterEqual(int(summary.split()[2].rstrip(",")), 5, "the dialogs hardly moved: " + summary)
        self.assertGreaterEqual(sum(1 for c in counts if c), 2, "only one answer was ever given: " + summary)
        self.assertNotIn("Error in EventLoop", log)


if __name__ == "__main__":
    unittest.main()
