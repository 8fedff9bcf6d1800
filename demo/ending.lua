-- ending.lua: dawn, the end, and the way back to the title or out.
local story = dofile("common.lua")
local hud = story.hud("Morning", 6, 30)

setDialogBoxBackground("assets/panel.png")      -- the daytime box again
setDialogEndIndicator("assets/indicator.png")
story.background("assets/title.png")
stopMusic()
playSfx("assets/chime.wav")
loadFont("assets/fonts/DejaVuSerif-Bold.ttf")
local showTitle, showHud = false, true

local chapter = story.run(function()
    story.mark("chapter ending")
    loadCharacter("assets/mira.png", 0)
    local x, y = story.at(0.62, 0.64)
    drawCharacter(x, y, 0.8, 0)
    story.say({"[Mira] Morning. The sea is flat as a plate, and the lamp has done its work."})
    -- A page in two more languages: the Japanese comes from the CJK font,
    -- everything it lacks (the Latin letters, the name) from the start-up font.
    loadFont("assets/fonts/DroidSansFallbackFull.ttf")
    story.mark("languages")
    story.say({"[Mira] Merci, Zoë — à bientôt au café du port. 灯台の火は、今夜もまた海を照らします。"})
    loadFont("assets/fonts/DejaVuSerif-Bold.ttf")
    showTitle = true
    story.mark("the end")
    local answer = story.ask({"Thank you for playing."}, {"Back to the title", "Quit"})

    -- leave a clean stage: the menu shows backgrounds, and keeps the music
    hud.release()
    showHud = false
    unloadCharacter(0)
    unloadBackground(0)
    unloadMusic()
    if answer == 1 then
        story.mark("back to the title")
        setGameState(1)
    else
        story.mark("quit")
        setGameState(3)
    end
end)

function EventLoop()
    chapter()
    if showTitle then
        local text, size = "The End", getScreenHeight() // 7
        drawText(text, (getScreenWidth() - measureTextX(text, size)) // 2, getScreenHeight() // 8, size,
                 {r = 255, g = 236, b = 200, a = 255})
    end
    if showHud then hud.draw() end
end
