// graphics.videoloop: the frame loop that shows a video full-screen, shared by
// the desktop player (libVLC, playback.cpp) and the browser's (<video>,
// playback_web.cpp). A player hands it two things: how its video stands this
// frame and how to draw the current picture; the loop keeps the rest the same
// on both (log lines, black background, music, skip keys, close request).
#pragma once

#include <raylib.h>

#include <functional>
#include <string>

// Where a video stands at the start of a frame.
enum class VideoStep {
    Playing,
    Ended,  // logged "Video reached end."
    Failed, // logged "Video could not be played: <path>"
};

// Runs frames until the video ends, fails, is skipped (Enter or a left click),
// videoFinished is set from elsewhere, or the window is asked to close. Sets
// videoFinished when the video ended or failed. Returns true when the window
// is closing (the caller keeps the request for the menu or game loop).
bool runVideoFrames(const std::string &path, const std::function<VideoStep()> &step,
                    const std::function<void()> &draw);

// The factor that fits a texW × texH frame inside the window: by height when
// the window is wider than the frame, by width otherwise (equal aspects too).
float videoFitScale(float texW, float texH, float screenW, float screenH);

// The top-left corner that centres the scaled frame in the window.
Vector2 videoPosition(float texW, float texH, float fit, float screenW, float screenH);
