// graphics.effects: UI frame animations and sound effect playback.
#pragma once

#include "variables/variables.h"

#include <string>
#include <vector>

// Size of the area the UI animation fills (the design size, copied at each load).
extern int screenWidth;
extern int screenHeight;

// Builds the frame list dir/base-001.png, base-002.png, ... up to the first gap.
std::vector<Texture> loadAnimationFramesUI(const std::string &directory, const std::string &baseName);

// Draws the current UI animation frame and advances it; once per frame.
void playUIAnimation(std::vector<Texture> &frames, uint8_t opacity);

// Loads and plays a sound effect into the sound slot.
void playSfx(const std::string &path);
void stopSfx();

// Releases every sound the engine still holds (shutdown).
void unloadSounds();
