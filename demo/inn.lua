-- inn.lua: chapter two, second path. A warm room, rain on the window.
local story = dofile("common.lua")
local hud = story.hud("The inn", 21, 10)

story.background("assets/room.png")
loadAnimationUI("assets/rain", "rain", 0.07)
playAnimationUI(70)                             -- faint: the rain is outside

local chapter = story.run(function()
    story.mark("chapter inn")
    loadCharacter("assets/mira.png", 0)
    local x, y = story.at(0.42, 0.64)
    drawCharacter(x, y, 0.9, 0)
    story.say({
        "The inn smells of soup and wet wool. Mira takes the seat by the window.",
        "[Mira] From here I can see the tower. Still dark. Come on, Uncle...",
    })
    story.glide(0.72, 0.36, 1.8, 3.0)          -- through the window
    story.mark("zoom")
    playSfx("assets/thunder.wav")
    story.wait(1.2)
    playSfx("assets/chime.wav")
    story.say({"A spark at the top of the tower. Then a beam, sweeping across the bay. He did it."})
    restoreCamera()

    loadCharacter("assets/keeper.png", 1)
    x, y = story.at(0.7, 0.63)
    drawCharacter(x, y, 0.9, 1)
    story.say({
        "[Tomas] Soaked to the bone, but the lamp is turning. Did you keep some soup for me?",
        "[Mira] Half a bowl. The other half was for courage.",
    })
    stopAnimationUI()
    unloadAnimationUI()
    stopDrawCharacter(1)
    stopDrawCharacter(0)
    stopDrawBackground(0)
    story.wait(0.4)
    loadScript("ending.lua")
end)

function EventLoop()
    chapter()
    hud.draw()
end
