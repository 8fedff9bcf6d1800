// audio.music: the engine's music stream.
#include "audio/music.h"

#include "audio/volume.h"
#include "resources/resources.h"
#include "variables/variables.h"

#include <cmath>

namespace {

std::string loadedPath; // the file of the stream music holds

} // namespace

bool musicLoaded() { return musicHeld(music); }

const std::string &musicPath() { return loadedPath; }

void loadMusic(const char *path)
{
    Music loaded = loadMusicFile(path);
    // A replaced stream would stay allocated and unreachable; left playing
    // unfed, it would also repeat its last buffer.
    unloadMusic();
    music = loaded;
    loadedPath = musicHeld(music) ? path : "";
    applyMusicVolume(music);
}

void resumeMusic(const std::string &path, bool playing, float seconds)
{
    loadMusic(path.c_str());
    if (!playing || !musicHeld(music)) return;
    PlayMusicStream(music);
    if (seconds > 0.0f && std::isfinite(seconds)) SeekMusicStream(music, seconds);
}

void playMusic() { PlayMusicStream(music); }

void stopMusic() { StopMusicStream(music); }

void unloadMusic()
{
    releaseMusic(music);
    loadedPath.clear();
}
