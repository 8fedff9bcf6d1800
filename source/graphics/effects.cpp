// graphics.effects: UI frame animations.
//
// One looping frame-by-frame animation plays over the scene: a numbered PNG
// sequence (base-001.png, base-002.png, ... up to the first missing number)
// stretched over the design size and drawn through the camera after the
// layers. Frame changes follow the clock, not the frame count, so the average
// rate holds whatever the display does. Sound effects live in audio/sound.cpp.
#include "graphics/effects.h"


#include "resources/imagecache.h"
#include "resources/predictionowner.h"
#include "resources/resources.h"
#include "system/abstraction.h"
#include "system/clock.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include <sys/stat.h>

int screenWidth = 0;
int screenHeight = 0;

namespace {

// Time gathered towards the next frame change.
float frameTime = 0.0f;

// A frame is a regular file: a directory or a device in its place ends the
// sequence like a missing number.
bool frameFileExists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "%s-%03d.png": the number has at least three digits.
std::string frameFileName(const std::string &baseName, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return baseName + "-" + digits + ".png";
}

void releaseFrames(std::vector<Texture> &frames)
{
    for (Texture &frame : frames) releaseTexture(frame);
}

// Moves currentFrame on by steps frames, looping over count frames. An index
// beyond the list (a shorter sequence loaded while playing) starts again at
// frame 0 with the first step.
void advanceFrames(size_t count, double steps)
{
    if (count == 0) {
        currentFrame = 0;
        return;
    }
    double start = currentFrame >= 0 && static_cast<size_t>(currentFrame) < count ? currentFrame : -1.0;
    double next = std::fmod(start + steps, static_cast<double>(count));
    currentFrame = std::isfinite(next) && next >= 0.0 ? static_cast<int>(next) : 0;
}

} // namespace

void resetUIAnimation()
{
    screenWidth = 0;
    screenHeight = 0;
    frameTime = 0.0f;
}

//----------------------------------------------------------------------------
// Loading and unloading
//----------------------------------------------------------------------------

std::vector<Texture> loadAnimationFramesUI(const std::string &directory, const std::string &baseName)
{
    screenWidth = systemSettings.defaultScreenWidth;
    screenHeight = systemSettings.defaultScreenHeight;
    std::vector<Texture> frames;
    // The frames are decoded side by side on the prediction workers (and
    // here) and uploaded in order below; whatever is left over, if the
    // sequence changes meanwhile, is dropped.
    const std::string owner = animationFramesOwner(directory, baseName);
    if (imagePredictionRunning()) {
        std::vector<std::string> paths;
        for (int number = 1; number <= MAX_UI_FRAMES; number++) {
            std::string path = directory + "/" + frameFileName(baseName, number);
            if (!frameFileExists(path)) break;
            paths.push_back(std::move(path));
        }
        predictImageFiles(paths, owner, true);
    }
    try {
        for (int number = 1;; number++) {
            std::string fileName = frameFileName(baseName, number);
            std::string path = directory + "/" + fileName;
            if (!frameFileExists(path)) break;
            if (number > MAX_UI_FRAMES) {
                debugWriteln("loadAnimationUI: the sequence stops at the limit of ", MAX_UI_FRAMES, " frames; ",
                             fileName, " and the frames after it are not loaded");
                break;
            }
            debugWriteln(fileName);
            frames.emplace_back(); // room first, so a loaded texture is never dropped
            frames.back() = loadTextureFile(path.c_str());
            debugWriteln("Loaded frame for UI ", number, " - ", fileName);
        }
    } catch (...) {
        dropImagePredictions(owner);
        releaseFrames(frames);
        throw;
    }
    dropImagePredictions(owner);
    debugWriteln("Frames for ui animations length: ", frames.size());
    return frames;
}

bool loadAnimationUI(const std::string &directory, const std::string &baseName)
{
    std::vector<Texture> frames;
    try {
        frames = loadAnimationFramesUI(directory, baseName);
    } catch (const std::exception &e) {
        debugWriteln(e.what());
        return false;
    }
    // The frames replaced can never be drawn again; keeping them would only
    // hold their GPU memory until shutdown.
    releaseFrames(framesUI);
    framesUI.swap(frames);
    return true;
}

void unloadAnimationUI()
{
    releaseFrames(framesUI);
    std::vector<Texture>().swap(framesUI);
}

//----------------------------------------------------------------------------
// Playing
//----------------------------------------------------------------------------

void setAnimationFrameDuration(float seconds)
{
    frameDuration = seconds;
    debugWriteln("frameDuration: ", frameDuration);
}

void announceUIAnimationStart(bool withOpacity)
{
    debugWriteln("Animation UI start");
    if (withOpacity) debugWriteln("animationAlpha before reconfig: ", animationAlpha);
}

void startUIAnimation() { playAnimation = true; }

void startUIAnimation(long long opacity)
{
    if (opacity > 255) {
        debugWriteln("Conversion positive overflow");
        return;
    }
    if (opacity < 0) {
        debugWriteln("Conversion negative overflow");
        return;
    }
    animationAlpha = static_cast<uint8_t>(opacity);
    debugWriteln("animationAlpha after reconfig: ", animationAlpha);
    playAnimation = true;
}

void stopUIAnimation()
{
    playAnimation = false;
    debugWriteln("Animation UI stop");
    frameDuration = 0.016f;
    currentFrame = 0;
}

void playUIAnimation(std::vector<Texture> &frames, uint8_t opacity)
{
    if (!playAnimation) {
        frameTime = 0.0f;
        currentFrame = 0;
        return;
    }

    // Whole frame durations are taken off one at a time in float, which is
    // what sets the rhythm (0.5 s at 0.1 s per frame is five changes, though
    // 0.5 / 0.1f is just under 5). A duration so tiny that one frame holds
    // thousands of them is counted by division instead: subtracting would
    // take billions of turns, or never end once it no longer changes the float.
    frameTime += clockFrameTime();
    if (frameDuration > 0.0f && frameTime >= frameDuration) {
        double steps = std::floor(static_cast<double>(frameTime) / static_cast<double>(frameDuration));
        if (steps <= 4096.0) {
            steps = 0.0;
            while (frameTime >= frameDuration) {
                frameTime -= frameDuration;
                steps += 1.0;
            }
        } else {
            float rest = std::fmod(frameTime, frameDuration);
            frameTime = std::isfinite(rest) ? rest : 0.0f;
        }
        advanceFrames(frames.size(), steps);
    }

    if (frames.empty()) {
        currentFrame = 0;
        return;
    }
    if (currentFrame < 0 || static_cast<size_t>(currentFrame) >= frames.size()) currentFrame = 0;
    const Texture &frame = frames[static_cast<size_t>(currentFrame)];
    if (frame.id == 0) return; // a frame that could not be decoded shows nothing

    Rectangle source = {0.0f, 0.0f, static_cast<float>(frame.width), static_cast<float>(frame.height)};
    Rectangle destination = {0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    DrawTexturePro(frame, source, destination, Vector2{0.0f, 0.0f}, 0.0f, Color{255, 255, 255, opacity});
}

void uiAnimationLogic() { playUIAnimation(framesUI, animationAlpha); }
