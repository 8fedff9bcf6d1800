// graphics.playback: full-screen video playback through libVLC.
//
// Depends on libVLC 3 (instance, media player, video callbacks, events) and on
// raylib for the window, the texture and the music feed. The frame buffer is
// allocated in libVLC's format callback, before the first frame is decoded,
// so libVLC never writes into a missing or short buffer; it is freed only
// after the player has stopped.
#include "graphics/playback.h"

#include "resources/resources.h"
#include "system/abstraction.h"
#include "system/input.h"
#include "variables/variables.h"
#include "system/clock.h"

#include <rlgl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

namespace {

// Keeps texW × texH × 3 within MemAlloc's unsigned size.
constexpr unsigned MAX_VIDEO_SIDE = 16384;

struct EndReachedHandler {
    void (*callback)(void *) = nullptr;
    void *data = nullptr;
};

// Written on the main thread before the handler is attached; read on libVLC's
// event thread, which takes the event manager's lock that attaching took.
EndReachedHandler endReachedHandler;

} // namespace

//----------------------------------------------------------------------------
// Pure helpers
//----------------------------------------------------------------------------

std::string percentEncodePath(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string videoLocation(const char *protocol, const char *path)
{
    return std::string(protocol) + "://" + percentEncodePath(path);
}

//----------------------------------------------------------------------------
// libVLC callbacks (video output and event threads)
//----------------------------------------------------------------------------

unsigned setup_vlc_format(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                          unsigned *lines)
{
    Video *video = static_cast<Video *>(*opaque);
    std::lock_guard<std::mutex> hold(video->mutex);
    if (video->buffer == nullptr) {
        if (*width == 0 || *height == 0 || *width > MAX_VIDEO_SIDE || *height > MAX_VIDEO_SIDE) return 0;
        void *buffer = MemAlloc(*width * *height * 3);
        if (buffer == nullptr) return 0;
        // MemAlloc clears the memory: until the first frame the texture is black.
        video->buffer = static_cast<unsigned char *>(buffer);
        video->texW = *width;
        video->texH = *height;
        video->needUpdate = false;
    }
    // A later format (libVLC reopens its output when the stream changes) is
    // scaled into the frame size fixed the first time, which the buffer and
    // the texture were made for.
    std::memcpy(chroma, "RV24", 4);
    *width = video->texW;
    *height = video->texH;
    pitches[0] = video->texW * 3;
    lines[0] = video->texH;
    return 1;
}

void *begin_vlc_rendering(void *data, void **planes)
{
    Video *video = static_cast<Video *>(data);
    video->mutex.lock();
    planes[0] = video->buffer;
    return nullptr;
}

void end_vlc_rendering(void *data, void *, void *const *)
{
    Video *video = static_cast<Video *>(data);
    video->needUpdate = true;
    video->frameDelivered = true;
    video->mutex.unlock();
}

void videoEndCallback(void *data)
{
    const Video *video = static_cast<const Video *>(data);
    if (video == nullptr || (video->frameDelivered && !video->endedByClock)) debugWriteln("Video ended");
    videoFinished = true;
}

void videoErrorCallback(const libvlc_event_t *, void *data)
{
    static_cast<Video *>(data)->failed = true;
}

void endReachedCallback(const libvlc_event_t *, void *data)
{
    const EndReachedHandler *handler = static_cast<const EndReachedHandler *>(data);
    if (handler->callback) handler->callback(handler->data);
}

void libvlc_media_player_set_media_player_end_reached_callback(libvlc_media_player_t *player,
                                                               void (*callback)(void *), void *data)
{
    endReachedHandler = EndReachedHandler{callback, data};
    libvlc_event_manager_t *events = libvlc_media_player_event_manager(player);
    libvlc_event_attach(events, libvlc_MediaPlayerEndReached, endReachedCallback, &endReachedHandler);
}

//----------------------------------------------------------------------------
// Records
//----------------------------------------------------------------------------

Video *add_new_video(libvlc_instance_t *instance, const char *source, const char *protocol)
{
    Video *video = new (std::nothrow) Video;
    if (video == nullptr) {
        debugWriteln("Failed to allocate memory for video.");
        return nullptr;
    }

    libvlc_media_t *media = nullptr;
    try {
        std::string location = videoLocation(protocol, source);
        media = libvlc_media_new_location(instance, location.c_str());
    } catch (const std::bad_alloc &) {
        debugWriteln("Failed to allocate memory for location.");
        delete video;
        return nullptr;
    }
    if (media == nullptr) {
        debugWriteln("Failed to create media.");
        delete video;
        return nullptr;
    }

    video->player = libvlc_media_player_new_from_media(media);
    libvlc_media_release(media);
    if (video->player == nullptr) {
        debugWriteln("Failed to create media player.");
        delete video;
        return nullptr;
    }

    libvlc_video_set_callbacks(video->player, begin_vlc_rendering, end_vlc_rendering, nullptr, video);
    libvlc_video_set_format_callbacks(video->player, setup_vlc_format, nullptr);
    libvlc_media_player_set_media_player_end_reached_callback(video->player, videoEndCallback, video);
    libvlc_event_attach(libvlc_media_player_event_manager(video->player), libvlc_MediaPlayerEncounteredError,
                        videoErrorCallback, video);
    return video;
}

void cleanup_video(Video *video)
{
    if (video == nullptr) return;
    // Once stop has returned, libVLC's output is closed: no callback touches
    // the record again, so the buffer can go.
    if (video->player) {
        libvlc_media_player_stop(video->player);
        libvlc_media_player_release(video->player);
        video->player = nullptr;
    }
    releaseTexture(video->texture);
    if (video->buffer) MemFree(video->buffer);
    video->buffer = nullptr;
    delete video;
}

//----------------------------------------------------------------------------
// Playback loop
//----------------------------------------------------------------------------

namespace {

// Sets up the texture once libVLC has fixed the format (black until then),
// afterwards uploads the latest frame and draws it letterboxed.
void videoFrame(Video &video)
{
    if (video.texture.id == 0) {
        {
            std::lock_guard<std::mutex> hold(video.mutex);
            if (video.buffer == nullptr) return;
            int w = static_cast<int>(video.texW);
            int h = static_cast<int>(video.texH);
            unsigned id = rlLoadTexture(video.buffer, w, h, PIXELFORMAT_UNCOMPRESSED_R8G8B8, 1);
            if (id == 0) return;
            video.texture = trackTexture(Texture{id, w, h, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8});
            video.needUpdate = false;
        }
        video.scale = videoFitScale(static_cast<float>(video.texW), static_cast<float>(video.texH),
                                    static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
        debugWriteln("Video texture initialized");
        return;
    }

    if (video.needUpdate) {
        std::lock_guard<std::mutex> hold(video.mutex);
        UpdateTexture(video.texture, video.buffer);
        video.needUpdate = false;
    }
    Vector2 position = videoPosition(static_cast<float>(video.texW), static_cast<float>(video.texH), video.scale,
                                     static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
    SetTextureFilter(video.texture, TEXTURE_FILTER_BILINEAR);
    DrawTextureEx(video.texture, position, 0.0f, video.scale, Color{255, 255, 255, 255});
}

// Under the fixed clock no frame ends until libVLC knows the video's length
// (or has shown a frame, failed or ended without one): the frames counted
// from the start are then the same however long libVLC took to open the
// file. A video whose length libVLC never tells ends when libVLC says.
void awaitVideoLength(Video &video)
{
    constexpr int MOST_MS = 10000;
    for (int waited = 0; waited < MOST_MS; waited++) {
        const libvlc_state_t state = libvlc_media_player_get_state(video.player);
        if (libvlc_media_player_get_length(video.player) > 0 || video.frameDelivered || video.failed ||
            state == libvlc_Ended || state == libvlc_Error || state == libvlc_Stopped)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

void playVideoInternal(const char *path)
{
    const char *const args[] = {"--verbose=1", "--no-xlib", "--drop-late-frames", "--live-caching=0", "--no-lua"};
    libvlc_instance_t *instance = libvlc_new(5, args);
    if (instance == nullptr) {
        debugWriteln("Something went wrong with libvlc init. Turn on DEBUG in conf/build_type.conf at BUILD_TYPE "
                     "field to get more logs.");
        videoFinished = true;
        return;
    }
    Video *video = add_new_video(instance, path, "file");
    if (video == nullptr) {
        libvlc_release(instance);
        return;
    }

    std::vector<Video *> videos;
    try {
        videos.push_back(video);
    } catch (...) {
        cleanup_video(video);
        libvlc_release(instance);
        throw;
    }
    video->endedByClock = fixedClock();
    libvlc_media_player_play(video->player);
    debugWriteln("Video started playing");
    if (fixedClock()) awaitVideoLength(*video);

    const long long startFrame = clockFrames();
    // The state is read first: libVLC reports the error before it moves the
    // player on to Ended, so an Ended player that failed is seen failed. An
    // end without a single frame is no normal end either: libVLC found no
    // video in the file, or its output refused the frame size or format.
    const auto step = [&]() {
        const libvlc_state_t state = libvlc_media_player_get_state(video->player);
        const bool ended = state == libvlc_Ended || videoFinished;
        // Under the fixed clock a video lasts its length in frames, however
        // fast or slowly libVLC decodes it, so a run takes the same frames.
        const libvlc_time_t length = fixedClock() ? libvlc_media_player_get_length(video->player) : 0;
        if (length > 0 && state != libvlc_Error && !video->failed) {
            if ((clockFrames() - startFrame) * 1000 < static_cast<long long>(length) * 60) return VideoStep::Playing;
            debugWriteln("Video ended");
            return VideoStep::Ended;
        }
        if (state == libvlc_Error || video->failed || (ended && !video->frameDelivered)) return VideoStep::Failed;
        return state == libvlc_Ended ? VideoStep::Ended : VideoStep::Playing;
    };
    const bool windowClosing = runVideoFrames(path, step, [&]() {
        for (Video *each : videos) videoFrame(*each);
    });

    for (Video *each : videos) cleanup_video(each);
    videos.clear();
    videoFinished = true;
    libvlc_release(instance);

    // raylib reports a close request for one frame only; keep it for the menu
    // or game loop.
    if (windowClosing) keepCloseRequest();
}

void playVideo(const std::string &fileName)
{
    // A video finished earlier does not end this one.
    videoFinished = false;
    std::string path = std::filesystem::current_path().string() + "/" + fileName;
    playVideoInternal(path.c_str());
}

std::string videoLibraryVersion()
{
    const char *vlc = libvlc_get_version();
    return std::string("libVLC ") + (vlc ? vlc : "?");
}

void markNoVideoPlaying() { videoFinished = true; }
