// graphics.audio: the engine's music stream.
#include "graphics/audio.h"

#include "variables/variables.h"

bool musicLoaded() { return music.stream.buffer != nullptr || music.ctxData != nullptr; }

void loadMusic(const char *path)
{
    Music loaded = LoadMusicStream(path);
    // A replaced stream would stay allocated and unreachable; left playing
    // unfed, it would also repeat its last buffer.
    unloadMusic();
    music = loaded;
}

void playMusic() { PlayMusicStream(music); }

void stopMusic() { StopMusicStream(music); }

void unloadMusic()
{
    if (musicLoaded()) {
        StopMusicStream(music);
        UnloadMusicStream(music);
    }
    music = Music{};
}
