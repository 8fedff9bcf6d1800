"""Scene graphics in one run of the real engine (1280 x 720 window and design).

The game script shows a red background (8 x 8 pixels at scale 100, so 800 x 800
around the window centre) and a blue character over it (8 x 8 at scale 10),
and loads the UI animation "walk" from a folder holding walk-001.png,
walk-002.png and walk-004.png (the gap at 3 ends the sequence: two frames).
On Return it glides the camera 500 units right and counts the frames until
isCameraMoving() turns false; on the next Return it plays the animation
(green, fully opaque) and on the third it quits. Expected console lines:

    Frames for ui animations length: 2
    moving true
    glide done after <about 53> frames
    Animation UI start
    Exiting. See ya'! ... (the shutdown lines)
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

RED, BLUE, GREEN, BLACK = (255, 0, 0), (0, 0, 255), (0, 255, 0), (0, 0, 0)


def press_return(run):
    # isKeyPressed ignores presses within 0.2 s of the last one it accepted.
    time.sleep(0.25)
    run.key("Return")

GAME = harness.LUA_LOG + """
loadBackground("red.png", 0)
drawBackground(640, 360, 100, 0)
loadCharacter("blue.png", 0)
drawCharacter(640, 360, 10, 0)
loadAnimationUI("anim", "walk")

local phase = "scene"
local glideFrames = 0

function EventLoop()
    local enter = isKeyPressed(257)
    if phase == "scene" and enter then
        moveCamera(1140, 360)
        log("moving ", tostring(isCameraMoving()))
        phase = "glide"
    elseif phase == "glide" then
        glideFrames = glideFrames + 1
        if not isCameraMoving() then
            log("glide done after ", glideFrames, " frames")
            phase = "moved"
        end
    elseif phase == "moved" and enter then
        playAnimationUI(255)
        phase = "animation"
    elseif phase == "animation" and enter then
        setGameState(3)
    end
end
"""


class SceneTest(unittest.TestCase):
    def test_layers_camera_glide_and_animation(self):
        game = harness.Game(
            files={"game.lua": GAME},
            assets={"red.png": harness.png(8, 8, RED + (255,)),
                    "blue.png": harness.png(8, 8, BLUE + (255,)),
                    "anim/walk-001.png": harness.png(4, 4, GREEN + (255,)),
                    "anim/walk-002.png": harness.png(4, 4, GREEN + (255,)),
                    "anim/walk-004.png": harness.png(4, 4, (255, 255, 255, 255))})
        with game.run() as run:
            run.wait_for_line("Loaded frame for UI 2 - walk-002.png")
            run.wait_for_line("Frames for ui animations length: 2")

            # The character covers the middle of the background; black around both.
            # Both layers are fading in: each is waited for until fully shown.
            run.wait_for_pixel(640, 360, BLUE, tolerance=0)
            run.wait_for_pixel(640 + 200, 360, RED, tolerance=0)
            self.assertEqual(run.pixel(640 - 300, 100), RED)
            self.assertEqual(run.pixel(100, 360), BLACK)

            press_return(run)
            run.wait_for_line("moving true")
            done = run.wait_for_line(re.compile(r"glide done after \d+ frames"))
            frames = int(re.search(r"after (\d+)", done).group(1))
            # 53 frames at an exact 60 frames per second; a slow software
            # renderer or a busy machine makes longer frames, hence fewer of them.
            self.assertTrue(1 <= frames <= 60, done)

            # The camera stopped about 5 units short of x 1140: the scene moved ~495 pixels left.
            run.wait_for_pixel(145, 360, BLUE)
            self.assertEqual(run.pixel(500, 360), RED)
            self.assertEqual(run.pixel(600, 360), BLACK)

            # The animation fills the design size from the camera's origin, so it moved too.
            press_return(run)
            run.wait_for_pixel(100, 100, GREEN)
            self.assertEqual(run.pixel(1000, 100), BLACK)

            press_return(run)
            self.assertEqual(run.wait_exit(), 0)
            lines = run.engine_lines()
            harness.check_order(lines, ["Animation UI start", "animationAlpha after reconfig: 255"]
                                + harness.SHUTDOWN_LINES)
            self.assertFalse(any("walk-004" in line for line in lines))


if __name__ == "__main__":
    unittest.main()
