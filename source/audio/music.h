// audio.music: the engine's music stream.
//
// One stream, held in the global music; the frame loops feed it
// (UpdateMusicStream) every frame. An all-zero music record holds no stream,
// and raylib plays, stops and feeds it as nothing.
#pragma once

// True while music holds a stream.
bool musicLoaded();

// Loads the music file at path as the stream, stopping and releasing the one
// it replaces. Streams loop by default, as raylib loads them.
void loadMusic(const char *path);

void playMusic();
void stopMusic();

// Releases the stream once and marks music all zero. Safe when none is held.
void unloadMusic();
