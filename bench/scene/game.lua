-- The benchmark scene: a background, a character fading in and a dialog that
-- types one 302-byte page with a speaker's name, laid out for 1920 x 1080 and
-- shown in a 1280 x 720 window (scale 2/3).
--
-- Markers on standard output (bench/run stamps each line on arrival, on
-- CLOCK_MONOTONIC, since a script has no clock of its own on that base):
--   FIRST_FRAME   from the first frame's EventLoop, before that frame is presented
--   PRESENTED     from the second frame's EventLoop: the first frame is on screen
--   END ...       after EMAKI_BENCH_FRAMES more frames (default 600); the
--                 script then ends the game
-- With EMAKI_BENCH_GLIDE=1 the camera also glides back and forth between two
-- framings for the whole run.
local FRAMES = tonumber(os.getenv("EMAKI_BENCH_FRAMES") or "") or 600
local GLIDE = os.getenv("EMAKI_BENCH_GLIDE") == "1"
local FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local PAGE = "[Mira]The rain had stopped an hour ago, but the streets still shone under the lamps. " ..
    "I took the long way home, past the closed bakery and the old clock tower, counting my steps " ..
    "and trying not to think about the letter folded in my coat pocket. It was only three lines " ..
    "long, and yet it had changed everything."

-- The start-up font was loaded at the default size; load it again at the
-- display scale so that the dialog's glyphs map 1:1 to window pixels.
unloadFont()
loadFont(FONT)

-- Positions are image centres in window pixels; the factor 1 is multiplied
-- by the display scale.
loadBackground("bg.png", 0)
drawBackground(640, 360, 1, 0)
loadCharacter("char.png", 0)
drawCharacter(640, 420, 1, 0)
dialogBox({PAGE}, {}, -1, 0.6)

local frame = 0
local first, last, maxGap, late = 0, 0, 0, 0
local glideOut = false

function EventLoop()
    frame = frame + 1
    local now = getTime()
    if frame == 1 then
        print("FIRST_FRAME")
    elseif frame == 2 then
        print("PRESENTED")
        first = now
    else
        local gap = now - last
        if gap > maxGap then maxGap = gap end
        if gap > 1.5 / 60 then late = late + 1 end
    end
    last = now
    if GLIDE and not isCameraMoving() then
        -- About 100 frames each way at this speed.
        glideOut = not glideOut
        if glideOut then moveCamera(700, 390, 1.2, 1.5) else moveCamera(640, 360, 1.0, 1.5) end
    end
    if frame == FRAMES + 2 then
        local span = now - first
        print(string.format("END frames=%d span=%.4f fps=%.2f max_gap_ms=%.2f late=%d",
            FRAMES, span, span > 0 and FRAMES / span or 0, maxGap * 1000, late))
        setGameState(3)
    end
end
