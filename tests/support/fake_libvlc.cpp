// The libVLC stand-in: instance, media, player, video callbacks, events.
#include "support/fake_libvlc.h"

#include "support/fake_raylib.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

// The opaque libVLC types get a body here so that one static object of each can exist; the engine
// only ever holds pointers to them.
struct libvlc_instance_t { int unused; };
struct libvlc_media_t { int unused; };
struct libvlc_media_player_t { int unused; };
struct libvlc_event_manager_t { int unused; };

namespace fakevlc {

namespace {
// Every successful create returns the same object's address, so the live counts in State, not
// distinct pointers, show whether each was released.
libvlc_instance_t theInstance;
libvlc_media_t theMedia;
libvlc_media_player_t thePlayer;
libvlc_event_manager_t theEvents;

void stopLiveOutput()
{
    State &s = state();
    if (!s.liveThread.joinable()) return;
    s.liveStop = true;
    s.liveThread.join();
}

// libVLC's video output: fixes the format, then writes frames until stopped.
void liveOutput()
{
    State &s = state();
    unsigned width = s.liveWidth, height = s.liveHeight, pitch = 0, lines = 0;
    // A format callback returning 0 refuses the output, and the thread ends without a frame.
    if (openOutput(width, height, nullptr, &pitch, &lines) == 0) return;
    unsigned char value = 0;
    while (!s.liveStop) {
        void *planes[1] = {nullptr};
        s.lock(s.opaque, planes);
        if (planes[0] == nullptr) throw std::logic_error("lock callback gave no buffer");
        // Each frame fills plane 0's pitch × lines bytes with the next value, which wraps from 255
        // back to 0, so frames can be told apart by their bytes.
        std::memset(planes[0], value++, size_t(pitch) * lines);
        s.unlock(s.opaque, nullptr, planes);
        s.liveFrames++;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
} // namespace

State &state()
{
    static State s;
    return s;
}

void reset()
{
    // The output thread is joined first, because destroying a joinable std::thread calls
    // std::terminate. State is then rebuilt in place, since its atomics and thread make it
    // non-assignable.
    stopLiveOutput();
    State &s = state();
    s.~State();
    new (&s) State();
}

unsigned openOutput(unsigned &width, unsigned &height, std::string *chroma, unsigned *pitch, unsigned *lines)
{
    State &s = state();
    char fourcc[5] = "I420";
    unsigned pitches[3] = {0, 0, 0}, lineCounts[3] = {0, 0, 0};
    // A copy is passed, so a callback that rewrites opaque leaves the stored value used by later
    // lock calls unchanged.
    void *opaque = s.opaque;
    // The callback may rewrite the fourcc, the size and every pitch and line count; only plane 0's
    // pitch and line count are handed back.
    unsigned count = s.format(&opaque, fourcc, &width, &height, pitches, lineCounts);
    if (chroma) *chroma = fourcc;
    if (pitch) *pitch = pitches[0];
    if (lines) *lines = lineCounts[0];
    return count;
}

void deliverFrame(unsigned char value, unsigned pitch, unsigned lines)
{
    State &s = state();
    // The thread is joined before returning, so the locals captured by reference outlive it, and
    // the callbacks still run off the test thread.
    std::thread output([&] {
        void *planes[1] = {nullptr};
        s.lock(s.opaque, planes);
        if (planes[0]) std::memset(planes[0], value, size_t(pitch) * lines);
        s.unlock(s.opaque, nullptr, planes);
    });
    output.join();
}

void fireEvent(libvlc_event_type_t type)
{
    State &s = state();
    auto found = s.events.find(type);
    if (found == s.events.end()) return;
    // Zeroed first, so only type and p_obj carry values, with p_obj the single player object.
    libvlc_event_t event = {};
    event.type = type;
    event.p_obj = &thePlayer;
    std::thread events([&] { found->second.first(&event, found->second.second); });
    events.join();
}

} // namespace fakevlc

using fakevlc::state;

extern "C" {

libvlc_instance_t *libvlc_new(int argc, const char *const *argv)
{
    fake::record("libvlc_new", {double(argc)});
    fakevlc::State &s = state();
    // argv is kept even when failNew makes the call fail; only successful calls count as live.
    s.newArgs.assign(argv, argv + argc);
    if (s.failNew) return nullptr;
    s.liveInstances++;
    return &fakevlc::theInstance;
}

void libvlc_release(libvlc_instance_t *)
{
    fake::record("libvlc_release", {});
    state().liveInstances--;
}

libvlc_media_t *libvlc_media_new_location(libvlc_instance_t *, const char *location)
{
    fake::record("libvlc_media_new_location", {}, location);
    fakevlc::State &s = state();
    // Stored before the failure check, so a test sees the location even with failMedia set.
    s.location = location;
    if (s.failMedia) return nullptr;
    s.liveMedia++;
    return &fakevlc::theMedia;
}

void libvlc_media_release(libvlc_media_t *)
{
    fake::record("libvlc_media_release", {});
    state().liveMedia--;
}

libvlc_media_player_t *libvlc_media_player_new_from_media(libvlc_media_t *)
{
    fake::record("libvlc_media_player_new_from_media", {});
    fakevlc::State &s = state();
    if (s.failPlayer) return nullptr;
    s.livePlayers++;
    return &fakevlc::thePlayer;
}

void libvlc_media_player_release(libvlc_media_player_t *)
{
    fake::record("libvlc_media_player_release", {});
    state().livePlayers--;
}

int libvlc_media_player_play(libvlc_media_player_t *)
{
    fake::record("libvlc_media_player_play", {});
    fakevlc::State &s = state();
    // Play only moves the state to Opening; later states are set by the test, for example from
    // onPoll.
    s.playerState = libvlc_Opening;
    if (s.liveOutput) s.liveThread = std::thread(fakevlc::liveOutput);
    return 0;
}

void libvlc_media_player_stop(libvlc_media_player_t *)
{
    fake::record("libvlc_media_player_stop", {});
    // As in libVLC: once stop has returned, the output has closed.
    fakevlc::stopLiveOutput();
    state().playerState = libvlc_Stopped;
}

libvlc_state_t libvlc_media_player_get_state(libvlc_media_player_t *)
{
    fakevlc::State &s = state();
    s.polls++;
    // onPoll runs before the state is read, so a state it sets is returned by this same poll;
    // polls is 1 at the first call.
    if (s.onPoll) s.onPoll(s.polls);
    // A test that forgets to end playback fails instead of hanging.
    if (s.polls > 10000) throw std::logic_error("playback loop did not end");
    return s.playerState;
}

void libvlc_video_set_callbacks(libvlc_media_player_t *, libvlc_video_lock_cb lock, libvlc_video_unlock_cb unlock,
                                libvlc_video_display_cb display, void *opaque)
{
    fakevlc::State &s = state();
    s.lock = lock;
    s.unlock = unlock;
    s.display = display;
    s.opaque = opaque;
}

void libvlc_video_set_format_callbacks(libvlc_media_player_t *, libvlc_video_format_cb setup,
                                       libvlc_video_cleanup_cb cleanup)
{
    state().format = setup;
    state().formatCleanup = cleanup;
}

libvlc_event_manager_t *libvlc_media_player_event_manager(libvlc_media_player_t *) { return &fakevlc::theEvents; }

int libvlc_event_attach(libvlc_event_manager_t *, libvlc_event_type_t type, libvlc_callback_t callback, void *data)
{
    // One handler per event type: attaching again replaces the earlier handler and its data.
    state().events[type] = {callback, data};
    return 0;
}

} // extern "C"
