// The recording raylib stand-in: music streams and sounds.
#include "support/fake_raylib.h"

#include <cstdint>

using fake::record;
using fake::state;

namespace {
// Each loaded stream or sound gets a distinct fake buffer address.
void *nextBuffer()
{
    // The counter is static and outside State, so reset() does not restart it and addresses stay
    // distinct across tests. The pointers are only compared, never dereferenced.
    static uintptr_t next = 0x1000;
    next += 0x10;
    return reinterpret_cast<void *>(next);
}
} // namespace

extern "C" {

// An empty or failing path returns a zero Music with a null buffer and counts no load.
Music LoadMusicStream(const char *fileName)
{
    fake::State &s = state();
    std::string path = fileName ? fileName : "";
    record("LoadMusicStream", {}, path);
    Music m = {};
    if (path.empty() || s.failLoads.count(path)) return m;
    m.stream.buffer = static_cast<rAudioBuffer *>(nextBuffer());
    m.frameCount = 44100;
    m.looping = true;
    s.liveMusic.insert(m.stream.buffer);
    s.musicLoads++;
    return m;
}
// The hook runs before anything is recorded. The failure check matches the data bytes themselves
// against failLoads, so a test fails a stream by adding its exact bytes there. Null data or a size
// of 0 or less leaves lastMusicBytes empty.
Music LoadMusicStreamFromMemory(const char *fileType, const unsigned char *data, int dataSize)
{
    fake::State &s = state();
    if (s.onMusicFromMemory) s.onMusicFromMemory();
    record("LoadMusicStreamFromMemory", {double(dataSize)}, fileType ? fileType : "");
    s.lastMusicBytes.assign(reinterpret_cast<const char *>(data), data && dataSize > 0 ? size_t(dataSize) : 0);
    Music m = {};
    if (data == nullptr || dataSize <= 0 || s.failLoads.count(s.lastMusicBytes)) return m;
    m.stream.buffer = static_cast<rAudioBuffer *>(nextBuffer());
    m.frameCount = 44100;
    m.looping = true;
    s.liveMusic.insert(m.stream.buffer);
    s.musicLoads++;
    return m;
}
// A null buffer is recorded as 0 and ignored. A second unload of the same stream counts as a bad
// release, not an unload.
void UnloadMusicStream(Music m)
{
    record("UnloadMusicStream", {m.stream.buffer ? 1.0 : 0.0});
    if (!m.stream.buffer) return;
    fake::State &s = state();
    if (s.liveMusic.erase(m.stream.buffer) == 0) {
        s.badReleases++;
        s.badReleaseLog.push_back("UnloadMusicStream of a stream that is not live");
        return;
    }
    s.musicUnloads++;
}
// Validity and the playing state both depend only on the buffer, so any loaded stream reads as
// playing, whatever Play, Pause or Stop did.
bool IsMusicValid(Music m) { return m.stream.buffer != nullptr; }
void PlayMusicStream(Music m) { record("PlayMusicStream", {m.stream.buffer ? 1.0 : 0.0}); }
void StopMusicStream(Music m) { record("StopMusicStream", {m.stream.buffer ? 1.0 : 0.0}); }
void PauseMusicStream(Music m) { record("PauseMusicStream", {m.stream.buffer ? 1.0 : 0.0}); }
void UpdateMusicStream(Music m) { record("UpdateMusicStream", {m.stream.buffer ? 1.0 : 0.0}); }
bool IsMusicStreamPlaying(Music m) { return m.stream.buffer != nullptr; }

Sound LoadSound(const char *fileName)
{
    fake::State &s = state();
    std::string path = fileName ? fileName : "";
    record("LoadSound", {}, path);
    Sound snd = {};
    if (path.empty() || s.failLoads.count(path)) return snd;
    snd.stream.buffer = static_cast<rAudioBuffer *>(nextBuffer());
    snd.frameCount = 4410;
    s.liveSounds.insert(snd.stream.buffer);
    s.soundLoads++;
    return snd;
}
// The sound leaves playingSounds before the live check, so it also stops on a bad release.
void UnloadSound(Sound snd)
{
    record("UnloadSound", {snd.stream.buffer ? 1.0 : 0.0});
    if (!snd.stream.buffer) return;
    fake::State &s = state();
    s.playingSounds.erase(snd.stream.buffer);
    if (s.liveSounds.erase(snd.stream.buffer) == 0) {
        s.badReleases++;
        s.badReleaseLog.push_back("UnloadSound of a sound that is not live");
        return;
    }
    s.soundUnloads++;
}
bool IsSoundValid(Sound snd) { return snd.stream.buffer != nullptr; }
// playingSounds is a set, so playing a sound twice still needs only one StopSound.
void PlaySound(Sound snd)
{
    record("PlaySound", {snd.stream.buffer ? 1.0 : 0.0});
    if (snd.stream.buffer) state().playingSounds.insert(snd.stream.buffer);
}
void StopSound(Sound snd)
{
    record("StopSound", {snd.stream.buffer ? 1.0 : 0.0});
    if (snd.stream.buffer) state().playingSounds.erase(snd.stream.buffer);
}
// Only a loaded sound that was played and not stopped or unloaded reads as playing.
bool IsSoundPlaying(Sound snd) { return snd.stream.buffer && state().playingSounds.count(snd.stream.buffer) > 0; }
void SetMasterVolume(float volume) { record("SetMasterVolume", {volume}); }
void SetMusicVolume(Music m, float volume) { record("SetMusicVolume", {m.stream.buffer ? 1.0 : 0.0, volume}); }
void SetSoundVolume(Sound snd, float volume) { record("SetSoundVolume", {snd.stream.buffer ? 1.0 : 0.0, volume}); }

} // extern "C"
