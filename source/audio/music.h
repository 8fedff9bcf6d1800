// audio.music: the engine's music stream.
//
// One stream, held in the global music; the frame loops feed it
// (UpdateMusicStream) every frame. An all-zero music record holds no stream,
// and raylib plays, stops and feeds it as nothing.
#pragma once

#include <string>

// True while music holds a stream.
bool musicLoaded();

// Loads the music file at path as the stream, stopping and releasing the one
// it replaces. Streams loop by default, as raylib loads them.
void loadMusic(const char *path);

// The file the stream was loaded from (empty without one).
const std::string &musicPath();

// The stream of path loaded, and played from seconds when playing (a save
// put back).
void resumeMusic(const std::string &path, bool playing, float seconds);

void playMusic();
void stopMusic();

// Releases the stream once and marks music all zero. Safe when none is held.
void unloadMusic();
