// audio.sound: sound effect playback.
//
// Each playSfx loads its file again and plays it, so copies overlap; stopSfx
// reaches only the one started last (sfx). Sounds started earlier play on to
// their end and are released by a later playSfx once they have finished, and
// all of them at shutdown, so a sound played on every key press does not pile
// up.
#include "audio/sound.h"

#include "system/abstraction.h"
#include "system/filecheck.h"

Sound sfx = {};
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

// A sound with no frames divides by zero on the audio thread: such a file is
// refused. raylib's WAV reader keeps to the frames a file cut short holds.
Sound loadCheckedSound(const std::string &path)
{
    return fileUsable(checkSoundFile(path), "Sound", path) ? LoadSound(path.c_str()) : Sound{};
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
    sfx = loadCheckedSound(path);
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
