// graphics.videoloop: the frame loop both video players share.
#include "graphics/videoloop.h"

#include "graphics/pacing.h"
#include "system/abstraction.h"
#include "variables/variables.h"

bool runVideoFrames(const std::string &path, const std::function<VideoStep()> &step,
                    const std::function<void()> &draw)
{
    for (;;) {
        if (WindowShouldClose()) return true;
        switch (step()) {
        case VideoStep::Failed:
            // A missing or undecodable file: say so instead of a black screen.
            debugWriteln("Video could not be played: ", path);
            videoFinished = true;
            break;
        case VideoStep::Ended:
            debugWriteln("Video reached end.");
            videoFinished = true;
            break;
        case VideoStep::Playing:
            break;
        }
        if (videoFinished) return false;

        BeginDrawing();
        ClearBackground(Color{0, 0, 0, 255});
        UpdateMusicStream(music);
        draw();
        const bool skipped = IsKeyPressed(KEY_ENTER) || IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
        // The frame is finished before its texture is released: the pending
        // draw batch still refers to it.
        endFrame();
        if (skipped) return false;
    }
}

float videoFitScale(float texW, float texH, float screenW, float screenH)
{
    const float videoAspect = texW / texH;
    const float screenAspect = screenW / screenH;
    return screenAspect > videoAspect ? screenH / texH : screenW / texW;
}

Vector2 videoPosition(float texW, float texH, float fit, float screenW, float screenH)
{
    return Vector2{(screenW - texW * fit) * 0.5f, (screenH - texH * fit) * 0.5f};
}
