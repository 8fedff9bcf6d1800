// resources: loading and releasing textures, fonts, music and sounds.
#include "resources/resources.h"

#include "resources/filecheck.h"
#include "resources/imagecache.h"
#include "resources/scriptscan.h"
#include "resources/upload.h"
#include "system/abstraction.h"
#include "system/config.h"
#include "system/notices.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

int liveTextureCount = 0;
uint64_t textureBytesHeld = 0;
uint64_t textureMemoryLimit = DEFAULT_TEXTURE_MEMORY_MB << 20;

void resetResourceCount()
{
    liveTextureCount = 0;
    textureBytesHeld = 0;
    textureMemoryLimit = DEFAULT_TEXTURE_MEMORY_MB << 20;
}

void startTextureMemoryLimit(const std::string &confName)
{
    const std::string value = parseConf("texture_memory", confName);
    if (value.empty()) return;
    int megabytes = 0;
    if (parseSettingInt(value, megabytes) && megabytes > 0) {
        textureMemoryLimit = static_cast<uint64_t>(megabytes) << 20;
        return;
    }
    debugWriteln("Setting TEXTURE_MEMORY_MB: '", value, "' is not a whole number of MiB above 0; the limit stays ",
                 textureMemoryLimit >> 20, " MiB");
}

//----------------------------------------------------------------------------
// Images and textures
//----------------------------------------------------------------------------

namespace {

bool imageFileUsable(const char *path) { return fileUsable(checkImageFile(path), "Image", path); }

uint64_t textureBytes(const Texture &texture)
{
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) return 0;
    // A 4x4 square: whole blocks of a compressed format, 16 of any other pixel.
    return static_cast<uint64_t>(texture.width) * static_cast<uint64_t>(texture.height) *
           static_cast<uint64_t>(GetPixelDataSize(4, 4, texture.format)) / 16;
}

// Bytes given back on a release: never below 0, whatever made the texture.
void giveBackTextureBytes(const Texture &texture)
{
    const uint64_t bytes = textureBytes(texture);
    textureBytesHeld -= bytes < textureBytesHeld ? bytes : textureBytesHeld;
}

// False, with the line, when the textures held and `more` bytes would pass
// the limit: the image is refused as one that cannot be loaded.
bool roomForTexture(uint64_t more, const char *path)
{
    if (textureBytesHeld + more <= textureMemoryLimit) return true;
    const uint64_t mib = (textureBytesHeld + more + (uint64_t{1} << 20) - 1) >> 20;
    debugWriteln("Image could not be loaded (textures would hold ", mib, " MiB, beyond the limit of ",
                 textureMemoryLimit >> 20, " MiB set by TEXTURE_MEMORY_MB): ", path);
    return false;
}

// What the image's header says it takes once decoded (0 when unread): a
// load that cannot fit is refused before anything is decoded.
uint64_t declaredImageBytes(const char *path)
{
    OpenedFile file;
    if (openFile(path, file).verdict != FileVerdict::Readable) return 0;
    return leastDecodedBytes(file, path);
}

} // namespace

// An image decoded ahead of time (resources/imagecache) only needs its
// upload, which is what LoadTexture does after decoding.
Texture loadTextureFile(const char *path)
{
    beginImageLoadTiming();
    Texture texture = {};
    Image image;
    int fileFormat = 0;
    if (!imageFileUsable(path) || !roomForTexture(declaredImageBytes(path), path)) {
        // refused: the empty texture
    } else if (!takePredictedImage(path, fileStamp(path), image, fileFormat)) {
        texture = LoadTexture(path);
    } else {
        texture = uploadTexture(image, fileFormat);
        UnloadImage(image);
    }
    endImageLoadTiming();
    // The header gives the least an image takes; what was uploaded is exact.
    if (texture.id != 0 && !roomForTexture(textureBytes(texture), path)) {
        UnloadTexture(texture);
        texture = Texture{};
    }
    if (texture.id == 0) noteMissedLoad("image", path);
    return trackTexture(texture);
}

Texture loadSmoothTextureFile(const char *path)
{
    Texture texture = loadTextureFile(path);
    if (texture.id != 0) SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
    return texture;
}

Image loadImageFile(const char *path)
{
    Image image{};
    int fileFormat = 0;
    if (!imageFileUsable(path)) {
        // refused: the empty image
    } else if (takePredictedImage(path, fileStamp(path), image, fileFormat)) {
        image = narrowToFormat(image, fileFormat); // laid out for an upload: back to the file's own
        if (image.data == nullptr) image = LoadImage(path);
    } else {
        image = LoadImage(path);
    }
    if (image.data == nullptr) noteMissedLoad("image", path);
    return image;
}

//----------------------------------------------------------------------------
// Files raylib reads
//----------------------------------------------------------------------------

namespace {

// raylib's file reads (images, fonts, sounds, module music), each through
// one open that never waits: a FIFO renamed into a path the engine checked
// is refused rather than read for ever. An image is checked again on the
// descriptor it is read from, so that what is decoded is what was checked.
// The lines are raylib's own.
unsigned char *readFileForRaylib(const char *fileName, int *dataSize)
{
    *dataSize = 0;
    if (fileName == nullptr) {
        TraceLog(LOG_WARNING, "FILEIO: File name provided is not valid");
        return nullptr;
    }
    OpenedFile file;
    const FileCheck opened = openFile(fileName, file);
    if (opened.verdict == FileVerdict::Refused) {
        fileUsable(opened, "File", fileName);
        return nullptr;
    }
    if (opened.verdict == FileVerdict::Unreadable) {
        if (opened.reason == "cannot be opened") TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to open file", fileName);
        else TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to read file", fileName);
        return nullptr;
    }
    if (file.stamp.size > INT_MAX) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] File is bigger than 2147483647 bytes, avoid using LoadFileData()", fileName);
        return nullptr;
    }
    if (namesImageFile(fileName) && !fileUsable(checkOpenedImageFile(file, fileName), "Image", fileName))
        return nullptr;
    auto *data = static_cast<unsigned char *>(MemAlloc(static_cast<unsigned int>(file.stamp.size)));
    if (data == nullptr) {
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to allocated memory for file reading", fileName);
        return nullptr;
    }
    if (!readFileInto(file, data, static_cast<size_t>(file.stamp.size))) {
        MemFree(data);
        TraceLog(LOG_WARNING, "FILEIO: [%s] Failed to read file", fileName);
        return nullptr;
    }
    *dataSize = static_cast<int>(file.stamp.size);
    TraceLog(LOG_INFO, "FILEIO: [%s] File loaded successfully", fileName);
    return data;
}

} // namespace

void startFileReading() { SetLoadFileDataCallback(readFileForRaylib); }

Texture trackTexture(Texture texture)
{
    if (texture.id != 0) {
        liveTextureCount++;
        textureBytesHeld += textureBytes(texture);
    }
    return texture;
}

void releaseTexture(Texture &texture)
{
    if (texture.id != 0) {
        UnloadTexture(texture);
        liveTextureCount--;
        giveBackTextureBytes(texture);
    }
    texture = Texture{};
}

//----------------------------------------------------------------------------
// Fonts
//----------------------------------------------------------------------------

namespace {

bool fontFileUsable(const char *path) { return fileUsable(checkFontFile(path), "Font", path); }

// Counts the atlas of a font just loaded, unless it is raylib's built-in font
// (what raylib hands out when a font file cannot be loaded).
Font trackFont(Font font)
{
    if (font.texture.id != 0 && font.texture.id != GetFontDefault().texture.id) {
        liveTextureCount++;
        textureBytesHeld += textureBytes(font.texture);
    }
    return font;
}

} // namespace

bool fontHeld(const Font &font) { return font.texture.id != 0 || font.glyphs != nullptr; }

Font loadFontFile(const char *path)
{
    // raylib's built-in font, as raylib gives for a font file it cannot load.
    const Font font = fontFileUsable(path) ? trackFont(LoadFont(path)) : GetFontDefault();
    if (font.texture.id == GetFontDefault().texture.id) noteMissedLoad("font", path);
    return font;
}

Font loadFontFileEx(const char *path, int fontSize, const int *codepoints, int codepointCount)
{
    const Font font = fontFileUsable(path) ? trackFont(LoadFontEx(path, fontSize, codepoints, codepointCount)) : Font{};
    if (!fontHeld(font)) noteMissedLoad("font", path);
    return font;
}

void releaseFont(Font &font)
{
    // raylib's built-in font belongs to raylib; a font without a texture
    // (glyphs only) still has its glyph data to free.
    if (fontHeld(font) && font.texture.id != GetFontDefault().texture.id) {
        UnloadFont(font);
        if (font.texture.id != 0) {
            liveTextureCount--;
            giveBackTextureBytes(font.texture);
        }
    }
    font = Font{};
}

//----------------------------------------------------------------------------
// Music streams and sounds
//----------------------------------------------------------------------------

bool musicHeld(const Music &stream) { return stream.stream.buffer != nullptr || stream.ctxData != nullptr; }

namespace {

// A file the check passed but raylib's decoder refused (it warns on its own
// line) is refused in the engine's words too, as the check refuses one.
void sayUndecoded(const FileCheck &check, const char *kind, const char *path)
{
    if (check.verdict == FileVerdict::Readable) debugWriteln(kind, " could not be loaded (it could not be decoded): ", path);
}

// Without an audio device raylib can make no stream or sound, and its own
// line ("Music file could not be opened") blames the file: say why instead.
bool audioDeviceOpen(const char *kind, const char *path)
{
    if (IsAudioDeviceReady()) return true;
    debugWriteln(kind, " could not be loaded (no audio device is open): ", path);
    return false;
}

} // namespace

namespace {

// The bytes each stream read from memory plays from (raylib's decoders read
// them as it plays), by the stream's buffer: freed with the stream, once.
std::map<const void *, std::unique_ptr<unsigned char[]>> musicBytes;

const void *musicKey(const Music &stream)
{
    return stream.stream.buffer != nullptr ? static_cast<const void *>(stream.stream.buffer) : stream.ctxData;
}

// The extension raylib picks a music reader by (from the path's last dot, in
// lower case), when it is one whose reader streams from the file by path:
// such files are read here once and streamed from memory. Tracker modules
// are read whole by raylib through readFileForRaylib already.
std::string streamedFromPath(const std::string &path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    std::string ext = path.substr(dot);
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char *known : {".wav", ".ogg", ".mp3", ".qoa", ".flac"})
        if (ext == known) return ext;
    return std::string();
}

// raylib's lines for a stream loaded from memory, in the words it uses for
// one loaded by path.
std::string linesAsFromPath(const std::string &lines, const char *path)
{
    const std::string loaded = "INFO: FILEIO: Music data loaded successfully\n";
    const std::string failed = "WARNING: FILEIO: Music data could not be loaded\n";
    std::string out;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        end = end == std::string::npos ? lines.size() : end + 1;
        const std::string line = lines.substr(start, end - start);
        if (line == loaded) out += std::string("INFO: FILEIO: [") + path + "] Music file loaded successfully\n";
        else if (line == failed) out += std::string("WARNING: FILEIO: [") + path + "] Music file could not be opened\n";
        else out += line;
        start = end;
    }
    return out;
}

void sayNotOpened(const char *path) { TraceLog(LOG_WARNING, "FILEIO: [%s] Music file could not be opened", path); }

// A music file of a streamed format, opened once without waiting, checked on
// its descriptor, read whole and streamed from memory: a FIFO or another file
// renamed into the path after the check is never opened. The console reads as
// when raylib opened the file by its path.
Music loadStreamedMusic(const char *path, const std::string &ext)
{
    Music stream{};
    OpenedFile file;
    FileCheck check = openFile(path, file);
    if (check.verdict == FileVerdict::Readable) check = checkOpenedSoundFile(file, path);
    if (check.verdict == FileVerdict::Readable && static_cast<uint64_t>(file.stamp.size) > MAX_MUSIC_FILE_BYTES)
        check = FileCheck{FileVerdict::Refused, "it is larger than " + std::to_string(MAX_MUSIC_FILE_BYTES >> 20) +
                                                    " MiB"};
    if (!fileUsable(check, "Music", path)) {
        noteMissedLoad("music", path);
        return stream;
    }
    if (!audioDeviceOpen("Music", path)) return stream;
    // Missing, empty or a directory: raylib's readers fail on it without a
    // word of their own.
    const size_t size = check.verdict == FileVerdict::Readable ? static_cast<size_t>(file.stamp.size) : 0;
    std::unique_ptr<unsigned char[]> bytes(size > 0 ? new (std::nothrow) unsigned char[size] : nullptr);
    if (bytes == nullptr || !readFileInto(file, bytes.get(), size)) {
        sayNotOpened(path);
        noteMissedLoad("music", path);
        return stream;
    }
    std::string lines;
    captureRaylibLines(&lines);
    stream = LoadMusicStreamFromMemory(ext.c_str(), bytes.get(), static_cast<int>(size));
    captureRaylibLines(nullptr);
    if (musicHeld(stream) && (stream.frameCount == 0 || stream.stream.buffer == nullptr)) {
        // raylib refuses a stream that never fills a buffer when it opens a
        // file by path; from memory it does not, so it is refused here alike.
        const size_t loadedLine = lines.find("INFO: FILEIO: Music data loaded successfully\n");
        writeRaylibLines(lines.substr(0, loadedLine));
        if (stream.frameCount == 0) TraceLog(LOG_WARNING, "FILEIO: [%s] Music file holds no audio frames", path);
        releaseMusic(stream);
        sayNotOpened(path);
        sayUndecoded(check, "Music", path);
        noteMissedLoad("music", path);
        return stream;
    }
    writeRaylibLines(linesAsFromPath(lines, path));
    if (!musicHeld(stream)) {
        sayUndecoded(check, "Music", path);
        noteMissedLoad("music", path);
        return stream;
    }
    musicBytes[musicKey(stream)] = std::move(bytes);
    return stream;
}

} // namespace

Music loadMusicFile(const char *path)
{
    const std::string ext = streamedFromPath(path);
    if (!ext.empty()) return loadStreamedMusic(path, ext);
    // raylib feeds a stream by reading until a buffer is full, going back to
    // the start at the end: a file with no frames to read never fills one.
    FileCheck check = checkSoundFile(path);
    Music stream{};
    if (!fileUsable(check, "Music", path)) {
        noteMissedLoad("music", path);
        return stream;
    }
    if (!audioDeviceOpen("Music", path)) return stream;
    stream = LoadMusicStream(path);
    if (!musicHeld(stream)) {
        sayUndecoded(check, "Music", path);
        noteMissedLoad("music", path);
    }
    return stream;
}

void releaseMusic(Music &stream)
{
    if (musicHeld(stream)) {
        StopMusicStream(stream);
        void *leftByRaylib = nullptr;
#if RAYLIB_VERSION_MAJOR == 6 && RAYLIB_VERSION_MINOR == 0
        // raylib 6.0 closes a WAV stream's decoder but never frees the block
        // it allocated for it (with malloc's calloc): one per WAV loaded.
        if (stream.ctxType == MUSIC_CONTEXT_WAV) leftByRaylib = stream.ctxData;
#endif
        const void *key = musicKey(stream);
        UnloadMusicStream(stream);
        std::free(leftByRaylib);
        // The decoder is closed: the bytes it read from go with it.
        musicBytes.erase(key);
    }
    stream = Music{};
}

bool soundHeld(const Sound &sound) { return sound.stream.buffer != nullptr; }

Sound loadSoundFile(const char *path)
{
    // A sound with no frames divides by zero on the audio thread: such a file
    // is refused. raylib's WAV reader keeps to the frames a file cut short holds.
    FileCheck check = checkSoundFile(path);
    Sound sound{};
    if (!fileUsable(check, "Sound", path)) {
        noteMissedLoad("sound", path);
        return sound;
    }
    if (!audioDeviceOpen("Sound", path)) return sound;
    sound = LoadSound(path);
    if (!soundHeld(sound)) {
        sayUndecoded(check, "Sound", path);
        noteMissedLoad("sound", path);
    }
    return sound;
}

void releaseSound(Sound &sound)
{
    if (soundHeld(sound)) UnloadSound(sound);
    sound = Sound{};
}
