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
// cache's budget of pixel memory; workers pause while it is full, and an
// image whose header shows it could never fit is not decoded at all. The
// names it holds are bounded too (nameBudget): past it, more names are not
// predicted. A worker opens a file once, without waiting (a FIFO in an
// image's place cannot block it), checks and reads it through that
// descriptor and decodes the bytes. Entries are found by spelling in a hash
// table and merged by file once a worker has opened one: "./a.png" and
// "a.png" are decoded once. Stopping waits for decodes in flight only so
// long; a worker still decoding then finishes on its own.
//
// Workers see only the ImageCache they are given and raylib's image
// decoder: no engine global, no GL, no Lua. Every function here but the
// workers' own loop runs on the main thread.
#pragma once

#include "resources/filecheck.h"

#include <raylib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// How images are decoded, released and measured: raylib's decoder,
// UnloadImage and pixel size in the engine, something else in tests. decode
// takes the file's bytes (path names its kind, by the extension, and its
// lines); prepare, when given, lays the decoded pixels out as the upload
// wants them (it may release the image it is given and return another);
// decode, prepare and release must be safe to call from any thread.
struct ImageCodec {
    Image (*decode)(const char *path, const unsigned char *data, size_t size) = nullptr;
    void (*release)(Image image) = nullptr;
    size_t (*bytes)(const Image &image) = nullptr;
    Image (*prepare)(Image decoded) = nullptr;
};

enum class PredictionState {
    Queued,   // waiting for a worker
    Decoding, // a worker is on it
    Ready,    // decoded, waiting to be taken
    Failed,   // missing, refused or not decodable: loaded the ordinary way
};

// Where an entry stands in the decoding order: urgent ones (0) first, then
// in the order they were predicted.
using PredictionOrder = std::pair<int, uint64_t>;

struct PredictedImage {
    std::string path;                 // the spelling a worker opens
    std::vector<std::string> aliases; // other spellings found to name the same file
    std::vector<std::string> owners;  // the scripts (or loads) that named it
    PredictionState state = PredictionState::Queued;
    bool dropped = false;             // no longer wanted while being decoded
    bool urgent = false;              // needed now (animation frames): ahead of the rest
    PredictionOrder order;
    FileStamp stamp;                  // the file as the worker opened it
    Image image = {};
    int fileFormat = 0;               // the format the file decoded to (before prepare)
    std::string log;                  // raylib's lines while decoding
    size_t bytes = 0;                 // pixel memory, once decoded
    size_t nameBytes = 0;             // what its names and record hold
};

using PredictionEntry = std::list<PredictedImage>::iterator;

struct ImageCache {
    std::mutex mutex;
    std::condition_variable workAvailable; // workers wait on it
    std::condition_variable stateChanged;  // the main thread (and stopping) wait on it
    std::list<PredictedImage> entries;
    std::unordered_map<std::string, PredictionEntry> bySpelling; // every spelling of a live entry
    std::map<std::pair<unsigned long long, unsigned long long>, PredictionEntry> byFile; // device, inode
    std::map<PredictionOrder, PredictionEntry> queued; // Queued entries, in decoding order
    std::map<PredictionOrder, PredictionEntry> ready;  // Ready entries, in decoding order
    uint64_t nextOrder = 0;
    std::vector<std::thread> workers;
    int running = 0; // workers that have not returned
    ImageCodec codec;
    size_t budget = 0;
    size_t held = 0; // pixel memory of Ready images
    size_t nameBudget = 0;
    size_t nameBytes = 0; // what the entries' names and records hold
    bool stopping = false;
    // Counts for the statistics line and the tests.
    int taken = 0, waited = 0, missed = 0, stale = 0, merged = 0, tooLarge = 0, unnamed = 0;
};

// Default budget of decoded images waiting in the cache.
constexpr size_t IMAGE_CACHE_BUDGET = size_t(128) << 20;
// Default bound on what predicted names hold: some 60,000 names, far beyond
// the images a game shows.
constexpr size_t IMAGE_PREDICTION_NAME_BUDGET = size_t(16) << 20;
// How long stopping waits for decodes in flight.
constexpr std::chrono::milliseconds IMAGE_CACHE_STOP_WAIT{2000};

// Starts the workers (at least one).
void startImageCache(ImageCache &cache, unsigned workerCount, size_t budget, const ImageCodec &codec,
                     size_t nameBudget = IMAGE_PREDICTION_NAME_BUDGET);

// Stops the workers: waits up to wait for the decodes in flight, joins the
// workers and releases every image held; the cache can be started again.
// False when a worker was still decoding after the wait: the workers are
// left to finish on their own, and the cache must then outlive them (never
// destroyed nor started again).
bool stopImageCache(ImageCache &cache, std::chrono::milliseconds wait = IMAGE_CACHE_STOP_WAIT);

// Queues the files for decoding on behalf of owner, in order, after those
// already queued; urgent ones go ahead of everything not yet started. A
// file already predicted gains the owner and keeps its place (or, when
// urgent, moves ahead if not yet started).
void predictImages(ImageCache &cache, const std::vector<std::string> &paths, const std::string &owner,
                   bool urgent = false);

// The owner no longer needs its predictions: those no other owner named are
// released (or, when being decoded, released as soon as they are done).
void dropPredictions(ImageCache &cache, const std::string &owner);

// The decoded image of the file as it is now (now: the stamp the caller
// found on the file it opened), with raylib's lines written while it was
// decoded: true when one was taken (the caller owns the image), false when
// the file is to be loaded the ordinary way. Waits while a worker decodes
// it; takes a queued one out of the queue. fileFormat, when given, receives
// the format the file decoded to (the image is as the codec prepared it).
bool takeImage(ImageCache &cache, const std::string &path, const FileStamp &now, Image &image, std::string &log,
               int *fileFormat = nullptr);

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
// the ordinary way M, merged by file F, too large to keep L, not predicted
// (past the bound on names) U".
void startImagePrediction();
void stopImagePrediction();
bool imagePredictionRunning();

// Reads the script file and predicts the images its literals name, owned by
// the script's path.
void predictScriptImages(const std::string &scriptPath);
void predictImageFiles(const std::vector<std::string> &paths, const std::string &owner, bool urgent);
void dropImagePredictions(const std::string &owner);

// takeImage on the engine's cache; writes raylib's lines of the decode. The
// image comes laid out for the upload (resources/upload: RGB widened to
// RGBA); fileFormat receives the format the file decoded to.
bool takePredictedImage(const char *path, const FileStamp &now, Image &image, int &fileFormat);

// What the engine's predictions hold in names and records (counted in the
// script memory budget).
size_t imagePredictionBytes();

// The file's bytes decoded by raylib as LoadImage decodes a file it read,
// with the line LoadImage writes about the read. Safe on any thread.
Image decodeImageData(const char *path, const unsigned char *data, size_t size);

// The main thread's CPU time inside image loads, for the statistics: each
// load of an image file is timed from begin to end (CLOCK_THREAD_CPUTIME_ID,
// which a loaded machine does not inflate). With EMAKI_STATS set,
// writeImageLoadStats writes "stats: image loads N, main-thread CPU per load
// median M ms, total T ms" to standard error.
void beginImageLoadTiming();
void endImageLoadTiming();
void writeImageLoadStats();
