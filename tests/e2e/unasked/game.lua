-- A game that asks for nothing new: the fifty functions only, and no key of
-- the player's features in its settings. Its frame stands still once the
-- question is typed out.
local mark = loadTexture("mark.png")
loadBackground("sky.png", 0)
drawBackground(0, 0, 8.0, 0)
loadCharacter("mia.png", 0)
drawCharacter(1100, 150, 2.0, 0, {r = 255, g = 200, b = 160})
dialogBox({"[Mia] Which way now?"}, {"Left", "Right"}, 0, 100)
local frames = 0
function EventLoop()
    frames = frames + 1
    drawTexture(mark, 560, 16)
    drawText("Chapter one", 16, 16, 20, {r = 250, g = 214, b = 120, a = 255})
    if frames == 30 then
        print("unasked: still")
        io.stdout:flush()
    end
end
