// graphics.playback (Windows): no video decoder yet.
//
// libVLC is not part of the Windows build. Until a decoder of our own plays
// videos there, playVideo says so once per video and returns as a video that
// cannot be played does on Linux, so the game carries on past it.
#include "graphics/playvideo.h"

#include "system/abstraction.h"
#include "variables/variables.h"

#include <filesystem>

void playVideo(const std::string &fileName)
{
    const std::string path = std::filesystem::current_path().string() + "/" + fileName;
    debugWriteln("Video could not be played: ", path, " (this Windows build plays no videos yet)");
    videoFinished = true;
}

std::string videoLibraryVersion()
{
    return "none (this Windows build plays no videos yet)";
}

void markNoVideoPlaying() { videoFinished = true; }
