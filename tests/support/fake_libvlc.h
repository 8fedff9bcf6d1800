// A stand-in for the part of libVLC 3 the video player uses, linked into the
// unit tests in place of the real library (the test binary's definitions
// take precedence). The player's calls are recorded in the raylib stand-in's
// call list, so their order against UnloadTexture and the frames shows.
//
// A test steers playback from onPoll, which runs at every
// libvlc_media_player_get_state (once per pass of the playback loop): it can
// change the player state, fix the format, deliver frames, fire events and
// script raylib input. With liveOutput set, play starts a thread that acts as
// libVLC's video output (format, then frames until stop), as the real one does.
#pragma once

#include <vlc/vlc.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fakevlc {

struct State {
    // Failures to simulate.
    bool failNew = false, failMedia = false, failPlayer = false;

    // What the engine handed over.
    std::vector<std::string> newArgs;
    std::string location;
    libvlc_video_lock_cb lock = nullptr;
    libvlc_video_unlock_cb unlock = nullptr;
    libvlc_video_display_cb display = nullptr;
    void *opaque = nullptr;
    libvlc_video_format_cb format = nullptr;
    libvlc_video_cleanup_cb formatCleanup = nullptr;
    std::map<int, std::pair<libvlc_callback_t, void *>> events;

    // Live objects: each must be back to 0 after a playback.
    int liveInstances = 0, liveMedia = 0, livePlayers = 0;

    // Player state returned by get_state; polls counts the calls.
    libvlc_state_t playerState = libvlc_NothingSpecial;
    int polls = 0;
    std::function<void(int poll)> onPoll;

    // Live video output: frame size and how many frames it delivered.
    bool liveOutput = false;
    unsigned liveWidth = 64, liveHeight = 48;
    std::atomic<int> liveFrames{0};
    std::atomic<bool> liveStop{false};
    std::thread liveThread;
};

State &state();
void reset();

// Calls the format callback as libVLC's output does when it opens. Returns
// its result; chroma, the size, pitch and lines come back through the refs.
unsigned openOutput(unsigned &width, unsigned &height, std::string *chroma = nullptr, unsigned *pitch = nullptr,
                    unsigned *lines = nullptr);

// Writes one frame of bytes (pitch × lines of the format) on another thread,
// between the lock and unlock callbacks, as libVLC's output thread does.
void deliverFrame(unsigned char value, unsigned pitch, unsigned lines);

// Runs an event handler on another thread, as libVLC's event thread does.
void fireEvent(libvlc_event_type_t type);

} // namespace fakevlc
