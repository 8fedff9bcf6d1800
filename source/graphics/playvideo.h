// graphics.playvideo: a video full-screen, the way the platform plays it.
//
// On the desktop libVLC decodes (playback.cpp); in the browser the page's
// <video> element does (playback_web.cpp). Both draw it letterboxed on black
// and block the engine until it ends, fails, is skipped (Enter or a left
// click) or the window is asked to close, with the same log lines.
#pragma once

#include <string>

// Plays the video file (relative to the working directory). Throws when the
// working directory cannot be determined.
void playVideo(const std::string &fileName);

// No video is playing (the start-up state of videoFinished, which only the
// player writes).
void markNoVideoPlaying();

// The video library and its version, for --version: "libVLC 3.0.18".
std::string videoLibraryVersion();
