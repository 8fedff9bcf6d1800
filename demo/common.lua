-- common.lua: helpers every chapter shares, loaded with
--     local story = dofile("common.lua")
-- Each script file runs in a fresh Lua state, so shared code lives here and
-- is loaded again by each chapter.
--
-- A chapter is written as one straight function, run as a coroutine that
-- goes on one step per frame: say() waits until the dialog box has closed,
-- wait() until the time has passed, glide() until the camera has arrived.

local story = {}

-- What players expect (backlog, auto, settings, a gamepad), asked for with the
-- emaki module; conf/settings.conf names the keys.
local vn = require "emaki"
story.vn = vn

-- Keys and buttons the demo reads itself (raylib's numbers).
story.KEY_ENTER, story.KEY_UP, story.KEY_DOWN, story.KEY_H = 257, 265, 264, 72
story.MOUSE_LEFT = 0

-- Places in the window, from its size now: the demo is laid out for
-- 1280 x 720 but positions come from the real window, so it plays at any size.
function story.at(fx, fy)
    return getScreenWidth() * fx, getScreenHeight() * fy
end

-- A line in the console for whoever watches it (and for the guided tour).
function story.mark(text)
    print("demo: " .. text)
    io.stdout:flush()
end

-- Runs fn as the chapter: returns the function to call from EventLoop.
function story.run(fn)
    local co = coroutine.create(fn)
    return function()
        if coroutine.status(co) == "dead" then return end
        local ok, err = coroutine.resume(co)
        if not ok then error(err, 0) end
    end
end

function story.wait(seconds)
    local until_ = getTime() + seconds
    repeat coroutine.yield() until getTime() >= until_
end

-- Shows pages in the dialog box and waits until the player has read them.
function story.say(pages)
    dialogBox(pages, {}, -1)
    repeat coroutine.yield() until not isDialogExecuted()
end

-- Asks a question on the last page; returns the answer, 1-based.
function story.ask(pages, answers)
    story.mark("question")
    dialogBox(pages, answers, #pages - 1)
    repeat coroutine.yield() until not isDialogExecuted()
    playSfx("assets/click.wav")
    return getAnswerValue() + 1
end

-- Glides the camera to a point given as fractions of the window, and waits.
-- A glide ends close to its target (within 5 units), not exactly on it: the
-- chapters come back with restoreCamera(), which returns exactly to the view
-- the glide started from, so the next scene starts from the window's own view.
function story.glide(fx, fy, zoom, speed)
    local x, y = story.at(fx, fy)
    moveCamera(x, y, zoom or 1.0, speed or 4.0)
    repeat coroutine.yield() until not isCameraMoving()
end

-- Shows a background (the art is 1280 x 720) centred in slot 0, large enough
-- to cover the window whatever its shape: the engine scales images by the
-- smaller of the two ratios (window to design size), the cover needs the larger.
function story.background(path, slot)
    slot = slot or 0
    local W, H = getScreenWidth(), getScreenHeight()
    local fit, cover = math.min(W / 1280, H / 720), math.max(W / 1280, H / 720)
    loadBackground(path, slot)
    drawBackground(W / 2, H / 2, cover / fit, slot)
end

-- The HUD: a small clock in the top right corner with the story's time, and
-- the chapter's name. Drawn by the game script in window pixels, so it stays
-- put while the camera moves. Hold H to hide it.
function story.hud(chapter, hour, minute)
    local face = loadTexture("assets/clock.png")
    local hand = loadTexture("assets/hand.png")
    local minutes = hour * 60 + minute
    local gold = {r = 250, g = 214, b = 120, a = 255}
    local hud = {}

    function hud.draw()
        minutes = minutes + getDeltaTime() * 2      -- two story minutes a second
        if isKeyDown(story.KEY_H) then return end
        local size = getScreenHeight() // 28
        local fw, fh = getTextureWidth(face), getTextureHeight(face)
        local x, y = getScreenWidth() - math.floor(fw) - 20, 16
        drawTexture(face, x, y)
        -- the hand turns about its top-left corner, which sits on the centre
        drawTextureEx(hand, x + fw / 2, y + fh / 2, (minutes % 60) * 6 - 90, 1.0, gold)
        local whole = math.floor(minutes)
        local label = string.format("%02d:%02d", whole // 60 % 24, whole % 60)
        local ty = y + (math.floor(fh) - measureTextY(label, size)) // 2
        drawText(label, x - measureTextX(label, size) - 12, ty, size, gold)
        drawText(chapter, x - measureTextX(chapter, size) - 12, ty + size + 4, size)
        story.keysHint()
    end

    function hud.release()
        unloadTexture(face)
        unloadTexture(hand)
    end

    return hud
end

-- The player's keys, small in the top left corner, and whether auto is on.
function story.keysHint()
    local size = getScreenHeight() // 40
    local hint = "Wheel / PgUp: backlog   A: auto" .. (vn.isAuto() and " (on)" or "") .. "   S: settings   Ctrl: skip"
    drawText(hint, 16, 12, size, {r = 235, g = 235, b = 245, a = 200})
end

return story
