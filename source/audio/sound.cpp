// audio.sound: sound effect playback.
//
// Each playSfx loads its file again and plays it, so copies overlap; stopSfx
// reaches only the one started last (sfx). Sounds started earlier play on to
// their end and are released by a later playSfx once they have finished, and
// all of them at shutdown, so a sound played on every key press does not pile
// up.
#include "audio/sound.h"

#include "audio/volume.h"
#include "resources/resources.h"
#include "system/abstraction.h"

Sound sfx = {};
std::vector<Sound> earlierSounds;

namespace {

void releaseFinishedSounds()
{
    std::erase_if(earlierSounds, [](const Sound &sound) {
        if (IsSoundPlaying(sound)) return false;
        Sound finished = sound;
        releaseSound(finished);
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
    sfx = loadSoundFile(path.c_str());
    applySoundVolume(sfx);
    PlaySound(sfx);
}

void stopSfx() { StopSound(sfx); }

void resetSounds()
{
    sfx = Sound{};
    earlierSounds.clear();
}

void unloadSounds()
{
    for (Sound &sound : earlierSounds) releaseSound(sound);
    earlierSounds.clear();
    releaseSound(sfx);
}
