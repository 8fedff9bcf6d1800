// The image cache with a decoder of its own: a "decoded" file is one row of
// pixels, one byte per byte of the file; a file starting with "bad" does not
// decode. The decoder can be held at a gate to catch a decode in flight.
// These tests also run under ThreadSanitizer (scripts/test).
#include <algorithm>
#include "support/engine_fixture.h"
#include "system/abstraction.h"
#include "resources/imagecache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> decodes{0}, releases{0};

// The gate: while closed, decodes wait at it.
std::mutex gateMutex;
std::condition_variable gateChanged;
bool gateOpen = true;
int atGate = 0;
std::vector<std::string> decodeOrder;

void setGate(bool open)
{
    std::lock_guard lock(gateMutex);
    gateOpen = open;
    gateChanged.notify_all();
}

void waitForDecodesAtGate(int count)
{
    std::unique_lock lock(gateMutex);
    gateChanged.wait(lock, [&] { return atGate >= count; });
}

Image testDecode(const char *path, const unsigned char *data, size_t size)
{
    {
        std::unique_lock lock(gateMutex);
        decodeOrder.push_back(path);
        atGate++;
        gateChanged.notify_all();
        gateChanged.wait(lock, [] { return gateOpen; });
        atGate--;
    }
    const std::string content(reinterpret_cast<const char *>(data), size);
    TraceLog(LOG_INFO, "IMAGE: test decoder read %i bytes of %s", static_cast<int>(content.size()), path);
    if (content.rfind("bad", 0) == 0) return Image{};
    Image image = {std::malloc(content.size()), static_cast<int>(content.size()), 1, 1, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
    std::memcpy(image.data, content.data(), content.size());
    decodes++;
    return image;
}

void testRelease(Image image)
{
    std::free(image.data);
    releases++;
}

size_t testBytes(const Image &image) { return static_cast<size_t>(image.width); }

const ImageCodec testCodec = {testDecode, testRelease, testBytes};

class ImageCache : public EngineTest {
protected:
    ::ImageCache cache;

    void SetUp() override
    {
        EngineTest::SetUp();
        routeRaylibLog();
        decodes = 0;
        releases = 0;
        decodeOrder.clear();
        setGate(true);
    }
    void TearDown() override
    {
        setGate(true);
        stopImageCache(cache);
        // Every image decoded was released by the cache or by a test.
        EXPECT_EQ(decodes.load(), releases.load());
        EngineTest::TearDown();
    }

    void start(unsigned workers = 2, size_t budget = IMAGE_CACHE_BUDGET, size_t names = IMAGE_PREDICTION_NAME_BUDGET)
    {
        startImageCache(cache, workers, budget, testCodec, names);
    }

    // Waits until the workers have nothing left they can do.
    void settle()
    {
        for (;;) {
            {
                std::lock_guard lock(cache.mutex);
                bool busy = false;
                for (const PredictedImage &e : cache.entries)
                    busy = busy || e.state == PredictionState::Decoding ||
                           (e.state == PredictionState::Queued && cache.held + e.bytes <= cache.budget &&
                            cache.held < cache.budget);
                if (!busy) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    PredictionState stateOf(const std::string &path)
    {
        std::lock_guard lock(cache.mutex);
        for (const PredictedImage &e : cache.entries)
            if (e.path == path) return e.state;
        ADD_FAILURE() << path << " is not in the cache";
        return PredictionState::Failed;
    }

    bool take(const std::string &path, std::string *content = nullptr, std::string *log = nullptr)
    {
        Image image = {};
        std::string lines;
        if (!takeImage(cache, path, fileStamp(path), image, lines)) return false;
        if (content) content->assign(static_cast<const char *>(image.data), static_cast<size_t>(image.width));
        if (log) *log = lines;
        testRelease(image);
        return true;
    }
};

TEST_F(ImageCache, HandsOverWhatAWorkerDecodedWithRaylibsLines)
{
    start();
    std::string a = file("a.png", "pixels of a");
    predictImages(cache, {a}, "game.lua");
    settle();
    std::string content, log;
    ASSERT_TRUE(take(a, &content, &log));
    EXPECT_EQ(content, "pixels of a");
    // Collected on the worker, not written there: the main thread writes it.
    EXPECT_EQ(log, "INFO: IMAGE: test decoder read 11 bytes of " + a + "\n");
    EXPECT_EQ(captureStdout([&] { writeRaylibLines(log + "WARNING: second\n"); }), log + "WARNING: second\n");
    // Taken once: a second load of the file goes the ordinary way.
    EXPECT_FALSE(take(a));
    EXPECT_EQ(cache.taken, 1);
    EXPECT_EQ(cache.held, 0u);
}

// The codec's prepare step (the engine's: pixels widened for the upload)
// runs on the worker, before the image is taken; the taker learns the format
// the file decoded to, and the budget counts the prepared image.
Image doubleWidth(Image image)
{
    Image wide = {std::malloc(static_cast<size_t>(image.width) * 2), image.width * 2, 1, 1,
                  PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    for (int i = 0; i < image.width; i++)
        static_cast<char *>(wide.data)[2 * i] = static_cast<char *>(wide.data)[2 * i + 1] =
            static_cast<const char *>(image.data)[i];
    std::free(image.data);
    return wide;
}

TEST_F(ImageCache, ThePrepareStepRunsOnTheWorkerAndTheFilesFormatIsHandedOver)
{
    const ImageCodec preparing = {testDecode, testRelease, testBytes, doubleWidth};
    startImageCache(cache, 1, IMAGE_CACHE_BUDGET, preparing);
    std::string a = file("a.png", "abc");
    predictImages(cache, {a}, "game.lua");
    settle();
    {
        std::lock_guard lock(cache.mutex);
        EXPECT_EQ(cache.held, 6u); // the prepared image's bytes
    }
    Image image = {};
    std::string lines;
    int fileFormat = -1;
    ASSERT_TRUE(takeImage(cache, a, fileStamp(a), image, lines, &fileFormat));
    EXPECT_EQ(std::string(static_cast<const char *>(image.data), 6), "aabbcc");
    EXPECT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    EXPECT_EQ(fileFormat, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE);
    testRelease(image);
}

TEST_F(ImageCache, RaylibLinesOnTheMainThreadAreWrittenAsRaylibWritesThem)
{
    EXPECT_EQ(captureStdout([] { TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to open file", "x.png"); }),
              "WARNING: FILEIO: [x.png] Failed to open file\n");
}

TEST_F(ImageCache, ALoadWaitsForTheDecodeInFlight)
{
    start(1);
    std::string a = file("a.png", "slow");
    setGate(false);
    predictImages(cache, {a}, "game.lua");
    waitForDecodesAtGate(1);
    // The gate opens only once the main thread is known to wait.
    std::thread opener([&] {
        for (;;) {
            {
                std::lock_guard lock(cache.mutex);
                if (cache.waited == 1) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        setGate(true);
    });
    std::string content;
    EXPECT_TRUE(take(a, &content));
    opener.join();
    EXPECT_EQ(content, "slow");
    EXPECT_EQ(cache.waited, 1);
}

TEST_F(ImageCache, AFileChangedOrRemovedAfterItsDecodeLoadsAsItIsNow)
{
    struct Row {
        const char *what;
        std::function<void(const std::string &)> change;
    };
    const Row rows[] = {
        {"rewritten with another size", [](const std::string &p) { std::ofstream(p) << "new and longer"; }},
        {"same size, newer time",
         [](const std::string &p) {
             struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             utimensat(AT_FDCWD, p.c_str(), times, 0);
         }},
        {"removed", [](const std::string &p) { std::remove(p.c_str()); }},
    };
    start();
    for (const Row &row : rows) {
        std::string path = file(std::string(row.what) + ".png", "old");
        predictImages(cache, {path}, "game.lua");
        settle();
        ASSERT_EQ(stateOf(path), PredictionState::Ready) << row.what;
        row.change(path);
        EXPECT_FALSE(take(path)) << row.what;
    }
    EXPECT_EQ(cache.stale, 3);
}

TEST_F(ImageCache, WhatFailsToDecodeOrIsNotThereTakesTheOrdinaryPath)
{
    start();
    std::string bad = file("bad.png", "bad data");
    std::string missing = dir() + "missing.png";
    std::string dirPath = dir();
    predictImages(cache, {bad, missing, dirPath}, "game.lua");
    settle();
    for (const std::string &path : {bad, missing, dirPath}) {
        EXPECT_EQ(stateOf(path), PredictionState::Failed) << path;
        EXPECT_FALSE(take(path)) << path;
    }
    // Never predicted: the same answer, without waiting.
    EXPECT_FALSE(take(dir() + "other.png"));
    EXPECT_EQ(cache.missed, 4);
    EXPECT_TRUE(cache.entries.empty());
}

TEST_F(ImageCache, DecodedImagesStayWithinTheBudgetInScriptOrder)
{
    // Five images of 10 bytes, room for two: the first two wait, the rest
    // are decoded as room is made.
    start(3, 25);
    std::vector<std::string> paths;
    for (char c = '1'; c <= '5'; c++) paths.push_back(file(std::string(1, c) + ".png", std::string(10, c)));
    predictImages(cache, paths, "game.lua");
    settle();
    EXPECT_LE(cache.held, 25u);
    EXPECT_EQ(stateOf(paths[0]), PredictionState::Ready);
    EXPECT_EQ(stateOf(paths[1]), PredictionState::Ready);
    EXPECT_EQ(stateOf(paths[4]), PredictionState::Queued);
    for (const std::string &path : paths) {
        std::string content;
        settle();
        EXPECT_LE(cache.held, 25u);
        ASSERT_TRUE(take(path, &content)) << path;
        EXPECT_EQ(content, std::string(10, path[path.size() - 5]));
    }
    // An image larger than the whole budget is never kept.
    std::string huge = file("huge.png", std::string(40, 'h'));
    predictImages(cache, {huge}, "game.lua");
    settle();
    EXPECT_EQ(stateOf(huge), PredictionState::Failed);
}

TEST_F(ImageCache, AReplacedScriptsUnusedImagesAreDroppedAndUrgentOnesGoFirst)
{
    start(1);
    std::string a = file("a.png", "a"), b = file("b.png", "b"), shared = file("shared.png", "s");
    std::string frame = file("frame.png", "f");
    setGate(false);
    predictImages(cache, {a, shared}, "menu.lua");
    predictImages(cache, {b, shared}, "game.lua");
    waitForDecodesAtGate(1); // a is being decoded
    predictImages(cache, {frame}, "animation", true);
    dropPredictions(cache, "menu.lua");
    setGate(true);
    settle();
    // a was dropped while in flight, shared still belongs to game.lua; the
    // frame went ahead of the queued ones.
    EXPECT_EQ(decodeOrder, (std::vector<std::string>{a, frame, shared, b}));
    EXPECT_FALSE(take(a));
    EXPECT_TRUE(take(shared));
    dropPredictions(cache, "game.lua");
    dropPredictions(cache, "animation");
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(cache.held, 0u);
}

TEST_F(ImageCache, ShutdownWaitsForDecodesInFlightAndReleasesEverything)
{
    start(2);
    std::vector<std::string> paths;
    for (char c = 'a'; c <= 'f'; c++) paths.push_back(file(std::string(1, c) + ".png", std::string(5, c)));
    setGate(false);
    predictImages(cache, paths, "game.lua");
    waitForDecodesAtGate(2);
    std::thread opener([&] {
        for (;;) {
            {
                std::lock_guard lock(cache.mutex);
                if (cache.stopping) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        setGate(true);
    });
    stopImageCache(cache);
    opener.join();
    EXPECT_TRUE(cache.workers.empty());
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(decodes.load(), releases.load());
    // Nothing more was started once shutdown began.
    EXPECT_EQ(decodeOrder.size(), 2u);
}

// The old worker checked a file by path, then opened it again by path to
// decode it: a FIFO renamed into the path in between blocked it for ever,
// and the exit waited on it. A worker now reads the file once, before the
// decode (held here at the gate) starts.
TEST_F(ImageCache, AFifoRenamedIntoAnImagesPlaceNeverBlocksAWorker)
{
    start(1);
    std::string a = file("a.png", "pixels"), fifo = dir() + "fifo";
    std::string b = dir() + "b.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(b.c_str(), 0600), 0);
    setGate(false);
    predictImages(cache, {a, b}, "game.lua");
    waitForDecodesAtGate(1);
    ASSERT_EQ(std::rename(fifo.c_str(), a.c_str()), 0);
    setGate(true);
    settle();
    // What was read is decoded; it is not the file there now.
    EXPECT_EQ(stateOf(a), PredictionState::Ready);
    EXPECT_EQ(stateOf(b), PredictionState::Failed);
    EXPECT_FALSE(take(a));
    EXPECT_EQ(cache.stale, 1);
}

// A decode may take minutes (a file made to be slow): stopping waits only
// so long, and the worker finishes on its own with the cache it was given.
TEST_F(ImageCache, StoppingWaitsForASlowDecodeOnlySoLong)
{
    start(1);
    std::string a = file("a.png", "slow");
    setGate(false);
    predictImages(cache, {a}, "game.lua");
    waitForDecodesAtGate(1);
    EXPECT_FALSE(stopImageCache(cache, std::chrono::milliseconds(20)));
    EXPECT_TRUE(cache.workers.empty());
    setGate(true);
    for (;;) {
        {
            std::lock_guard lock(cache.mutex);
            if (cache.running == 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The worker gave its image back (TearDown counts the releases).
    EXPECT_TRUE(stopImageCache(cache));
    EXPECT_TRUE(cache.entries.empty());
}

// The start of a PNG naming width x height RGBA pixels.
std::string pngHeader(uint32_t width, uint32_t height)
{
    std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
    return out + std::string("\x08\x06\0\0\0", 5) + std::string(8, '\0');
}

// One file named many ways is one entry once a worker has opened it: one
// decode, or (too large for the cache by its header) none at all. The old
// cache decoded a 1 GB image and threw it away once per spelling.
TEST_F(ImageCache, SpellingsOfOneFileAreDecodedOnceAndWhatCannotFitNotAtAll)
{
    start(3, 1000);
    std::string a = file("a.png", "pixels of a"), big = file("big.png", pngHeader(100, 100));
    const std::string linked = dir() + "link.png";
    ASSERT_EQ(link(a.c_str(), linked.c_str()), 0);
    std::vector<std::string> spellings = {a, dir() + "./a.png", dir() + "././a.png", linked};
    std::vector<std::string> bigSpellings;
    for (std::string prefix; prefix.size() < 100; prefix += "./") bigSpellings.push_back(dir() + prefix + "big.png");
    predictImages(cache, spellings, "game.lua");
    predictImages(cache, bigSpellings, "game.lua");
    settle();
    EXPECT_EQ(decodes.load(), 1);
    EXPECT_EQ(cache.merged, 3 + 49);
    EXPECT_EQ(cache.tooLarge, 1);
    {
        // Whichever spelling a worker opened first names the one entry left.
        std::lock_guard lock(cache.mutex);
        int bigEntries = 0;
        for (const PredictedImage &e : cache.entries)
            if (std::find(bigSpellings.begin(), bigSpellings.end(), e.path) != bigSpellings.end()) {
                ++bigEntries;
                EXPECT_EQ(e.state, PredictionState::Failed) << e.path;
            }
        EXPECT_EQ(bigEntries, 1);
    }
    std::string content;
    ASSERT_TRUE(take(spellings[2], &content));
    EXPECT_EQ(content, "pixels of a");
    // Taken once, under any of its names.
    EXPECT_FALSE(take(a));
    EXPECT_FALSE(take(linked));
    EXPECT_FALSE(take(bigSpellings[7]));
}

// What the names hold is bounded: past the bound, names are not predicted
// (they load the ordinary way), and what is held is counted.
TEST_F(ImageCache, NamesPastTheirBoundAreNotPredicted)
{
    start(1, IMAGE_CACHE_BUDGET, 64 * 1024);
    std::vector<std::string> names;
    for (int i = 0; i < 5000; i++) names.push_back(dir() + "missing-" + std::to_string(i) + ".png");
    predictImages(cache, names, "game.lua");
    std::lock_guard lock(cache.mutex);
    EXPECT_LE(cache.nameBytes, 64u * 1024);
    EXPECT_GT(cache.nameBytes, 32u * 1024);
    EXPECT_GT(cache.unnamed, 0);
    EXPECT_EQ(cache.entries.size() + static_cast<size_t>(cache.unnamed), names.size());
}

} // namespace
