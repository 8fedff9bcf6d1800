// graphics.effects: the UI frame animation.
#pragma once

#include "variables/variables.h"

#include <cstdint>
#include <string>
#include <vector>

// Size of the area the UI animation fills (the design size, copied at each load).
extern int screenWidth;
extern int screenHeight;

// The fill size and the frame clock back to their start values (0).
void resetUIAnimation();

// The most frames one sequence loads. Past it the load stops with one log
// line: without a limit a sequence of many small files holds the engine in
// the load and fills the GPU memory.
constexpr int MAX_UI_FRAMES = 4096;

// Builds the frame list dir/base-001.png, base-002.png, ... up to the first
// number that is not a regular file, and at most MAX_UI_FRAMES frames.
std::vector<Texture> loadAnimationFramesUI(const std::string &directory, const std::string &baseName);

// Draws the current UI animation frame and advances it; once per frame.
void playUIAnimation(std::vector<Texture> &frames, uint8_t opacity);

// playUIAnimation with the loaded frames and the script's opacity.
void uiAnimationLogic();

// Loads directory/base-001.png, -002.png, ... as the new framesUI and releases
// the frames it replaces. On failure logs the error and returns false, with
// framesUI unchanged.
bool loadAnimationUI(const std::string &directory, const std::string &baseName);

// Sets frameDuration and logs it.
void setAnimationFrameDuration(float seconds);

// Logs the start of playAnimationUI; with an opacity, also the opacity before.
void announceUIAnimationStart(bool withOpacity);

// Starts the animation; the second form first checks that opacity lies in
// 0..255 (logging an overflow and changing nothing when it does not).
void startUIAnimation();
void startUIAnimation(long long opacity);

// Stops the animation and rewinds it (the frame duration goes back to 0.016).
void stopUIAnimation();

// Releases every frame and empties framesUI.
void unloadAnimationUI();
