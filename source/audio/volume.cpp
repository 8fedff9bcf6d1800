// audio.volume: the player's volumes.
#include "audio/volume.h"

#include "audio/sound.h"
#include "resources/resources.h"
#include "variables/variables.h"

#include <cmath>

namespace {

// One player volume. set stays false until setVolume is called, and every apply function below
// does nothing while it is false, so raylib never sees a volume the script did not choose.
struct VolumeSetting {
    float value = 1.0f;
    bool set = false; // a script set it: the engine applies it from now on
};

// Indexed by VolumeKind's value: the four slots follow the enum's four kinds in their order.
VolumeSetting volumes[4];

VolumeSetting &slot(VolumeKind kind) { return volumes[static_cast<int>(kind)]; }

} // namespace

bool volumeKindByName(std::string_view name, VolumeKind &kind)
{
    if (name == "master") kind = VolumeKind::MasterVolume;
    else if (name == "music") kind = VolumeKind::MusicVolume;
    else if (name == "sound") kind = VolumeKind::SoundVolume;
    else if (name == "voice") kind = VolumeKind::VoiceVolume;
    else return false;
    return true;
}

float volumeOf(VolumeKind kind) { return slot(kind).value; }

void setVolume(VolumeKind kind, float value)
{
    // The negated test also catches not-a-number, which fails every comparison: NaN and -0.5 both
    // become 0, and 1.5 becomes 1.
    if (!(value > 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    slot(kind) = VolumeSetting{value, true};
    switch (kind) {
    case VolumeKind::MasterVolume: SetMasterVolume(value); break;
    case VolumeKind::MusicVolume: applyMusicVolume(music); break;
    case VolumeKind::SoundVolume:
        applySoundVolume(sfx);
        // Earlier sounds that are still held get the new volume as well, not only the one started
        // last.
        for (const Sound &sound : earlierSounds) applySoundVolume(sound);
        break;
    case VolumeKind::VoiceVolume: break; // the voice player applies it to each voice it starts
    }
}

void applyMusicVolume(Music stream)
{
    if (slot(VolumeKind::MusicVolume).set && musicHeld(stream)) SetMusicVolume(stream, volumeOf(VolumeKind::MusicVolume));
}

void applySoundVolume(Sound sound)
{
    if (slot(VolumeKind::SoundVolume).set && soundHeld(sound)) SetSoundVolume(sound, volumeOf(VolumeKind::SoundVolume));
}

void applyVoiceVolume(Sound sound)
{
    if (slot(VolumeKind::VoiceVolume).set && soundHeld(sound)) SetSoundVolume(sound, volumeOf(VolumeKind::VoiceVolume));
}

void resetVolumes()
{
    for (VolumeSetting &volume : volumes) volume = VolumeSetting{};
}
