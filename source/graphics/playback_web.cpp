// graphics.playback (browser): full-screen video through the page's <video>
// element.
//
// The file is read from the game's files, handed to a <video> element as a
// blob and played by the browser (its sound included). Each frame the
// element's current picture is copied into a GPU texture (texImage2D from the
// element) and drawn letterboxed on black, in the same loop and with the same
// log lines as the desktop player. WebGL 1 cannot repeat a texture whose
// sides are not powers of two, so the texture clamps at its edges (raylib
// makes it so there). Packaging for the web turns videos into VP9 WebM under
// their own names, so scripts name them as before.
#include "graphics/playvideo.h"

#include "graphics/videoloop.h"
#include "resources/resources.h"
#include "system/abstraction.h"
#include "system/input.h"
#include "variables/variables.h"

#include <raylib.h>
#include <rlgl.h>

#include <emscripten.h>

#include <filesystem>

namespace {

enum WebVideoState { VIDEO_PLAYING = 0, VIDEO_ENDED = 1, VIDEO_FAILED = 2 };

} // namespace

// Starts the element on the file; 0 when the file cannot be read.
EM_JS(int, webVideoOpen, (const char *path), {
    var data;
    try {
        data = FS.readFile(UTF8ToString(path));
    } catch (e) {
        return 0;
    }
    var element = document.createElement('video');
    var video = {element: element, ended: false, failed: false, url: null};
    video.url = URL.createObjectURL(new Blob([data], {type: 'video/webm'}));
    element.playsInline = true;
    element.addEventListener('ended', function() { video.ended = true; });
    element.addEventListener('error', function() { video.failed = true; });
    element.src = video.url;
    Module.emakiVideo = video;
    var started = element.play();
    if (started && started.catch) {
        started.catch(function(error) {
            // A page the player has not touched yet may not play sound: the
            // picture still plays, without it.
            if (error && error.name === 'NotAllowedError') {
                element.muted = true;
                element.play().catch(function() { video.failed = true; });
            } else {
                video.failed = true;
            }
        });
    }
    return 1;
});

EM_JS(int, webVideoState, (), {
    var video = Module.emakiVideo;
    if (!video || video.failed) return 2;
    return video.ended ? 1 : 0;
});

// The picture's size once the first frame is there (0 before).
EM_JS(int, webVideoWidth, (), {
    var element = Module.emakiVideo.element;
    return element.readyState >= 2 ? element.videoWidth : 0;
});
EM_JS(int, webVideoHeight, (), {
    var element = Module.emakiVideo.element;
    return element.readyState >= 2 ? element.videoHeight : 0;
});

// Copies the element's current picture into the texture.
EM_JS(void, webVideoUpload, (unsigned texture), {
    var element = Module.emakiVideo.element;
    if (element.readyState < 2) return;
    GLctx.bindTexture(GLctx.TEXTURE_2D, GL.textures[texture]);
    GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGB, GLctx.RGB, GLctx.UNSIGNED_BYTE, element);
    GLctx.bindTexture(GLctx.TEXTURE_2D, null);
});

EM_JS(void, webVideoClose, (), {
    var video = Module.emakiVideo;
    if (!video) return;
    video.element.pause();
    video.element.removeAttribute('src');
    video.element.load();
    URL.revokeObjectURL(video.url);
    Module.emakiVideo = null;
});

namespace {

// Sets the texture up once the picture's size is known (black until then),
// afterwards copies the current picture and draws it letterboxed.
void videoFrame(Texture &texture, float &fit, bool &delivered)
{
    const float screenW = static_cast<float>(GetScreenWidth());
    const float screenH = static_cast<float>(GetScreenHeight());
    if (texture.id == 0) {
        const int w = webVideoWidth();
        const int h = webVideoHeight();
        if (w <= 0 || h <= 0) return;
        unsigned id = rlLoadTexture(nullptr, w, h, PIXELFORMAT_UNCOMPRESSED_R8G8B8, 1);
        if (id == 0) return;
        texture = trackTexture(Texture{id, w, h, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8});
        fit = videoFitScale(static_cast<float>(w), static_cast<float>(h), screenW, screenH);
        delivered = true;
        debugWriteln("Video texture initialized");
        return;
    }
    webVideoUpload(texture.id);
    const Vector2 position = videoPosition(static_cast<float>(texture.width), static_cast<float>(texture.height), fit,
                                           screenW, screenH);
    SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
    DrawTextureEx(texture, position, 0.0f, fit, Color{255, 255, 255, 255});
}

} // namespace

void playVideo(const std::string &fileName)
{
    // A video finished earlier does not end this one.
    videoFinished = false;
    const std::string path = std::filesystem::current_path().string() + "/" + fileName;
    if (!webVideoOpen(path.c_str())) {
        debugWriteln("Video started playing");
        debugWriteln("Video could not be played: ", path);
        videoFinished = true;
        return;
    }
    debugWriteln("Video started playing");

    Texture texture{};
    float fit = 1.0f;
    bool delivered = false;
    const bool windowClosing = runVideoFrames(
        path,
        [&]() {
            const int state = webVideoState();
            if (state == VIDEO_FAILED || (state == VIDEO_ENDED && !delivered)) return VideoStep::Failed;
            if (state != VIDEO_ENDED) return VideoStep::Playing;
            debugWriteln("Video ended");
            return VideoStep::Ended;
        },
        [&]() { videoFrame(texture, fit, delivered); });

    webVideoClose();
    releaseTexture(texture);
    videoFinished = true;
    if (windowClosing && currentGameState != GAME_STATE_MENU) keepCloseRequest();
}

std::string videoLibraryVersion()
{
    return "the browser's <video> element";
}

void markNoVideoPlaying() { videoFinished = true; }
