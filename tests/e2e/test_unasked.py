"""A game that asks for none of the player's features (no require "emaki",
no key of them in its settings) gives exactly the console and the pixels it
gave before the engine had them.

The game is tests/e2e/unasked/. Its expected console (expected-console.txt)
and frame (expected-frame.png) were recorded with the engine as it was before
the player's features (commit 30b7a7c), on Debian 12 with Mesa's software
renderer:

    EMAKI_BIN=/path/to/that/emaki python3 tests/e2e/test_unasked.py --record

The run presses the keys and turns the wheel the player's features would take
(Page Up, the wheel, A, S, Control) had the game asked: here they change
nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "unasked")
CONSOLE = os.path.join(HERE, "expected-console.txt")
FRAME = os.path.join(HERE, "expected-frame.png")


def game():
    files = {}
    for name in ("game.lua", "menu.lua"):
        with open(os.path.join(HERE, name)) as f:
            files[name] = f.read()
    base = harness.settings(screen_width=640, screen_height=360, dialog_end_indicator="clear.png")
    assets = {
        "clear.png": harness.png(8, 8, (0, 0, 0, 0)),   # the turning end mark would never stand still
        "sky.png": harness.png(160, 90, lambda x, y: (40 + x, 60 + y, 140, 255)),
        "mia.png": harness.png(40, 90, lambda x, y: (220, 180, 150, 255) if (x - 20) ** 2 < 300 - 3 * y else (0, 0, 0, 0)),
        "mark.png": harness.png(48, 48, lambda x, y: (255, 255, 255, 255) if (x + y) % 12 < 6 else (30, 30, 30, 128)),
    }
    return harness.Game(files=files, assets=assets, base=base, audio=None)


def play(shot_path):
    """Plays the game to its still frame, presses the keys, writes the frame
    to shot_path; returns the engine's console lines."""
    with game().run() as run:
        run.wait_for_line("unasked: still")
        run.wait_frames(10)
        run.key("Prior")                    # Page Up: the backlog, had the game asked
        run.click(320, 100, button=4)       # the wheel up: the same
        run.key("a")                        # auto, settings
        run.key("s")
        run.key_down("Control_L")           # the skip: nothing to skip on a question page
        run.wait_frames(5)
        run.key_up("Control_L")
        run.move(8, 8)
        run.wait_frames(10)
        run.screenshot(shot_path)
        run.close_window()
        run.wait_exit()
        return run.engine_lines()


class Unasked(unittest.TestCase):
    def test_console_and_pixels_are_as_before(self):
        shot = os.path.join(harness._scratch_dir(), "unasked-frame.png")
        lines = play(shot)
        with open(CONSOLE) as f:
            self.assertEqual(lines, f.read().splitlines())
        from PIL import Image
        with Image.open(shot) as got, Image.open(FRAME) as expected:
            self.assertEqual(got.size, expected.size)
            got, expected = got.convert("RGB"), expected.convert("RGB")
            differing = sum(1 for a, b in zip(got.getdata(), expected.getdata()) if a != b)
        self.assertEqual(differing, 0, "%d pixels differ from the frame before (%s)" % (differing, shot))


if __name__ == "__main__":
    if sys.argv[1:] == ["--record"]:
        lines = play(FRAME)
        with open(CONSOLE, "w") as f:
            f.write("\n".join(lines) + "\n")
        print("recorded %d lines and %s" % (len(lines), FRAME))
    else:
        unittest.main()
