// resources.imagecache: images decoded ahead of time on worker threads.
#include "resources/imagecache.h"

#include "resources/predictionowner.h"
#include "resources/upload.h"

#include "system/abstraction.h"
#include "system/platform.h"
#include "resources/filecheck.h"
#include "resources/scriptscan.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include <time.h>
#include <sys/stat.h>

namespace {

using Entry = PredictionEntry;

// What a worker made of one file.
struct Decoded {
    bool ok = false;
    bool tooLarge = false; // its header shows it could never be kept
    Image image = {};
    int fileFormat = 0;
    std::string log;
    size_t bytes = 0;
};

// Decodes the file the worker opened: checked and read through that one
// descriptor, decoded from memory.
Decoded decodeFile(const ImageCodec &codec, const std::string &path, const OpenedFile &file, size_t budget)
{
    Decoded result;
    // A file raylib would read past the end of is never handed to it here;
    // the main thread refuses it with its line when the script loads it.
    if (checkOpenedImageFile(file, path).verdict != FileVerdict::Readable) return result;
    if (leastDecodedBytes(file, path) > budget) {
        result.tooLarge = true;
        return result;
    }
    std::vector<unsigned char> data;
    if (!readWholeFile(file, data)) return result;
    captureRaylibLines(&result.log);
    result.image = codec.decode(path.c_str(), data.data(), data.size());
    captureRaylibLines(nullptr);
    if (result.image.data == nullptr) return result;
    result.fileFormat = result.image.format;
    if (codec.prepare != nullptr) result.image = codec.prepare(result.image);
    result.bytes = codec.bytes(result.image);
    result.ok = true;
    return result;
}

size_t nameCost(const std::string &name)
{
    // The string, its place in the spelling table and in a list.
    return name.size() + sizeof(std::string) + 4 * sizeof(void *);
}

// The first queued file that fits in what is left of the budget.
Entry nextToDecode(ImageCache &cache)
{
    if (cache.held >= cache.budget) return cache.entries.end();
    for (auto &[order, entry] : cache.queued)
        if (cache.held + entry->bytes <= cache.budget) return entry;
    return cache.entries.end();
}

void setQueued(ImageCache &cache, Entry entry)
{
    entry->state = PredictionState::Queued;
    cache.queued.emplace(entry->order, entry);
}

// Takes the entry off the tables that find it (its spellings, its file): a
// later prediction of the same names makes a new entry.
void unlink(ImageCache &cache, Entry entry)
{
    const auto forget = [&](const std::string &name) {
        auto found = cache.bySpelling.find(name);
        if (found != cache.bySpelling.end() && found->second == entry) cache.bySpelling.erase(found);
    };
    forget(entry->path);
    for (const std::string &alias : entry->aliases) forget(alias);
    auto file = cache.byFile.find({entry->stamp.device, entry->stamp.inode});
    if (entry->stamp.exists && file != cache.byFile.end() && file->second == entry) cache.byFile.erase(file);
    cache.queued.erase(entry->order);
}

// Removes an entry no worker is on; its image, if any, goes to toRelease.
void eraseEntry(ImageCache &cache, Entry entry, std::vector<Image> &toRelease)
{
    unlink(cache, entry);
    if (entry->state == PredictionState::Ready) {
        cache.ready.erase(entry->order);
        cache.held -= entry->bytes;
        toRelease.push_back(entry->image);
    }
    cache.nameBytes -= entry->nameBytes;
    cache.entries.erase(entry);
}

// Room for bytes more, decoded for entry: images that come later in the
// order give theirs back (queued again, to be decoded once there is room),
// since workers finish in any order but the script needs the earlier first.
// False, changing nothing, when even that is not enough.
bool makeRoom(ImageCache &cache, Entry entry, size_t bytes, std::vector<Image> &released)
{
    if (cache.held + bytes <= cache.budget) return true;
    size_t later = 0;
    for (auto it = cache.ready.upper_bound(entry->order); it != cache.ready.end(); ++it) later += it->second->bytes;
    if (cache.held - later + bytes > cache.budget) return false;
    released.reserve(cache.ready.size()); // the only step that can throw
    while (cache.held + bytes > cache.budget) {
        Entry last = std::prev(cache.ready.end())->second;
        cache.ready.erase(std::prev(cache.ready.end()));
        released.push_back(last->image);
        last->image = Image{};
        last->log.clear();
        cache.held -= last->bytes;
        setQueued(cache, last);
    }
    return true;
}

// The worker has opened the entry's file: when another entry already stands
// for the same file (another spelling of it), the entry joins it and is
// gone. True when it was merged.
bool mergeByFile(ImageCache &cache, Entry entry, const FileStamp &stamp)
{
    const std::pair<unsigned long long, unsigned long long> key{stamp.device, stamp.inode};
    auto found = cache.byFile.find(key);
    if (found == cache.byFile.end() || found->second == entry || found->second->stamp != stamp) {
        // The entry stands for the file as it is now (opened again after it
        // gave its room back, the file may have been replaced).
        auto before = cache.byFile.find({entry->stamp.device, entry->stamp.inode});
        if (entry->stamp.exists && before != cache.byFile.end() && before->second == entry) cache.byFile.erase(before);
        entry->stamp = stamp;
        cache.byFile[key] = entry;
        return false;
    }
    Entry into = found->second;
    // Room for the names first, so that nothing throws once they move.
    into->aliases.reserve(into->aliases.size() + 1 + entry->aliases.size());
    into->owners.reserve(into->owners.size() + entry->owners.size());
    into->aliases.push_back(std::move(entry->path));
    for (std::string &name : entry->aliases) into->aliases.push_back(std::move(name));
    for (std::string &owner : entry->owners)
        if (std::find(into->owners.begin(), into->owners.end(), owner) == into->owners.end())
            into->owners.push_back(std::move(owner));
    for (size_t i = into->aliases.size() - 1 - entry->aliases.size(); i < into->aliases.size(); i++)
        cache.bySpelling[into->aliases[i]] = into;
    if (entry->urgent && !into->urgent && into->state == PredictionState::Queued) {
        cache.queued.erase(into->order);
        into->urgent = true;
        into->order = {0, cache.nextOrder++};
        cache.queued.emplace(into->order, into);
    }
    into->nameBytes += entry->nameBytes;
    cache.entries.erase(entry);
    cache.merged++;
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
        if (cache.stopping) break;
        cache.queued.erase(next->order);
        next->state = PredictionState::Decoding;
        const std::string path = next->path;
        lock.unlock();
        // Out of memory on the way is a failed decode: the file loads the
        // ordinary way.
        Decoded result;
        bool merged = false;
        try {
            OpenedFile file;
            if (openFile(path, file).verdict == FileVerdict::Readable) {
                lock.lock();
                try {
                    merged = !next->dropped && mergeByFile(cache, next, file.stamp);
                } catch (...) {
                    merged = false; // no memory to note the file: decoded under this name only
                }
                lock.unlock();
                if (!merged) result = decodeFile(cache.codec, path, file, cache.budget);
            }
        } catch (...) {
            captureRaylibLines(nullptr);
            if (result.image.data != nullptr) cache.codec.release(result.image);
            result = Decoded{};
        }
        lock.lock();
        if (merged) {
            cache.stateChanged.notify_all();
            continue;
        }

        Image discarded = {};       // the decoded image, when it is not kept
        std::vector<Image> evicted; // later images that gave their room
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
            std::vector<Image> none;
            eraseEntry(cache, next, none);
        } else if (!result.ok) {
            next->state = PredictionState::Failed;
            if (result.tooLarge) cache.tooLarge++;
        } else if (!fits) {
            // No room now: try again once images are taken, unless it can
            // never fit.
            discarded = result.image;
            next->bytes = result.bytes;
            if (result.bytes > cache.budget) {
                next->state = PredictionState::Failed;
                cache.tooLarge++;
            } else {
                setQueued(cache, next);
            }
        } else {
            next->state = PredictionState::Ready;
            next->image = result.image;
            next->fileFormat = result.fileFormat;
            next->log = std::move(result.log);
            next->bytes = result.bytes;
            cache.held += result.bytes;
            cache.ready.emplace(next->order, next);
        }
        cache.stateChanged.notify_all();
        if (discarded.data != nullptr || !evicted.empty()) {
            lock.unlock();
            if (discarded.data != nullptr) cache.codec.release(discarded);
            for (Image &image : evicted) cache.codec.release(image);
            lock.lock();
        }
    }
    cache.running--;
    cache.stateChanged.notify_all();
}

Entry findEntry(ImageCache &cache, const std::string &path)
{
    auto found = cache.bySpelling.find(path);
    return found == cache.bySpelling.end() ? cache.entries.end() : found->second;
}

void releaseAll(ImageCache &cache)
{
    for (PredictedImage &entry : cache.entries)
        if (entry.state == PredictionState::Ready) cache.codec.release(entry.image);
    cache.entries.clear();
    cache.bySpelling.clear();
    cache.byFile.clear();
    cache.queued.clear();
    cache.ready.clear();
    cache.held = 0;
    cache.nameBytes = 0;
}

} // namespace

void startImageCache(ImageCache &cache, unsigned workerCount, size_t budget, const ImageCodec &codec,
                     size_t nameBudget)
{
    cache.codec = codec;
    cache.budget = budget;
    cache.nameBudget = nameBudget;
    cache.held = 0;
    cache.stopping = false;
    if (workerCount == 0) workerCount = 1;
    for (unsigned i = 0; i < workerCount; i++) {
        {
            std::lock_guard lock(cache.mutex);
            cache.running++;
        }
        try {
            cache.workers.emplace_back(workerLoop, std::ref(cache));
        } catch (...) {
            std::lock_guard lock(cache.mutex);
            cache.running--;
            if (cache.workers.empty()) throw;
            break; // fewer workers
        }
    }
}

bool stopImageCache(ImageCache &cache, std::chrono::milliseconds wait)
{
    {
        std::unique_lock lock(cache.mutex);
        cache.stopping = true;
        cache.workAvailable.notify_all();
        // A decode may take long (a file made to be slow): the wait is bounded.
        if (!cache.stateChanged.wait_for(lock, wait, [&] { return cache.running == 0; })) {
            for (std::thread &worker : cache.workers) worker.detach();
            cache.workers.clear();
            return false;
        }
    }
    for (std::thread &worker : cache.workers) worker.join();
    cache.workers.clear();
    releaseAll(cache);
    return true;
}

void predictImages(ImageCache &cache, const std::vector<std::string> &paths, const std::string &owner, bool urgent)
{
    if (paths.empty()) return;
    {
        std::lock_guard lock(cache.mutex);
        for (const std::string &path : paths) {
            Entry found = findEntry(cache, path);
            if (found != cache.entries.end()) {
                if (std::find(found->owners.begin(), found->owners.end(), owner) == found->owners.end()) {
                    const size_t cost = nameCost(owner);
                    if (cache.nameBytes + cost > cache.nameBudget) {
                        cache.unnamed++;
                        continue;
                    }
                    found->owners.push_back(owner);
                    found->nameBytes += cost;
                    cache.nameBytes += cost;
                }
                // Urgent files go after the urgent ones already queued, before the rest.
                if (urgent && !found->urgent && found->state == PredictionState::Queued) {
                    cache.queued.erase(found->order);
                    found->urgent = true;
                    found->order = {0, cache.nextOrder++};
                    cache.queued.emplace(found->order, found);
                }
                continue;
            }
            const size_t cost = sizeof(PredictedImage) + nameCost(path) + nameCost(owner);
            if (cache.nameBytes + cost > cache.nameBudget) {
                cache.unnamed++;
                continue;
            }
            cache.entries.emplace_back();
            Entry entry = std::prev(cache.entries.end());
            try {
                entry->path = path;
                entry->owners.push_back(owner);
                entry->urgent = urgent;
                entry->order = {urgent ? 0 : 1, cache.nextOrder++};
                cache.bySpelling.emplace(path, entry);
                cache.queued.emplace(entry->order, entry);
            } catch (...) {
                unlink(cache, entry);
                cache.entries.erase(entry);
                throw;
            }
            entry->nameBytes = cost;
            cache.nameBytes += cost;
        }
    }
    cache.workAvailable.notify_all();
}

void dropPredictions(ImageCache &cache, const std::string &owner)
{
    std::vector<Image> toRelease;
    {
        std::lock_guard lock(cache.mutex);
        toRelease.reserve(cache.ready.size()); // nothing throws once entries change
        for (Entry it = cache.entries.begin(); it != cache.entries.end();) {
            Entry entry = it++;
            auto mine = std::find(entry->owners.begin(), entry->owners.end(), owner);
            if (entry->dropped || mine == entry->owners.end()) continue;
            entry->owners.erase(mine);
            if (!entry->owners.empty()) continue;
            if (entry->state == PredictionState::Decoding) {
                entry->dropped = true; // its worker erases it
                unlink(cache, entry);
            } else {
                eraseEntry(cache, entry, toRelease);
            }
        }
    }
    cache.workAvailable.notify_all();
    for (Image &image : toRelease) cache.codec.release(image);
}

bool takeImage(ImageCache &cache, const std::string &path, const FileStamp &now, Image &image, std::string &log,
               int *fileFormat)
{
    std::unique_lock lock(cache.mutex);
    Entry entry = findEntry(cache, path);
    if (entry != cache.entries.end() && entry->state == PredictionState::Decoding) {
        cache.waited++;
        // Found again after each change: a worker may merge the entry into
        // another one that stands for the same file.
        cache.stateChanged.wait(lock, [&] {
            entry = findEntry(cache, path);
            return entry == cache.entries.end() || entry->state != PredictionState::Decoding;
        });
    }
    if (entry == cache.entries.end()) {
        cache.missed++;
        return false;
    }
    std::vector<Image> none;
    if (entry->state != PredictionState::Ready) {
        // Not started yet (the caller decodes it now), failed, or no room.
        eraseEntry(cache, entry, none);
        cache.missed++;
        return false;
    }
    Image decoded = entry->image;
    const int decodedFormat = entry->fileFormat;
    const FileStamp stamp = entry->stamp;
    std::string lines = std::move(entry->log);
    entry->state = PredictionState::Failed; // its image is the caller's now
    cache.ready.erase(entry->order);
    cache.held -= entry->bytes;
    eraseEntry(cache, entry, none);
    lock.unlock();
    cache.workAvailable.notify_all();

    if (now != stamp) {
        cache.codec.release(decoded);
        std::lock_guard relock(cache.mutex);
        cache.stale++;
        return false;
    }
    image = decoded;
    log = std::move(lines);
    if (fileFormat != nullptr) *fileFormat = decodedFormat;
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
        if (cache && !stopImageCache(*cache)) (void)cache.release(); // its workers still run
    }
    explicit operator bool() const { return cache != nullptr; }
    ImageCache &operator*() const { return *cache; }
    ImageCache *operator->() const { return cache.get(); }
};
EngineCache engineCache;

// What the engine's cache holds in names, as the main thread last saw it
// (workers only move names between entries or free them).
size_t predictionBytesSeen = 0;

void notePredictionBytes()
{
    if (!engineCache) {
        predictionBytesSeen = 0;
        return;
    }
    std::lock_guard lock(engineCache->mutex);
    predictionBytesSeen = engineCache->nameBytes;
}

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
                    ImageCodec{decodeImageData, releaseWithRaylib, raylibImageBytes, widenForUpload});
}

void stopImagePrediction()
{
    if (!engineCache) return;
    const bool stopped = stopImageCache(*engineCache);
    const char *wanted = std::getenv("EMAKI_STATS");
    if (wanted != nullptr && *wanted != '\0') {
        char line[256];
        int length;
        {
            std::lock_guard lock(engineCache->mutex); // a worker may still run
            length = std::snprintf(line, sizeof line, "stats: predicted images taken %d (waited for %d), stale %d, "
                                   "loaded the ordinary way %d, merged by file %d, too large to keep %d, "
                                   "not predicted %d\n", engineCache->taken, engineCache->waited,
                                   engineCache->stale, engineCache->missed, engineCache->merged,
                                   engineCache->tooLarge, engineCache->unnamed);
        }
        if (length > 0) {
            std::fwrite(line, 1, static_cast<size_t>(std::min<int>(length, sizeof line - 1)), stderr);
            std::fflush(stderr);
        }
    }
    // A worker still decoding (a file made to take long) is not waited for:
    // it finishes on its own, with the cache it was given.
    if (stopped) engineCache.cache.reset();
    else (void)engineCache.cache.release();
    predictionBytesSeen = 0;
}

bool imagePredictionRunning() { return static_cast<bool>(engineCache); }

void predictScriptImages(const std::string &scriptPath)
{
    if (!engineCache) return;
    try {
        // Only a regular file, read through one open that never waits.
        OpenedFile file;
        std::vector<unsigned char> source;
        if (openFile(scriptPath, file).verdict != FileVerdict::Readable || !readWholeFile(file, source)) return;
        const std::string_view text(reinterpret_cast<const char *>(source.data()), source.size());
        predictImages(*engineCache, predictedImageNames(text, engineCache->nameBudget), scriptImagesOwner(scriptPath));
    } catch (const std::exception &) {
        // Unreadable, or out of memory: the script's images load as they come.
    }
    notePredictionBytes();
}

// Running out of memory here costs only the prediction.
void predictImageFiles(const std::vector<std::string> &paths, const std::string &owner, bool urgent)
{
    try {
        if (engineCache) predictImages(*engineCache, paths, owner, urgent);
    } catch (const std::exception &) {
    }
    notePredictionBytes();
}

void dropImagePredictions(const std::string &owner)
{
    try {
        if (engineCache) dropPredictions(*engineCache, owner);
    } catch (const std::exception &) {
    }
    notePredictionBytes();
}

size_t imagePredictionBytes() { return predictionBytesSeen; }

Image decodeImageData(const char *path, const unsigned char *data, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX)) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] File is bigger than 2147483647 bytes, avoid using LoadFileData()", path);
        return Image{};
    }
    TraceLog(LOG_INFO, "FILEIO: [%s] File loaded successfully", path);
    return LoadImageFromMemory(GetFileExtension(path), data, static_cast<int>(size));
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

bool takePredictedImage(const char *path, const FileStamp &now, Image &image, int &fileFormat)
{
    if (!engineCache || path == nullptr) return false;
    try {
        std::string lines;
        const bool taken = takeImage(*engineCache, path, now, image, lines, &fileFormat);
        notePredictionBytes();
        if (!taken) return false;
        writeRaylibLines(lines);
        return true;
    } catch (const std::exception &) {
        return false; // the path could not even be copied: load it the ordinary way
    }
}
