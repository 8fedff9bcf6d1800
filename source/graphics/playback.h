// graphics.playback: full-screen video playback through libVLC.
#pragma once

#include <string>

// Plays the video file (relative to the working directory) until it ends, is
// skipped or the window is asked to close. Blocks the engine meanwhile.
void playVideo(const std::string &fileName);
