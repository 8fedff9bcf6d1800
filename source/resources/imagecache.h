// resources.imagecache: images decoded ahead of time on worker threads.
//
// A script names most of the images it will show in string literals. Before
// it runs, those files are handed to a few worker threads that decode them
// into a cache; a later load on the main thread takes the decoded image (or
// waits for the one being decoded) and only uploads it. The result is the
// same as loading the file then: the same pixels, and raylib's own lines
// about the file, which a worker collects while it decodes and the main
// thread writes when it takes the image. A file changed since it was decoded
// (size or modification time), one that failed to decode, and one never
// predicted are loaded on the main thread as usual.
//
// The cache is bounded: decoded images waiting to be taken hold at most the
// cache's budget of pixel memory; workers pause while it is full. Workers
// see only the ImageCache they are given and raylib's image decoder: no
// engine global, no GL, no Lua. Every function here but the workers' own
// loop runs on the main thread.
#pragma once

#include <raylib.h>

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How images are decoded, released and measured: raylib's LoadImage,
// UnloadImage and pixel size in the engine, something else in tests. decode
// and release must be safe to call from any thread.
struct ImageCodec {
    Image (*decode)(const char *path) = nullptr;
    void (*release)(Image image) = nullptr;
    size_t (*bytes)(const Image &image) = nullptr;
};

// What identifies the file as it was read: size and modification time.
struct FileStamp {
    bool exists = false;
    long long size = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};

FileStamp fileStamp(const std::string &path);

enum class PredictionState {
    Queued,   // waiting for a worker
    Decoding, // a worker is on it
    Ready,    // decoded, waiting to be taken
    Failed,   // missing, refused or not decodable: loaded the ordinary way
};

struct PredictedImage {
    std::string path;
    std::vector<std::string> owners; // the scripts (or loads) that named it
    PredictionState state = PredictionState::Queued;
    bool dropped = false;            // no longer wanted while being decoded
    bool urgent = false;             // needed now (animation frames): ahead of the rest
    FileStamp stamp;                 // the file as the worker read it
    Image image = {};
    std::string log;                 // raylib's lines while decoding
    size_t bytes = 0;                // pixel memory, once decoded
};

struct ImageCache {
    std::mutex mutex;
    std::condition_variable workAvailable; // workers wait on it
    std::condition_variable stateChanged;  // the main thread waits on it
    std::list<PredictedImage> entries;     // in the order they are to be decoded
    std::vector<std::thread> workers;
    ImageCodec codec;
    size_t budget = 0;
    size_t held = 0; // pixel memory of Ready images
    bool stopping = false;
    // Counts for the statistics line and the tests.
    int taken = 0, waited = 0, missed = 0, stale = 0;
};

// Default budget of decoded images waiting in the cache.
constexpr size_t IMAGE_CACHE_BUDGET = size_t(128) << 20;

// Starts the workers (at least one).
void startImageCache(ImageCache &cache, unsigned workerCount, size_t budget, const ImageCodec &codec);

// Stops the workers, waiting for the decodes in flight, joins them and
// releases every image still held. The cache can be started again.
void stopImageCache(ImageCache &cache);

// Queues the files for decoding on behalf of owner, in order, after those
// already queued; urgent ones go ahead of everything not yet started. A
// file already predicted gains the owner and keeps its place (or, when
// urgent, moves ahead if not yet started).
void predictImages(ImageCache &cache, const std::vector<std::string> &paths, const std::string &owner,
                   bool urgent = false);

// The owner no longer needs its predictions: those no other owner named are
// released (or, when being decoded, released as soon as they are done).
void dropPredictions(ImageCache &cache, const std::string &owner);

// The decoded image of the file as it is now, with raylib's lines written
// while it was decoded: true when one was taken (the caller owns the image),
// false when the file is to be loaded the ordinary way. Waits while a worker
// decodes it; takes a queued one out of the queue.
bool takeImage(ImageCache &cache, const std::string &path, Image &image, std::string &log);

//----------------------------------------------------------------------------
// The engine's prediction
//----------------------------------------------------------------------------

// Whether the environment asks for prediction: on unless EMAKI_PREDICTION is
// "0" or "off".
bool predictionWanted();

// Workers for a machine: one per core this process may run on beyond the
// main thread's, at least one.
unsigned predictionWorkerCount();

// Starts the engine's cache with raylib's decoder (when predictionWanted)
// and stops it, joining the workers. Without a started cache every call
// below does nothing and every image loads the ordinary way.
// With EMAKI_STATS set, stopping writes what the cache did to standard
// error: "stats: predicted images taken N (waited for W), stale S, loaded
// the ordinary way M".
void startImagePrediction();
void stopImagePrediction();
bool imagePredictionRunning();

// Reads the script file and predicts the images its literals name, owned by
// the script's path.
void predictScriptImages(const std::string &scriptPath);
void predictImageFiles(const std::vector<std::string> &paths, const std::string &owner, bool urgent);
void dropImagePredictions(const std::string &owner);

// takeImage on the engine's cache; writes raylib's lines of the decode.
bool takePredictedImage(const char *path, Image &image);

// The main thread's CPU time inside image loads, for the statistics: each
// load of an image file is timed from begin to end (CLOCK_THREAD_CPUTIME_ID,
// which a loaded machine does not inflate). With EMAKI_STATS set,
// writeImageLoadStats writes "stats: image loads N, main-thread CPU per load
// median M ms, total T ms" to standard error.
void beginImageLoadTiming();
void endImageLoadTiming();
void writeImageLoadStats();
