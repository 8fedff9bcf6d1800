function EventLoop()
    setGameState(2)
end
