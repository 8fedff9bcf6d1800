-- lighthouse.lua: chapter two, first path. The storm, the rain, the lamp.
local story = dofile("common.lua")
local hud = story.hud("The lamp room", 21, 10)

setDialogBoxBackground("assets/panel_night.png")   -- a darker box for the night
setDialogEndIndicator("assets/indicator_night.png")
story.background("assets/storm.png")
loadAnimationUI("assets/rain", "rain", 0.05)
playAnimationUI(170)

local chapter = story.run(function()
    story.mark("chapter lighthouse")
    playSfx("assets/thunder.wav")
    story.wait(0.5)
    loadCharacter("assets/mira.png", 0)
    local x, y = story.at(0.2, 0.64)
    drawCharacter(x, y, 0.9, 0)
    story.say({
        "[Mira] One hundred and twelve steps. I counted every one of them.",
        "[Tomas] Hold the lantern up. There, see? The wick is drowned. The wind blew the glass open.",
    })

    story.glide(0.5, 0.24, 2.2, 3.0)            -- up to the lamp
    story.mark("zoom")
    story.say({"[Tomas] Dry wick, new glass, one match. Now!"})
    playSfx("assets/click.wav")
    stopSfx()                                   -- the thunder dies away
    playSfx("assets/chime.wav")
    story.say({"The lamp catches. A long white beam reaches out over the water, and turns."})
    restoreCamera()                             -- and back down, at once

    stopAnimationUI()                           -- the rain stops
    unloadAnimationUI()
    story.say({
        "[Tomas] There. Any ship out there can find the harbour now.",
        "[Mira] I think I could get used to this job.",
    })
    stopDrawCharacter(0)
    stopDrawBackground(0)
    story.wait(0.4)
    loadScript("ending.lua")
end)

function EventLoop()
    chapter()
    hud.draw()
end
