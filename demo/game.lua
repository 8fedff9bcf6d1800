-- game.lua: the prologue. Plays the intro video, switches from the title's
-- font to the story's, sets the scene in words and hands over to chapter one.
local story = dofile("common.lua")

story.mark("intro video")
playVideo("assets/intro.avi")          -- blocks until it ends or is skipped

unloadFont()                           -- the title font is done with
setFont("assets/fonts/DejaVuSans.ttf")

local chapter = story.run(function()
    story.mark("chapter prologue")
    -- a typing speed of 1.0 byte per frame, remembered by later dialogs
    dialogBox({
        "Autumn, at the edge of the map. A village of forty roofs, a harbour, and one lighthouse.",
        "Mira has come to spend the winter with her uncle, the keeper. The last boat left an hour ago.",
    }, {}, -1, 1.0)
    repeat coroutine.yield() until not isDialogExecuted()
    loadScript("shore.lua")
end)

function EventLoop()
    chapter()
    story.keysHint()
end
