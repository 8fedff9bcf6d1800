// audio.sound: sound effect playback.
#pragma once

#include <raylib.h>

#include <string>
#include <vector>

// The sound effect started last; all zero while none is held.
extern Sound sfx;

// Sounds started before sfx, still held until they finish.
extern std::vector<Sound> earlierSounds;

// Loads and plays a sound effect into the sound slot.
void playSfx(const std::string &path);
void stopSfx();

// Releases every sound the engine still holds (shutdown).
void unloadSounds();

// Forgets every sound (start values), releasing none.
void resetSounds();
