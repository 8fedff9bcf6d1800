-- The scene-change benchmark: ten different 1920 x 1080 photo-like images,
-- named below, shown one after another every 2 s in a 1280 x 720 window, each
-- fading in over the last (two background slots in turn).
--
-- Standard output, one line each:
--   LOAD <n> <ms>   the time the main thread spent inside loadBackground
--   SCENES loads=.. max_gap_ms=.. dropped=.. frames=.. gaps=..
--                   after the last scene has been shown 2 s: every frame's
--                   length in ms (from one EventLoop to the next) in gaps;
--                   a frame longer than 1.5 periods (25 ms) is dropped
local SCENES = {
    "scene01.png", "scene02.png", "scene03.png", "scene04.png", "scene05.png",
    "scene06.png", "scene07.png", "scene08.png", "scene09.png", "scene10.png",
}
local INTERVAL = 2.0

local shown, slot = 0, 1
local nextAt, last = nil, nil
local gaps, loads = {}, {}
local maxGap, dropped = 0, 0

local function showNext()
    shown = shown + 1
    local previous = slot
    slot = 1 - slot
    local t0 = getTime()
    loadBackground(SCENES[shown], slot)
    local ms = (getTime() - t0) * 1000
    loads[#loads + 1] = string.format("%.2f", ms)
    print(string.format("LOAD %d %.2f", shown, ms))
    drawBackground(640, 360, 1, slot)
    if shown > 1 then stopDrawBackground(previous) end
end

function EventLoop()
    local now = getTime()
    if last then
        local gap = (now - last) * 1000
        gaps[#gaps + 1] = string.format("%.2f", gap)
        if gap > maxGap then maxGap = gap end
        if gap > 1.5 * 1000 / 60 then dropped = dropped + 1 end
    end
    last = now
    if not nextAt then nextAt = now + 1.0 end
    if now >= nextAt then
        if shown == #SCENES then
            print(string.format("SCENES loads=%s max_gap_ms=%.2f dropped=%d frames=%d gaps=%s",
                table.concat(loads, ","), maxGap, dropped, #gaps, table.concat(gaps, ",")))
            setGameState(3)
            return
        end
        showNext()
        nextAt = nextAt + INTERVAL
    end
end
