-- The pacing benchmark: a 320 x 180 window with one line of text, so that a
-- frame is drawn in a fraction of its period even on a busy machine and the
-- end-of-frame wait is what the main thread does most. 600 frames are timed
-- after 60 frames to settle.
--   START                      after the 60th frame
--   END fps=.. max_gap_ms=.. late=..   600 frames later; late counts frames
--                              longer than 1.5 periods
local frame, first, last, late, maxGap = 0, 0, 0, 0, 0

function EventLoop()
    frame = frame + 1
    local now = getTime()
    if frame == 60 then
        first = now
        print("START")
    elseif frame > 60 then
        local gap = now - last
        if gap > maxGap then maxGap = gap end
        if gap > 1.5 / 60 then late = late + 1 end
    end
    last = now
    drawText("pacing", 10, 10)
    if frame == 660 then
        print(string.format("END fps=%.3f max_gap_ms=%.2f late=%d", 600 / (now - first), maxGap * 1000, late))
        setGameState(3)
    end
end
