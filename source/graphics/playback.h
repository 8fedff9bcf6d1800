// graphics.playback: full-screen video playback through libVLC.
//
// playVideo blocks the engine and runs a frame loop of its own until the
// video ends, fails, is skipped (Enter or a left click) or the window is asked
// to close. libVLC decodes on threads of its own: its video output thread
// fixes the frame format (setup_vlc_format) and writes every frame into the
// record's buffer between the lock and unlock callbacks; the main thread
// copies the latest frame into a GPU texture and draws it letterboxed on
// black. Only the buffer (under the record's mutex), needUpdate and
// videoFinished are shared between the threads.
#pragma once

#include "graphics/playvideo.h"
#include "graphics/videoloop.h"

#include <raylib.h>
#include <vlc/vlc.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

//----------------------------------------------------------------------------
// The video record
//----------------------------------------------------------------------------

// One video being played. texW, texH and buffer are set once, by the format
// callback under the mutex; after that only the buffer's contents change.
struct Video {
    uint32_t texW = 0;                  // frame size; 0 until libVLC fixed the format
    uint32_t texH = 0;
    float scale = 1.0f;                 // fit factor, fixed when the texture is set up
    std::mutex mutex;                   // guards buffer between libVLC and the main thread
    Texture texture = {};               // id 0 until set up on the main thread
    unsigned char *buffer = nullptr;    // texW × texH × 3 bytes of RGB (MemAlloc)
    std::atomic<bool> needUpdate{false}; // a frame was written since the last upload
    libvlc_media_player_t *player = nullptr;
    // libVLC reported an error (missing or undecodable file). Kept here because
    // libVLC 3 leaves its Error state for Ended at once.
    std::atomic<bool> failed{false};
    // libVLC has handed over at least one frame. A video that ends without
    // one could not be shown (a size or pixel format the output refused).
    std::atomic<bool> frameDelivered{false};
    // Set before the player starts: the fixed clock ends the video after its
    // length in frames, and says so itself; libVLC's own end is not news.
    bool endedByClock = false;
};

//----------------------------------------------------------------------------
// Playback
//----------------------------------------------------------------------------

// Plays the video at an absolute path: one libVLC instance for the call.
void playVideoInternal(const char *path);

// Creates a record with its media player and callbacks; nullptr (with a log
// line) on failure, with everything made so far released.
Video *add_new_video(libvlc_instance_t *instance, const char *source, const char *protocol);

// Stops the player, then releases the player, the texture, the buffer and the
// record. Safe on nullptr.
void cleanup_video(Video *video);

//----------------------------------------------------------------------------
// libVLC callbacks
//----------------------------------------------------------------------------

// Format callback: asks for RGB ("RV24") frames at the video's size and
// allocates the buffer, before libVLC decodes the first frame.
unsigned setup_vlc_format(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                          unsigned *lines);

// Lock callback: takes the mutex and hands libVLC the buffer.
void *begin_vlc_rendering(void *data, void **planes);

// Unlock callback: marks the new frame and releases the mutex.
void end_vlc_rendering(void *data, void *picture, void *const *planes);

// Runs callback(data) on libVLC's event thread when the player reaches the end
// of its media. One video plays at a time, so one handler is kept.
void libvlc_media_player_set_media_player_end_reached_callback(libvlc_media_player_t *player,
                                                               void (*callback)(void *), void *data);

// libVLC event handler behind the function above.
void endReachedCallback(const libvlc_event_t *event, void *data);

// Sets videoFinished and logs "Video ended", unless the video (data, the
// record) never delivered a frame: the playback loop reports that one.
void videoEndCallback(void *data);

// libVLC event handler for the player's error event: marks the record failed.
void videoErrorCallback(const libvlc_event_t *event, void *data);

//----------------------------------------------------------------------------
// Pure helpers
//----------------------------------------------------------------------------

// The path with every byte but the unreserved characters and "/" written as
// %XX, so that spaces, "%", "#" and "?" survive in a location.
std::string percentEncodePath(std::string_view path);

// "protocol://" followed by the encoded path: file:///srv/game/a.mp4.
std::string videoLocation(const char *protocol, const char *path);
