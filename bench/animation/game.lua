-- The animation benchmark: loadAnimationUI of a sequence of 60 frames of
-- 640 x 360 (anim/frame-001.png ... frame-060.png), timed on the clock.
--   ANIM frames=<n> ms=<time inside loadAnimationUI>
local t0 = getTime()
loadAnimationUI("anim", "frame")
print(string.format("ANIM ms=%.2f", (getTime() - t0) * 1000))

function EventLoop()
    setGameState(3)
end
