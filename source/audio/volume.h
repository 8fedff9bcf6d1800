// audio.volume: the player's volumes (master, music, sound effects, voice).
//
// Each is 0..1. Until a script sets one (through the emaki module) the engine
// never calls raylib's volume functions, so a game that does not ask plays
// exactly as before. Once set, a volume applies at once to what plays and to
// every stream or sound loaded later.
#pragma once

#include <raylib.h>

#include <string_view>

enum class VolumeKind { MasterVolume, MusicVolume, SoundVolume, VoiceVolume };

// The kind a name ("master", "music", "sound", "voice") stands for; false
// for any other name.
bool volumeKindByName(std::string_view name, VolumeKind &kind);

// The volume of a kind (1 until set).
float volumeOf(VolumeKind kind);

// Sets a volume, clamped to 0..1 (not-a-number is 0), and applies it.
void setVolume(VolumeKind kind, float value);

// Applies the music or sound volume to a stream or sound just loaded, when one
// was set. The music and sound modules call these after each load.
void applyMusicVolume(Music stream);
void applySoundVolume(Sound sound);
// The voice volume, for a voice just loaded.
void applyVoiceVolume(Sound sound);

// All volumes back to 1, none set.
void resetVolumes();
