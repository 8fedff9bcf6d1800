// graphics.effects: sound effect playback.
//
// Each playSfx loads its file again and plays it, so copies overlap; stopSfx
// reaches only the one started last (sfx). Sounds started earlier play on to
// their end and are released by a later playSfx once they have finished, and
// all of them at shutdown, so a sound played on every key press does not pile
// up.
#include "graphics/effects.h"

#include "system/abstraction.h"

// The sound effect started last; all zero while none is held.
Sound sfx = {};

// Sounds started before sfx, still held until they finish.
std::vector<Sound> earlierSounds;

namespace {

bool soundHeld(const Sound &sound) { return sound.stream.buffer != nullptr; }

void releaseFinishedSounds()
{
    std::erase_if(earlierSounds, [](const Sound &sound) {
        if (IsSoundPlaying(sound)) return false;
        UnloadSound(sound);
        return true;
    });
}

} // namespace

void playSfx(const std::string &path)
{
    debugWriteln("Loading & playing SFX");
    // Room first: once the sound is loaded nothing may fail before it is held.
    earlierSounds.reserve(earlierSounds.size() + 1);
    if (soundHeld(sfx)) earlierSounds.push_back(sfx);
    sfx = Sound{};
    releaseFinishedSounds();
    sfx = LoadSound(path.c_str());
    PlaySound(sfx);
}

void stopSfx() { StopSound(sfx); }

void unloadSounds()
{
    for (const Sound &sound : earlierSounds) UnloadSound(sound);
    earlierSounds.clear();
    if (soundHeld(sfx)) UnloadSound(sfx);
    sfx = Sound{};
}
