// The video player against the libVLC and raylib stand-ins: letterboxing,
// the location text, the playback loop's frames, its four ways out, start-up
// failures and the clean-up order.
#include "graphics/playback.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"
#include "support/fake_libvlc.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

// Drives playVideoInternal through the fake libVLC and raylib. Each test sets
// fakevlc::state().onPoll, which runs on every poll with the poll number and changes the player
// state, opens the output, delivers frames, fires events or presses keys. The test then checks the
// logged lines, the recorded calls and the release counts. SetUp and TearDown reset the fake
// libVLC around the base fixture. Tests with several rows also reset both fakes and videoFinished
// for each row, since these persist from one play to the next. The pure letterbox and location
// helpers are tested directly, and the playVideo script function last.
constexpr const char *CLIP = "/srv/game/clip.y4m";

class VideoTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        fakevlc::reset();
    }
    void TearDown() override
    {
        fakevlc::reset();
        EngineTest::TearDown();
    }

    // Plays through the stand-ins; returns the log lines.
    std::vector<std::string> play(const char *path = CLIP)
    {
        // Captures stdout around one playback and splits it into log lines, so the messages can be
        // compared in order.
        return logLines(captureStdout([&] { playVideoInternal(path); }));
    }

    // The recorded calls with one of these names, in order.
    static std::vector<std::string> callOrder(const std::set<std::string> &names)
    {
        std::vector<std::string> out;
        // Keeps the recorded order but drops calls not named in the set, so the relative order of
        // stop, release and unload can be checked without the unrelated calls in between.
        for (const fake::Call &c : fake::state().calls)
            if (names.count(c.fn)) out.push_back(c.fn);
        return out;
    }

    // Everything libVLC and raylib handed out is back, each exactly once.
    static void expectAllReleased()
    {
        const fakevlc::State &v = fakevlc::state();
        EXPECT_EQ(v.liveInstances, 0);
        EXPECT_EQ(v.liveMedia, 0);
        EXPECT_EQ(v.livePlayers, 0);
        EXPECT_TRUE(fake::state().liveTextures.empty());
        // Both the engine's own texture count and the fake's set of live textures must be back to
        // zero, and the fake's badReleases count must stay at zero.
        EXPECT_EQ(liveTextureCount, 0);
        EXPECT_EQ(fake::state().badReleases, 0);
    }

    // Opens libVLC's output at w × h and writes one frame into the buffer.
    static void openAndDeliver(unsigned w, unsigned h, unsigned char value)
    {
        unsigned pitch = 0, lines = 0;
        // openOutput returns 1 when the format callback accepts w × h, and fills in pitch and
        // lines. On refusal, the ASSERT returns from this helper only; the test goes on and its
        // later checks fail.
        ASSERT_EQ(fakevlc::openOutput(w, h, nullptr, &pitch, &lines), 1u);
        fakevlc::deliverFrame(value, pitch, lines);
    }
};

//----------------------------------------------------------------------------
// Pure helpers
//----------------------------------------------------------------------------

TEST(VideoLetterbox, FitsInsideTheWindowAndCentres)
{
    struct Row {
        float texW, texH, screenW, screenH, scale, x, y;
    };
    // 1920×1080 in 1280×1024 is limited by width: the scale is 1280/1920, about 0.667, the drawn
    // height is 720, and y = (1024 − 720) / 2 = 152. 640×480 in 1920×1080 is limited by height:
    // the scale is 1080/480 = 2.25, the drawn width is 1440, and x = (1920 − 1440) / 2 = 240.
    const Row rows[] = {
        {1920, 1080, 1280, 1024, 1280.0f / 1920.0f, 0, 152}, // window narrower: bars above and below
        {640, 480, 1920, 1080, 2.25f, 240, 0},                // window wider: bars left and right
        {1280, 720, 1920, 1080, 1.5f, 0, 0},                  // equal aspects fill the window
        {64, 48, 320, 240, 5.0f, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.texW << "x" << r.texH << " in " << r.screenW << "x" << r.screenH);
        float s = videoFitScale(r.texW, r.texH, r.screenW, r.screenH);
        EXPECT_FLOAT_EQ(s, r.scale);
        Vector2 p = videoPosition(r.texW, r.texH, s, r.screenW, r.screenH);
        EXPECT_NEAR(p.x, r.x, 1e-3);
        EXPECT_NEAR(p.y, r.y, 1e-3);
    }
}

TEST(VideoLocation, EncodesEverythingButUnreservedCharactersAndSlashes)
{
    struct Row {
        const char *path, *location;
    };
    // Only letters, digits, '-', '.', '_', '~' and '/' pass unchanged, and doubled slashes are
    // kept. Every other byte becomes its own uppercase %XX, so each byte of a multi-byte UTF-8
    // character is escaped separately and a backslash becomes %5C.
    const Row rows[] = {
        {"/srv/game/a/b.mp4", "file:///srv/game/a/b.mp4"},
        {"/srv/game//x.mp4", "file:///srv/game//x.mp4"},
        {"/g/AZaz09-._~.y4m", "file:///g/AZaz09-._~.y4m"},
        {"/g/my clip #1?50%.mp4", "file:///g/my%20clip%20%231%3F50%25.mp4"},
        {"/g/\xC3\xA9t\xC3\xA9+:;=&'@,().ogv", "file:///g/%C3%A9t%C3%A9%2B%3A%3B%3D%26%27%40%2C%28%29.ogv"},
        {"/g/a\\b", "file:///g/a%5Cb"},
    };
    for (const Row &r : rows) EXPECT_EQ(videoLocation("file", r.path), r.location);
}

//----------------------------------------------------------------------------
// The playback loop
//----------------------------------------------------------------------------

TEST_F(VideoTest, ShowsBlackUntilTheFormatIsFixedThenDrawsEachFrameLetterboxed)
{
    fake::state().screenWidth = 1280;
    fake::state().screenHeight = 1024;
    fakevlc::State &v = fakevlc::state();
    std::string chroma;
    unsigned reopenedW = 0, reopenedH = 0;
    // Poll 1 plays with no format, so a black frame is drawn. Poll 2 opens a 1920×1080 RV24 output
    // and delivers a frame of 200s, which only sets up the texture. Poll 3 delivers 100s, which
    // are uploaded and drawn. Poll 4 draws again without an upload. Poll 5 ends the loop before it
    // draws.
    v.onPoll = [&](int poll) {
        switch (poll) {
        case 1: v.playerState = libvlc_Playing; break; // no format yet: a black frame
        case 2: {
            unsigned w = 1920, h = 1080, pitch = 0, lines = 0;
            ASSERT_EQ(fakevlc::openOutput(w, h, &chroma, &pitch, &lines), 1u);
            EXPECT_EQ(pitch, 1920u * 3);
            EXPECT_EQ(lines, 1080u);
            fakevlc::deliverFrame(200, pitch, lines); // set up with this frame, drawn from the next pass
            break;
        }
        case 3: fakevlc::deliverFrame(100, 1920 * 3, 1080); break;
        case 4: EXPECT_EQ(liveTextureCount, 1); break; // no new frame: drawn again without an upload
        case 5:
            // libVLC reopening its output keeps the size the buffer was made for.
            reopenedW = 100, reopenedH = 100;
            // openOutput takes w and h by reference. The callback writes 1920×1080 back over the
            // 100×100, because the buffer was sized for that, as the checks below confirm.
            fakevlc::openOutput(reopenedW, reopenedH);
            fakevlc::fireEvent(libvlc_MediaPlayerEndReached);
            break;
        }
    };

    std::vector<std::string> lines = play();

    EXPECT_EQ(lines, (std::vector<std::string>{"Video started playing", "Video texture initialized", "Video ended"}));
    EXPECT_EQ(v.newArgs, (std::vector<std::string>{"--verbose=1", "--no-xlib", "--drop-late-frames",
                                                   "--live-caching=0", "--no-lua"}));
    EXPECT_EQ(v.location, "file:///srv/game/clip.y4m");
    EXPECT_EQ(v.display, nullptr);
    // RV24 is three bytes a pixel, matching the 1920 * 3 pitch and the R8G8B8 texture.
    EXPECT_EQ(chroma, "RV24");
    EXPECT_EQ(reopenedW, 1920u);
    EXPECT_EQ(reopenedH, 1080u);

    // Four passes drawn, each on black with the music fed.
    EXPECT_EQ(fake::countCalls("EndDrawing"), 4);
    for (const fake::Call &c : fake::callsNamed("ClearBackground"))
        EXPECT_EQ(c.args, (std::vector<double>{0, 0, 0, 255}));
    // Four EndDrawing calls but only two DrawTextureEx calls: passes 1 and 2 clear to black and
    // feed the music without drawing a video frame.
    EXPECT_EQ(fake::countCalls("ClearBackground"), 4);
    EXPECT_EQ(fake::countCalls("UpdateMusicStream"), 4);

    auto created = fake::callsNamed("rlLoadTexture");
    ASSERT_EQ(created.size(), 1u);
    // The first recorded argument is not pinned to a value here. It is matched against each
    // DrawTextureEx's first argument below, which ties every draw to this one texture.
    EXPECT_EQ(created[0].args, (std::vector<double>{created[0].args[0], 1920, 1080, PIXELFORMAT_UNCOMPRESSED_R8G8B8}));
    EXPECT_EQ(fake::countCalls("UpdateTexture"), 1);
    const std::vector<unsigned char> &upload = fake::state().lastUpload;
    EXPECT_EQ(upload.size(), 1920u * 1080 * 3);
    // Every uploaded byte is 100, so the 200s frame from poll 2 never reached UpdateTexture: the
    // 100s frame from poll 3 replaced it first.
    EXPECT_EQ(std::count(upload.begin(), upload.end(), 100), std::ptrdiff_t(upload.size()));
    auto drawn = fake::callsNamed("DrawTextureEx");
    ASSERT_EQ(drawn.size(), 2u); // passes 3 and 4
    for (const fake::Call &c : drawn) {
        EXPECT_EQ(c.args[0], created[0].args[0]);
        EXPECT_NEAR(c.args[1], 0, 1e-3);
        EXPECT_NEAR(c.args[2], 152, 1e-3);
        EXPECT_EQ(c.args[3], 0);
        // The same scale and y = 152 as the first letterbox row, with rotation 0 and a white tint.
        EXPECT_FLOAT_EQ(float(c.args[4]), 1280.0f / 1920.0f);
        EXPECT_EQ(std::vector<double>(c.args.begin() + 5, c.args.end()), (std::vector<double>{255, 255, 255, 255}));
    }
    for (const fake::Call &c : fake::callsNamed("SetTextureFilter")) EXPECT_EQ(c.args[1], TEXTURE_FILTER_BILINEAR);

    // The player stops before its texture and buffer go; the instance last.
    EXPECT_EQ(callOrder({"libvlc_media_player_stop", "libvlc_media_player_release", "UnloadTexture", "libvlc_release"}),
              (std::vector<std::string>{"libvlc_media_player_stop", "libvlc_media_player_release", "UnloadTexture",
                                        "libvlc_release"}));
    expectAllReleased();
    // The end event sets videoFinished, but ending a video is not a close request.
    EXPECT_TRUE(videoFinished);
    EXPECT_FALSE(closeRequested);
}

TEST_F(VideoTest, EndsOnTheEndedStateOrOnAnErrorNamingTheFile)
{
    struct Row {
        const char *name;
        std::function<void()> atFirstPoll, atSecondPoll;
        std::vector<std::string> lines;
    };
    fakevlc::State &v = fakevlc::state();
    const std::string failed = std::string("Video could not be played: ") + CLIP;
    auto frame = [&] { openAndDeliver(64, 48, 7); };
    auto nothing = [] {};
    auto ended = [&] { v.playerState = libvlc_Ended; };
    auto endEvent = [&] { fakevlc::fireEvent(libvlc_MediaPlayerEndReached); };
    const std::string started = "Video started playing", initialized = "Video texture initialized";
    // Poll 1 always puts the player in Opening before the row's first step, and poll 2 runs its
    // second step. An end after at least one frame logs a normal ending: "Video reached end." for
    // the Ended state, "Video ended" for the event. An error, or an end with no frame shown, logs
    // the failure line naming CLIP.
    const Row rows[] = {
        {"ended", frame, ended, {started, initialized, "Video reached end."}},
        {"end event", frame, endEvent, {started, initialized, "Video ended"}},
        {"error state", nothing, [&] { v.playerState = libvlc_Error; }, {started, failed}},
        // libVLC 3 reports the error, then moves the player on to Ended.
        {"error event, then ended",
         nothing,
         [&] {
             fakevlc::fireEvent(libvlc_MediaPlayerEncounteredError);
             v.playerState = libvlc_Ended;
         },
         {started, failed}},
        // Nothing to show: no video in the file, or an output that refused
        // the frame size or format. An end is then no normal one.
        {"ended without a frame", nothing, ended, {started, failed}},
        {"end event without a frame", nothing, endEvent, {started, failed}},
        {"size refused, then ended",
         [&] {
             unsigned w = 0, h = 0;
             // A 0×0 size is refused with 0, so no texture is set up and "Video texture
             // initialized" is never logged.
             EXPECT_EQ(fakevlc::openOutput(w, h), 0u);
         },
         ended, {started, failed}},
        {"format accepted, no frame, then ended",
         [&] {
             unsigned w = 64, h = 48;
             // 64×48 is accepted, so the texture line is logged, but no frame ever arrives, so the
             // end still counts as a failure.
             EXPECT_EQ(fakevlc::openOutput(w, h), 1u);
         },
         ended, {started, initialized, failed}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each play leaves calls, fake state and videoFinished set, so every row starts from fresh
        // state.
        fake::reset();
        fakevlc::reset();
        videoFinished = false;
        v.onPoll = [&](int poll) {
            if (poll == 1) {
                v.playerState = libvlc_Opening;
                r.atFirstPoll();
            }
            if (poll == 2) r.atSecondPoll();
        };
        EXPECT_EQ(play(), r.lines);
        // Only poll 1's pass is drawn: the change made at poll 2 ends the loop before a second
        // EndDrawing.
        EXPECT_EQ(fake::countCalls("EndDrawing"), 1);
        EXPECT_TRUE(videoFinished);
        expectAllReleased();
    }
}

TEST_F(VideoTest, EnterOrALeftClickSkipsAtOnceEvenBeforeTheFirstFrame)
{
    struct Row {
        bool click;
        int skipPoll; // 1: before any frame; 3: while frames are drawn
    };
    fakevlc::State &v = fakevlc::state();
    for (const Row &r : {Row{false, 1}, Row{true, 1}, Row{false, 3}, Row{true, 3}}) {
        SCOPED_TRACE(testing::Message() << (r.click ? "click" : "Enter") << " at poll " << r.skipPoll);
        fake::reset();
        fakevlc::reset();
        videoFinished = false;
        v.onPoll = [&](int poll) {
            v.playerState = libvlc_Playing;
            if (poll == 2) openAndDeliver(64, 48, 7);
            if (poll == r.skipPoll) {
                // Mouse button 0, or key 257 (raylib's KEY_ENTER), is reported as pressed on this
                // poll.
                if (r.click) fake::state().mousePressed = {0};
                else fake::state().keysPressed = {257};
            }
        };
        std::vector<std::string> lines = play();
        EXPECT_EQ(lines.front(), "Video started playing");
        EXPECT_EQ(lines.back(), r.skipPoll == 1 ? "Video started playing" : "Video texture initialized");
        // The skipping pass is still drawn to its end, so the EndDrawing count equals the skip
        // poll.
        EXPECT_EQ(fake::countCalls("EndDrawing"), r.skipPoll);
        EXPECT_TRUE(videoFinished);
        expectAllReleased();
        // The skipped frame is finished before its texture is released.
        if (r.skipPoll == 3) {
            std::vector<std::string> order =
                callOrder({"DrawTextureEx", "EndDrawing", "libvlc_media_player_stop", "UnloadTexture"});
            ASSERT_GE(order.size(), 4u);
            // Only the last four matching calls are compared, since earlier passes also drew and
            // ended frames.
            EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()),
                      (std::vector<std::string>{"DrawTextureEx", "EndDrawing", "libvlc_media_player_stop",
                                                "UnloadTexture"}));
        }
    }
}

TEST_F(VideoTest, ACloseRequestEndsTheVideoAndIsKeptForTheMenuOrGameLoop)
{
    fakevlc::State &v = fakevlc::state();
    for (int gameState : {GAME_STATE_GAME, GAME_STATE_MENU}) {
        SCOPED_TRACE(gameState);
        fake::reset();
        fakevlc::reset();
        videoFinished = false;
        closeRequested = false;
        // The loop runs once in the game state and once in the menu state, and closeRequested must
        // survive in both.
        currentGameState = gameState;
        v.onPoll = [&](int poll) {
            v.playerState = libvlc_Playing;
            // shouldClose set during poll 2 is only seen at the top of pass 3. So exactly two
            // passes are drawn, and no end line is logged.
            if (poll == 2) fake::state().shouldClose = true; // seen at the top of the next pass
        };
        EXPECT_EQ(play(), std::vector<std::string>{"Video started playing"});
        EXPECT_EQ(fake::countCalls("EndDrawing"), 2);
        EXPECT_TRUE(videoFinished);
        EXPECT_TRUE(closeRequested);
        expectAllReleased();
    }
}

TEST_F(VideoTest, AFailedStartLogsReleasesWhatWasMadeAndPlaysNothing)
{
    struct Row {
        // A pointer to one of the fake's bool failure flags; each row sets a different one through
        // it.
        bool fakevlc::State::*failure;
        std::string line;
        bool finished;
    };
    // Only a failed libvlc_new marks the video finished; a failed media or player leaves
    // videoFinished false.
    const Row rows[] = {
        {&fakevlc::State::failNew,
         "Something went wrong with libvlc init. Turn on DEBUG in conf/build_type.conf at BUILD_TYPE field to get "
         "more logs.",
         true},
        {&fakevlc::State::failMedia, "Failed to create media.", false},
        {&fakevlc::State::failPlayer, "Failed to create media player.", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        fake::reset();
        fakevlc::reset();
        videoFinished = false;
        fakevlc::state().*r.failure = true;
        EXPECT_EQ(play(), std::vector<std::string>{r.line});
        // A failed start reaches neither play nor any drawing.
        EXPECT_EQ(fake::countCalls("libvlc_media_player_play"), 0);
        EXPECT_EQ(fake::countCalls("BeginDrawing"), 0);
        EXPECT_EQ(bool(videoFinished), r.finished);
        expectAllReleased();
    }
}

TEST_F(VideoTest, TheFormatCallbackRefusesSizesItCannotHold)
{
    // Calls the engine's format callback directly through add_new_video, without running the
    // playback loop.
    std::string out = captureStdout([] {
        libvlc_instance_t *instance = libvlc_new(0, nullptr);
        Video *video = add_new_video(instance, CLIP, "file");
        ASSERT_NE(video, nullptr);
        // A zero width, a zero height or a width of 20000 is refused with 0, and no buffer is
        // allocated.
        for (auto [w, h] : {std::pair{0u, 48u}, std::pair{64u, 0u}, std::pair{20000u, 16u}}) {
            EXPECT_EQ(fakevlc::openOutput(w, h), 0u) << w << "x" << h;
            EXPECT_EQ(video->buffer, nullptr);
        }
        // A frame size with an odd width: the whole frame fits in the buffer.
        openAndDeliver(65, 49, 3);
        // 65 × 49 × 3 = 9555 bytes, so index 9554 is the last byte of the frame and must hold the
        // delivered 3.
        EXPECT_EQ(video->texW, 65u);
        EXPECT_EQ(video->buffer[65 * 49 * 3 - 1], 3);
        EXPECT_TRUE(video->needUpdate);
        cleanup_video(video);
        // cleanup_video is also called with nullptr, and the whole block must log nothing.
        cleanup_video(nullptr);
        libvlc_release(instance);
    });
    EXPECT_TRUE(logLines(out).empty());
    expectAllReleased();
}

// libVLC's output thread writing frames while the loop uploads and draws them:
// the buffer is only touched under the mutex (ThreadSanitizer checks this).
TEST_F(VideoTest, FramesFromALiveOutputThreadAreUploadedUntilSkipped)
{
    fakevlc::State &v = fakevlc::state();
    // With liveOutput set, the fake delivers frames from its own thread while the loop runs.
    v.liveOutput = true;
    int torn = 0;
    v.onPoll = [&](int) {
        // Each frame is written whole under the mutex, so no upload mixes two.
        const std::vector<unsigned char> &upload = fake::state().lastUpload;
        // Each delivered frame is one byte value throughout, so an upload with mixed bytes counts
        // as torn.
        if (!upload.empty() && std::count(upload.begin(), upload.end(), upload[0]) != std::ptrdiff_t(upload.size()))
            torn++;
        v.playerState = libvlc_Playing;
        // The 2 ms pause lets the output thread deliver frames between passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // After five uploads, Enter is pressed, which ends the playback.
        if (fake::countCalls("UpdateTexture") >= 5) fake::state().keysPressed = {257};
    };
    std::vector<std::string> lines = play();
    EXPECT_EQ(lines, (std::vector<std::string>{"Video started playing", "Video texture initialized"}));
    EXPECT_EQ(torn, 0);
    // 64 × 48 × 3 is the frame size the live output thread delivers.
    EXPECT_EQ(fake::state().lastUpload.size(), 64u * 48 * 3);
    EXPECT_GE(v.liveFrames, 5);
    EXPECT_EQ(fake::countCalls("rlLoadTexture"), 1);
    expectAllReleased();
}

//----------------------------------------------------------------------------
// The script function
//----------------------------------------------------------------------------

TEST_F(VideoTest, ScriptFunctionPlaysFromTheWorkingDirectoryAndLogsEngineErrors)
{
    // A call with no argument raises a Lua argument error before any libVLC instance is made.
    EXPECT_NE(run("playVideo()").find("bad argument #1 to 'playVideo'"), std::string::npos);
    EXPECT_EQ(fake::countCalls("libvlc_new"), 0);

    // videoFinished left set by an earlier video is cleared first.
    fakevlc::State &v = fakevlc::state();
    v.onPoll = [&](int poll) { v.playerState = poll == 1 ? libvlc_Playing : libvlc_Ended; };
    // videoFinished is set before the call so the test sees whether playVideo clears it first.
    videoFinished = true;
    std::string err;
    runCapture("playVideo('movies/intro 1.y4m')", &err);
    EXPECT_EQ(err, "");
    // The relative path is joined to the percent-encoded working directory, and its space becomes
    // %20.
    EXPECT_EQ(v.location, "file://" + percentEncodePath(std::filesystem::current_path().string()) +
                              "/movies/intro%201.y4m");
    EXPECT_EQ(fake::countCalls("EndDrawing"), 1);
    expectAllReleased();

    // A working directory that no longer exists: the error is logged and the
    // script goes on.
    std::filesystem::path saved = std::filesystem::current_path();
    char dir[] = "/tmp/emaki-video-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The process moves into the new directory, which is then removed, so reading the working
    // directory fails during playVideo.
    ASSERT_EQ(chdir(dir), 0);
    ASSERT_EQ(rmdir(dir), 0);
    std::string out = runCapture("playVideo('clip.y4m'); error('went on')", &err);
    // The working directory is restored before the checks, so a failing check does not leave the
    // process in the removed directory.
    std::filesystem::current_path(saved);
    EXPECT_NE(err.find("went on"), std::string::npos) << err;
    std::vector<std::string> lines = logLines(out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("current path"), std::string::npos) << lines[0];
    // The count is still 1, from the earlier successful play, since the fakes were not reset: the
    // failing call made no instance.
    EXPECT_EQ(fake::countCalls("libvlc_new"), 1);
}

} // namespace
