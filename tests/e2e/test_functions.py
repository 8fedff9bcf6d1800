"""Script functions for textures, text, input, time, screen and audio, in one
run of the real engine at display scale 0.5 (a 640 x 360 window for a
1280 x 720 design), with audio on the null ALSA device.

The game script draws a red texture plain and a white one tinted blue and
scaled with drawTextureEx, draws green text, and logs what it measures. It then
replaces and releases the text font, starts music and a sound effect, and on
Return logs the mouse position and quits. Expected console lines:

    size 640x360 tex 20.0x10.0 spare 0.0   sizes are scaled floats; 0.0 once released
    text <width> 40                        measured in the start-up font
    builtin <width>                        measured after unloadFont
    Setting custom font: <path>
    Loading & playing SFX                  three times
    ready float float                      getTime and getDeltaTime
    mouse 200 150                          after Return, with the pointer at (200, 150)
    Exiting. See ya'! ...                  the shutdown lines, exit status 0
"""
import os
import re
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def mod_music():
    """A one-pattern, four-channel tracker module: one looped square-wave
    sample played on the first row, at speed 1 (about 1.3 s per loop). A
    module rather than a WAV, whose decoder the demo's tests already cover."""
    sample = bytes([0x40] * 16 + [0xC0] * 16) * 2          # 64 signed 8-bit frames
    header = b"emaki test".ljust(20, b"\0")
    header += b"square".ljust(22, b"\0") + struct.pack(">HBBHH", len(sample) // 2, 0, 48, 0, len(sample) // 2)
    header += (b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)) * 30
    header += bytes([1, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 4 * 4)
    period = 428
    pattern[0:4] = bytes([(1 & 0xF0) | (period >> 8), period & 0xFF, (1 & 0x0F) << 4 | 0x0F, 1])
    return header + bytes(pattern) + sample


GAME = harness.LUA_LOG + """
local tex = loadTexture("red.png")
local white = loadTexture("white.png")
local spare = loadTexture("red.png")
unloadTexture(spare)                     -- released now; the collector must not release it again
local frames = 0
local ready = false

function EventLoop()
    frames = frames + 1
    drawTexture(tex, 10, 20)                                        -- 40 x 20 at scale 0.5: 20 x 10
    drawTextureEx(white, 100.5, 20, 0, 2, {r = 0, g = 0, b = 255, a = 255}) -- 2 x 0.5: 40 x 20, blue
    drawTexture(spare, 300, 20)                                     -- released: draws nothing
    drawTexture(white, 400, 20, {r = 255, g = 255, b = 255})        -- no alpha: invisible
    drawText("MMMM", 10, 100, 40, {r = 0, g = 255, b = 0, a = 255})
    if frames == 1 then
        log("size ", getScreenWidth(), "x", getScreenHeight(),
            " tex ", getTextureWidth(tex), "x", getTextureHeight(tex),
            " spare ", getTextureWidth(spare))
        log("text ", measureTextX("MMMM", 40), " ", measureTextY("MMMM", 40))
    elseif frames == 2 then
        unloadFont()
        unloadFont()
        log("builtin ", measureTextX("MMMM", 40))
        setFont("%(font)s")
        loadMusic("music.mod")
        loadMusic("music.mod")           -- replaces the first stream
        playMusic()
        playSfx("click.wav")
        playSfx("click.wav")
        stopSfx()
        playSfx("click.wav")
    elseif frames >= 3 and not ready and getTime() > 0.3 then
        -- presses in the first 0.2 s after the window opened are refused
        ready = true
        log("ready ", math.type(getTime()), " ", math.type(getDeltaTime()))
    end
    if isKeyPressed(257) then
        log("mouse ", getMouseX(), " ", getMouseY())
        setGameState(3)
    end
end
""" % {"font": harness.FONT}


class ScriptFunctions(unittest.TestCase):
    def test_textures_text_screen_input_and_audio(self):
        game = harness.Game(
            base=harness.settings(SCREEN_WIDTH=640, SCREEN_HEIGHT=360),
            files={"game.lua": GAME},
            assets={"red.png": harness.png(40, 20, (255, 0, 0, 255)),
                    "white.png": harness.png(40, 20, (255, 255, 255, 255)),
                    "music.mod": mod_music(), "click.wav": harness.wav(0.1, rate=8000)},
            audio="alsa")
        with game.run() as run:
            size = run.wait_for_line(re.compile(r"^size "))
            self.assertEqual(size, "size 640x360 tex 20.0x10.0 spare 0.0")
            text = run.wait_for_line(re.compile(r"^text "))
            width, height = map(int, text.split()[1:])
            self.assertEqual(height, 40)
            self.assertTrue(60 < width < 300, text)
            builtin = int(run.wait_for_line(re.compile(r"^builtin ")).split()[1])
            self.assertGreater(builtin, 0)
            run.wait_for_line("ready float float")
            self.assertEqual(run.count_lines("INFO: ENGINE: Loading & playing SFX"), 3)
            self.assertEqual(run.count_lines("INFO: ENGINE: Setting custom font: " + harness.FONT), 1)

            run.wait_frames(2)
            red, blue, black = (255, 0, 0), (0, 0, 255), (0, 0, 0)
            for (x, y), rgb in [((11, 21), red), ((28, 28), red), ((31, 25), black), ((15, 31), black),
                                ((102, 22), blue), ((138, 38), blue), ((142, 30), black), ((120, 41), black),
                                ((305, 25), black), ((405, 25), black)]:
                run.wait_for_pixel(x, y, rgb, tolerance=8)
            rows = run.pixels(10, 100, 240, 40)
            green = sum(1 for row in rows for (r, g, b) in row if g > 200 and r < 60 and b < 60)
            self.assertGreater(green, 100, "no green text drawn")

            run.move(200, 150)
            run.key("Return")
            self.assertEqual(run.wait_for_line(re.compile(r"^mouse ")), "mouse 200 150")
            self.assertEqual(run.wait_exit(timeout=15), 0, run.stderr[-6000:])
            lines = run.engine_lines()
        harness.check_order(lines, ["Loading & playing SFX"] + harness.SHUTDOWN_LINES)
        self.assertNotIn("Error in EventLoop", run.log)


if __name__ == "__main__":
    unittest.main()
