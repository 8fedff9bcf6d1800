// resources.imagecache: images decoded ahead of time on worker threads.
#include "resources/imagecache.h"

#include "resources/predictionowner.h"

#include "system/abstraction.h"
#include "system/platform.h"
#include "resources/filecheck.h"
#include "resources/scriptscan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <time.h>
#include <sys/stat.h>

FileStamp fileStamp(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FileStamp{};
    return FileStamp{true, static_cast<long long>(info.st_size),
                     static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

namespace {

using Entry = std::list<PredictedImage>::iterator;

// What a worker made of one file.
struct Decoded {
    bool ok = false;
    FileStamp stamp;
    Image image = {};
    std::string log;
    size_t bytes = 0;
};

Decoded decodeFile(const ImageCodec &codec, const std::string &path)
{
    Decoded result;
    result.stamp = fileStamp(path);
    if (!result.stamp.exists) return result;
    // A file raylib would read past the end of is never handed to it here;
    // the main thread refuses it with its line when the script loads it.
    if (checkImageFile(path).verdict != FileVerdict::Readable) return result;
    captureRaylibLines(&result.log);
    result.image = codec.decode(path.c_str());
    captureRaylibLines(nullptr);
    if (result.image.data == nullptr) return result;
    // Changed while being read: what was decoded may be neither version.
    if (fileStamp(path) != result.stamp) {
        codec.release(result.image);
        result.image = Image{};
        return result;
    }
    result.bytes = codec.bytes(result.image);
    result.ok = true;
    return result;
}

// The first queued file that fits in what is left of the budget.
Entry nextToDecode(ImageCache &cache)
{
    if (cache.held >= cache.budget) return cache.entries.end();
    return std::find_if(cache.entries.begin(), cache.entries.end(), [&](const PredictedImage &e) {
        return e.state == PredictionState::Queued && !e.dropped && cache.held + e.bytes <= cache.budget;
    });
}

// Room for bytes more, decoded for entry: images that come later in the
// order give theirs back (queued again, to be decoded once there is room),
// since workers finish in any order but the script needs the earlier first.
// False, changing nothing, when even that is not enough.
bool makeRoom(ImageCache &cache, Entry entry, size_t bytes, std::vector<Image> &released)
{
    if (cache.held + bytes <= cache.budget) return true;
    size_t later = 0;
    for (Entry it = std::next(entry); it != cache.entries.end(); ++it)
        if (it->state == PredictionState::Ready) later += it->bytes;
    if (cache.held - later + bytes > cache.budget) return false;
    released.reserve(cache.entries.size()); // the only step that can throw
    for (auto it = cache.entries.rbegin(); cache.held + bytes > cache.budget; ++it) {
        if (it->state != PredictionState::Ready) continue;
        released.push_back(it->image);
        it->image = Image{};
        it->log.clear();
        it->state = PredictionState::Queued;
        cache.held -= it->bytes;
    }
    return true;
}

void workerLoop(ImageCache &cache)
{
    std::unique_lock lock(cache.mutex);
    for (;;) {
        Entry next = cache.entries.end();
        cache.workAvailable.wait(lock, [&] {
            if (cache.stopping) return true;
            next = nextToDecode(cache);
            return next != cache.entries.end();
        });
        if (cache.stopping) return;
        next->state = PredictionState::Decoding;
        lock.unlock();
        // Out of memory on the way is a failed decode: the file loads the
        // ordinary way.
        Decoded result;
        try {
            result = decodeFile(cache.codec, next->path);
        } catch (...) {
            captureRaylibLines(nullptr);
            if (result.image.data != nullptr) cache.codec.release(result.image);
            result = Decoded{};
        }
        lock.lock();

        Image discarded = {};          // the decoded image, when it is not kept
        std::vector<Image> evicted;    // later images that gave their room
        bool fits = false;
        if (result.ok && !cache.stopping && !next->dropped) {
            try {
                fits = makeRoom(cache, next, result.bytes, evicted);
            } catch (...) {
                fits = false; // no memory to list what to evict: keep it for later
            }
        }
        if (cache.stopping || next->dropped) {
            discarded = result.image;
            cache.entries.erase(next);
        } else if (!result.ok) {
            next->state = PredictionState::Failed;
        } else if (!fits) {
            // No room now: try again once images are taken, unless it can
            // never fit.
            discarded = result.image;
            next->bytes = result.bytes;
            next->state = result.bytes > cache.budget ? PredictionState::Failed : PredictionState::Queued;
        } else {
            next->state = PredictionState::Ready;
            next->stamp = result.stamp;
            next->image = result.image;
            next->log = std::move(result.log);
            next->bytes = result.bytes;
            cache.held += result.bytes;
        }
        cache.stateChanged.notify_all();
        if (discarded.data != nullptr || !evicted.empty()) {
            lock.unlock();
            if (discarded.data != nullptr) cache.codec.release(discarded);
            for (Image &image : evicted) cache.codec.release(image);
            lock.lock();
        }
    }
}

Entry findEntry(ImageCache &cache, const std::string &path)
{
    return std::find_if(cache.entries.begin(), cache.entries.end(),
                        [&](const PredictedImage &e) { return !e.dropped && e.path == path; });
}

// Removes an entry that no worker is on, releasing its image.
void eraseEntry(ImageCache &cache, Entry entry, std::vector<Image> &toRelease)
{
    if (entry->state == PredictionState::Ready) {
        cache.held -= entry->bytes;
        toRelease.push_back(entry->image);
    }
    cache.entries.erase(entry);
}

} // namespace

void startImageCache(ImageCache &cache, unsigned workerCount, size_t budget, const ImageCodec &codec)
{
    cache.codec = codec;
    cache.budget = budget;
    cache.held = 0;
    cache.stopping = false;
    if (workerCount == 0) workerCount = 1;
    for (unsigned i = 0; i < workerCount; i++) cache.workers.emplace_back(workerLoop, std::ref(cache));
}

void stopImageCache(ImageCache &cache)
{
    {
        std::lock_guard lock(cache.mutex);
        cache.stopping = true;
    }
    cache.workAvailable.notify_all();
    for (std::thread &worker : cache.workers) worker.join();
    cache.workers.clear();
    for (PredictedImage &entry : cache.entries)
        if (entry.state == PredictionState::Ready) cache.codec.release(entry.image);
    cache.entries.clear();
    cache.held = 0;
}

void predictImages(ImageCache &cache, const std::vector<std::string> &paths, const std::string &owner, bool urgent)
{
    if (paths.empty()) return;
    {
        std::lock_guard lock(cache.mutex);
        // Urgent files go after the urgent ones already queued, before the rest.
        auto urgentEnd = [&] {
            return std::find_if(cache.entries.begin(), cache.entries.end(),
                                [](const PredictedImage &e) { return !e.urgent; });
        };
        for (const std::string &path : paths) {
            Entry found = findEntry(cache, path);
            if (found != cache.entries.end()) {
                if (std::find(found->owners.begin(), found->owners.end(), owner) == found->owners.end())
                    found->owners.push_back(owner);
                if (urgent && !found->urgent && found->state == PredictionState::Queued) {
                    found->urgent = true;
                    cache.entries.splice(urgentEnd(), cache.entries, found);
                }
                continue;
            }
            PredictedImage entry;
            entry.path = path;
            entry.owners.push_back(owner);
            entry.urgent = urgent;
            cache.entries.insert(urgent ? urgentEnd() : cache.entries.end(), std::move(entry));
        }
    }
    cache.workAvailable.notify_all();
}

void dropPredictions(ImageCache &cache, const std::string &owner)
{
    std::vector<Image> toRelease;
    {
        std::lock_guard lock(cache.mutex);
        toRelease.reserve(cache.entries.size()); // nothing throws once entries change
        for (Entry it = cache.entries.begin(); it != cache.entries.end();) {
            Entry entry = it++;
            auto mine = std::find(entry->owners.begin(), entry->owners.end(), owner);
            if (entry->dropped || mine == entry->owners.end()) continue;
            entry->owners.erase(mine);
            if (!entry->owners.empty()) continue;
            if (entry->state == PredictionState::Decoding) entry->dropped = true; // its worker releases it
            else eraseEntry(cache, entry, toRelease);
        }
    }
    cache.workAvailable.notify_all();
    for (Image &image : toRelease) cache.codec.release(image);
}

bool takeImage(ImageCache &cache, const std::string &path, Image &image, std::string &log)
{
    std::unique_lock lock(cache.mutex);
    Entry entry = findEntry(cache, path);
    if (entry == cache.entries.end()) {
        cache.missed++;
        return false;
    }
    if (entry->state == PredictionState::Decoding) {
        cache.waited++;
        // Only the main thread erases entries a worker is not on, and it is
        // here: the entry stays.
        cache.stateChanged.wait(lock, [&] { return entry->state != PredictionState::Decoding; });
    }
    if (entry->state != PredictionState::Ready) {
        // Not started yet (the caller decodes it now), failed, or no room.
        cache.entries.erase(entry);
        cache.missed++;
        return false;
    }
    Image decoded = entry->image;
    FileStamp stamp = entry->stamp;
    std::string lines = std::move(entry->log);
    cache.held -= entry->bytes;
    cache.entries.erase(entry);
    lock.unlock();
    cache.workAvailable.notify_all();

    if (fileStamp(path) != stamp) {
        cache.codec.release(decoded);
        std::lock_guard relock(cache.mutex);
        cache.stale++;
        return false;
    }
    image = decoded;
    log = std::move(lines);
    std::lock_guard relock(cache.mutex);
    cache.taken++;
    return true;
}

//----------------------------------------------------------------------------
// The engine's prediction
//----------------------------------------------------------------------------

namespace {

// Held by pointer: the workers are handed the cache itself, never this. A
// process that ends with exit() while the cache runs (raylib's fatal line)
// joins the workers here rather than terminating on running threads.
struct EngineCache {
    std::unique_ptr<ImageCache> cache;
    ~EngineCache()
    {
        if (cache) stopImageCache(*cache);
    }
    explicit operator bool() const { return cache != nullptr; }
    ImageCache &operator*() const { return *cache; }
    ImageCache *operator->() const { return cache.get(); }
};
EngineCache engineCache;

Image decodeWithRaylib(const char *path) { return LoadImage(path); }

void releaseWithRaylib(Image image) { UnloadImage(image); }

size_t raylibImageBytes(const Image &image)
{
    size_t total = 0;
    int width = image.width, height = image.height;
    for (int level = 0; level < std::max(1, image.mipmaps); level++) {
        total += static_cast<size_t>(std::max(0, GetPixelDataSize(width, height, image.format)));
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return total;
}

} // namespace

bool predictionWanted()
{
    if (!threadsAvailable()) return false;
    const char *setting = std::getenv("EMAKI_PREDICTION");
    return setting == nullptr || (std::strcmp(setting, "0") != 0 && std::strcmp(setting, "off") != 0);
}

unsigned predictionWorkerCount()
{
    const unsigned count = processorCount();
    return count > 2 ? count - 1 : 1u;
}

void startImagePrediction()
{
    if (engineCache || !predictionWanted()) return;
    engineCache.cache = std::make_unique<ImageCache>();
    startImageCache(*engineCache, predictionWorkerCount(), IMAGE_CACHE_BUDGET,
                    ImageCodec{decodeWithRaylib, releaseWithRaylib, raylibImageBytes});
}

void stopImagePrediction()
{
    if (!engineCache) return;
    stopImageCache(*engineCache);
    const char *wanted = std::getenv("EMAKI_STATS");
    if (wanted != nullptr && *wanted != '\0') {
        char line[128];
        int length = std::snprintf(line, sizeof line, "stats: predicted images taken %d (waited for %d), stale %d, "
                                   "loaded the ordinary way %d\n", engineCache->taken, engineCache->waited,
                                   engineCache->stale, engineCache->missed);
        if (length > 0) {
            std::fwrite(line, 1, static_cast<size_t>(std::min<int>(length, sizeof line - 1)), stderr);
            std::fflush(stderr);
        }
    }
    engineCache.cache.reset();
}

bool imagePredictionRunning() { return static_cast<bool>(engineCache); }

void predictScriptImages(const std::string &scriptPath)
{
    // Only a regular file: reading a directory throws, and a FIFO would block.
    if (!engineCache || !fileStamp(scriptPath).exists) return;
    try {
        std::ifstream in(scriptPath, std::ios::binary);
        if (!in) return;
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        predictImages(*engineCache, predictedImageNames(source), scriptImagesOwner(scriptPath));
    } catch (const std::exception &) {
        // Unreadable, or out of memory: the script's images load as they come.
    }
}

// Running out of memory here costs only the prediction.
void predictImageFiles(const std::vector<std::string> &paths, const std::string &owner, bool urgent)
{
    try {
        if (engineCache) predictImages(*engineCache, paths, owner, urgent);
    } catch (const std::exception &) {
    }
}

void dropImagePredictions(const std::string &owner)
{
    try {
        if (engineCache) dropPredictions(*engineCache, owner);
    } catch (const std::exception &) {
    }
}

namespace {

double threadCpuMs()
{
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Main thread only.
double loadStartedMs = 0.0;
std::vector<double> loadCpuMs;

} // namespace

void beginImageLoadTiming() { loadStartedMs = threadCpuMs(); }

void endImageLoadTiming()
{
    try {
        loadCpuMs.push_back(threadCpuMs() - loadStartedMs);
    } catch (const std::exception &) {
    }
}

void writeImageLoadStats()
{
    const char *wanted = std::getenv("EMAKI_STATS");
    if (wanted == nullptr || *wanted == '\0' || loadCpuMs.empty()) return;
    std::vector<double> sorted = loadCpuMs;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    double total = 0.0;
    for (double ms : sorted) total += ms;
    char line[128];
    int length = std::snprintf(line, sizeof line, "stats: image loads %zu, main-thread CPU per load median %.3f ms, "
                               "total %.1f ms\n", n, median, total);
    if (length > 0) {
        std::fwrite(line, 1, static_cast<size_t>(std::min<int>(length, sizeof line - 1)), stderr);
        std::fflush(stderr);
    }
}

bool takePredictedImage(const char *path, Image &image)
{
    if (!engineCache || path == nullptr) return false;
    try {
        std::string lines;
        if (!takeImage(*engineCache, path, image, lines)) return false;
        writeRaylibLines(lines);
        return true;
    } catch (const std::exception &) {
        return false; // the path could not even be copied: load it the ordinary way
    }
}
