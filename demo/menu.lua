-- menu.lua: the title screen. The menu script draws through the camera,
-- which rests on the window, so its coordinates are window pixels.
local story = dofile("common.lua")

local W, H = getScreenWidth(), getScreenHeight()
loadFont("assets/fonts/DejaVuSerif-Bold.ttf")     -- the title's own font
story.background("assets/title.png")
loadMusic("assets/title.wav")
playMusic()

local vn = story.vn
local button = loadTexture("assets/button.png")
local items = {"Start", "Settings", "Quit"}
-- SAVE/LOAD: the entry that opens the save/load screen goes here, second,
-- once the engine offers it:  table.insert(items, 2, "Load")  and its branch
-- in choose() below.
local selected = 1
local bw, bh = math.floor(getTextureWidth(button)), math.floor(getTextureHeight(button))
local textSize = H // 20
-- The first button stays where it always was; the gap shrinks to fit more.
local gap = math.max(0, math.min(H // 40, (H - H // 36 - H * 58 // 100 - #items * bh) // math.max(1, #items - 1)))

local function buttonTop(i)
    return H * 58 // 100 + (i - 1) * (bh + gap)
end

local function choose(i)
    playSfx("assets/click.wav")
    if items[i] == "Start" then
        story.mark("start")
        setGameState(2)
    elseif items[i] == "Settings" then
        story.mark("settings")
        vn.showSettings()
    else
        story.mark("quit")
        setGameState(3)
    end
end

story.mark("title")

function EventLoop()
    local title, titleSize = "The Lighthouse", H // 8
    drawText(title, (W - measureTextX(title, titleSize)) // 2, H // 8, titleSize, {r = 255, g = 236, b = 200, a = 255})
    local subtitle = "a short story for Emaki"
    drawText(subtitle, (W - measureTextX(subtitle, textSize)) // 2, H // 8 + measureTextY(title, titleSize) + 8,
             textSize, {r = 230, g = 200, b = 220, a = 255})

    -- The settings screen, over the title, has the keys and the pointer.
    local busy = vn.settingsShowing()
    local mx, my = getMouseX(), getMouseY()
    local left = (W - bw) // 2
    for i, label in ipairs(items) do
        local top = buttonTop(i)
        if not busy and mx >= left and mx < left + bw and my >= top and my < top + bh then
            if selected ~= i then playSfx("assets/click.wav") end
            selected = i
            if isMouseButtonPressed(story.MOUSE_LEFT) then choose(i) end
        end
        local tint = i == selected and {r = 255, g = 255, b = 255, a = 255} or {r = 150, g = 150, b = 170, a = 220}
        drawTexture(button, left, top, tint)
        local tw, th = measureTextX(label, textSize), measureTextY(label, textSize)
        drawText(label, left + (bw - tw) // 2, top + (bh - th) // 2, textSize, tint)
    end

    if busy then return end
    if isKeyPressed(story.KEY_DOWN) then
        selected = selected % #items + 1
        playSfx("assets/click.wav")
    elseif isKeyPressed(story.KEY_UP) then
        selected = (selected - 2) % #items + 1
        playSfx("assets/click.wav")
    elseif isKeyPressed(story.KEY_ENTER) then
        choose(selected)
    end
end
