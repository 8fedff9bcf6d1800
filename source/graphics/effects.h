// graphics.effects: UI frame animations and sound effect playback.
#pragma once

#include "variables/variables.h"

#include <string>
#include <vector>

// Size of the area the UI animation fills (the design size, copied at each load).
extern int screenWidth;
extern int screenHeight;

// The most frames one sequence loads. Past it the load stops with one log
// line: without a limit a sequence of many small files holds the engine in
// the load and fills the GPU memory.
constexpr int MAX_UI_FRAMES = 4096;

// Builds the frame list dir/base-001.png, base-002.png, ... up to the first
// number that is not a regular file, and at most MAX_UI_FRAMES frames.
std::vector<Texture> loadAnimationFramesUI(const std::string &directory, const std::string &baseName);

// Draws the current UI animation frame and advances it; once per frame.
void playUIAnimation(std::vector<Texture> &frames, uint8_t opacity);

// Loads and plays a sound effect into the sound slot.
void playSfx(const std::string &path);
void stopSfx();

// Releases every sound the engine still holds (shutdown).
void unloadSounds();
