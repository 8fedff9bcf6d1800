-- The benchmark's menu hands over to the game on its first frame.
function EventLoop()
    setGameState(2)
end
