-- shore.lua: chapter one. The beach at sunset, the keeper, and a choice.
local story = dofile("common.lua")
local hud = story.hud("The shore", 18, 40)

loadMusic("assets/story.wav")
playMusic()
story.background("assets/shore.png")

local chapter = story.run(function()
    story.mark("chapter shore")
    story.wait(0.4)
    loadCharacter("assets/mira.png", 0)
    local x, y = story.at(0.28, 0.62)
    drawCharacter(x, y, 0.9, 0)
    story.say({
        "[Mira] So this is it. Sand, gulls, and a lighthouse at the end of the world.",
        "[Mira] Uncle Tomas said to meet him by the water. He is late. Of course he is late.",
    })

    story.mark("camera")
    story.glide(0.75, 0.45, 2.0, 3.0)          -- look at the lighthouse, closer
    story.say({"[Mira] The lamp is dark. It should be turning by now."})
    restoreCamera()                             -- and back, at once
    story.wait(0.3)

    loadCharacter("assets/keeper.png", 1)
    x, y = story.at(0.72, 0.61)
    drawCharacter(x, y, 0.9, 1, {r = 255, g = 196, b = 160})  -- lit by the setting sun
    playSfx("assets/chime.wav")
    story.say({
        "[Tomas] Mira! You found the place. Welcome, welcome.",
        "[Tomas] Bad timing, I am afraid. The lamp went out at five, and a storm is coming in from the west.",
        "[Tomas] I must climb up and mend it tonight, whatever the weather.",
    })
    local answer = story.ask({"[Tomas] Will you come up with me, or wait for me at the inn?"},
                             {"Climb the lighthouse with Tomas", "Wait at the inn"})

    stopDrawCharacter(1)
    stopDrawCharacter(0)
    stopDrawBackground(0)
    story.wait(0.4)
    loadScript(answer == 1 and "lighthouse.lua" or "inn.lua")
end)

function EventLoop()
    chapter()
    hud.draw()
end
