// audio.music: the engine's music stream.
#include "audio/music.h"

#include "system/abstraction.h"
#include "system/filecheck.h"
#include "variables/variables.h"

#include <cstdlib>

bool musicLoaded() { return music.stream.buffer != nullptr || music.ctxData != nullptr; }

void loadMusic(const char *path)
{
    // raylib feeds a stream by reading until a buffer is full, going back to
    // the start at the end: a file with no frames to read never fills one.
    // raylib's WAV reader keeps to the frames a file cut short holds.
    Music loaded = fileUsable(checkSoundFile(path), "Music", path) ? LoadMusicStream(path) : Music{};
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
        void *leftByRaylib = nullptr;
#if RAYLIB_VERSION_MAJOR == 6 && RAYLIB_VERSION_MINOR == 0
        // raylib 6.0 closes a WAV stream's decoder but never frees the block
        // it allocated for it (with malloc's calloc): one per WAV loaded.
        if (music.ctxType == MUSIC_CONTEXT_WAV) leftByRaylib = music.ctxData;
#endif
        UnloadMusicStream(music);
        std::free(leftByRaylib);
    }
    music = Music{};
}
