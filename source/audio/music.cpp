// audio.music: the engine's music stream.
#include "audio/music.h"

#include "audio/volume.h"
#include "resources/resources.h"
#include "variables/variables.h"

bool musicLoaded() { return musicHeld(music); }

void loadMusic(const char *path)
{
    Music loaded = loadMusicFile(path);
    // A replaced stream would stay allocated and unreachable; left playing
    // unfed, it would also repeat its last buffer.
    unloadMusic();
    music = loaded;
    applyMusicVolume(music);
}

void playMusic() { PlayMusicStream(music); }

void stopMusic() { StopMusicStream(music); }

void unloadMusic() { releaseMusic(music); }
