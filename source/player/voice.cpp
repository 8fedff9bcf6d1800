// player.voice: a voice file for each page of a dialog.
#include "player/voice.h"

#include "audio/volume.h"
#include "player/autoskip.h"
#include "resources/resources.h"
#include "system/abstraction.h"

namespace {

Sound voice = {};
unsigned long voicesOpening = 0;
std::vector<std::string> voices;
// An empty string that lives for the whole run, so voiceOfPage can return it by reference.
const std::string none;

} // namespace

void setDialogVoices(unsigned long opening, std::vector<std::string> list)
{
    voicesOpening = opening;
    voices.swap(list);
    // Hands auto-advance this test, so it waits while the voice plays.
    autoVoicePlaying = voicePlaying;
}

const std::string &voiceOfPage(unsigned long opening, int page)
{
    // A list for another opening, or a page beyond it, gives no voice: page 3 of a three-voice
    // list returns none.
    if (opening != voicesOpening || page < 0 || static_cast<size_t>(page) >= voices.size()) return none;
    return voices[static_cast<size_t>(page)];
}

void playVoice(const std::string &path)
{
    // Stops the current voice first, so its sound is released before voice is overwritten.
    stopVoice();
    if (path.empty()) return;
    voice = loadSoundFile(path.c_str());
    applyVoiceVolume(voice);
    PlaySound(voice);
}

void stopVoice()
{
    if (!soundHeld(voice)) return;
    StopSound(voice);
    releaseSound(voice);
}

bool voicePlaying() { return soundHeld(voice) && IsSoundPlaying(voice); }

void unloadVoice() { releaseSound(voice); }

void resetVoice()
{
    // Drops the handle without releasing it.
    voice = Sound{};
    voicesOpening = 0;
    voices.clear();
}
