// media_sweep: loads each media file named on the command line through the
// engine's checked loaders, against whichever raylib the dynamic linker
// gives it, and prints what came of it: one line per loader, "sweep" TAB
// loader TAB result. scripts/media_sweep runs it once with the unpatched
// raylib and once with ours and compares the lines.
//
//   image  loadImageFile: size, format, mipmaps and a hash of the pixel
//          data (every level, as the texture upload reads it); then
//          loadTextureFile: whether the upload gave a texture, and its size
//   fontex loadFontFileEx at the text font's size with its code points;
//   font   loadFontFile (the start-up font): glyph count, base size, a hash
//          of every glyph's metrics and image, and of the atlas read back
//          from the GPU
//   sound  loadSoundFile: frames; and the file decoded whole (LoadWave, what
//          the sound is made from): rate, sample size, channels, frames and
//          a hash of the samples
//   music  loadMusicFile: frames, rate, sample size, channels; the stream is
//          then played through a few refills
// A refused file gives "refused". The loaders are chosen by extension, as
// raylib chooses its readers. The tool needs a display (a hidden window
// holds the GL context) and an audio device (ALSA's null device will do).
#include "graphics/scriptdraw.h"
#include "resources/filecheck.h"
#include "resources/resources.h"

#include <raylib.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Hash {
    uint64_t value = 14695981039346656037ull; // FNV-1a

    void add(const void *data, size_t size)
    {
        const unsigned char *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; i++) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    template <typename T> void addValue(const T &v) { add(&v, sizeof v); }

    std::string text() const
    {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(value));
        return out;
    }
};

void report(const char *loader, const std::string &result)
{
    std::printf("sweep\t%s\t%s\n", loader, result.c_str());
    std::fflush(stdout);
}

// Whether the path ends in one of the extensions (any case), as the engine's
// checks tell a file's kind.
bool oneOf(const std::string &path, std::initializer_list<const char *> extensions)
{
    for (const char *e : extensions)
        if (hasFileExtension(path, e)) return true;
    return false;
}

// The bytes of an image's pixel data, every mipmap level.
void hashImageData(Hash &hash, const Image &image)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(image.data);
    int width = image.width, height = image.height;
    size_t offset = 0;
    for (int level = 0; level < image.mipmaps; level++) {
        size_t size = static_cast<size_t>(GetPixelDataSize(width, height, image.format));
        hash.add(bytes + offset, size);
        offset += size;
        width = width / 2 < 1 ? 1 : width / 2;
        height = height / 2 < 1 ? 1 : height / 2;
    }
}

std::string imageText(const Image &image)
{
    Hash hash;
    hashImageData(hash, image);
    char out[160];
    std::snprintf(out, sizeof out, "%dx%d format=%d mipmaps=%d pixels=%s", image.width, image.height, image.format,
                  image.mipmaps, hash.text().c_str());
    return out;
}

void sweepImage(const std::string &path)
{
    Image image = loadImageFile(path.c_str());
    report("image", image.data == nullptr ? "refused" : "loaded " + imageText(image));
    UnloadImage(image);
    Texture texture = loadTextureFile(path.c_str());
    char out[80];
    std::snprintf(out, sizeof out, "loaded %dx%d mipmaps=%d", texture.width, texture.height, texture.mipmaps);
    report("texture", texture.id == 0 ? "refused" : out);
    releaseTexture(texture);
}

std::string fontText(const Font &font)
{
    Hash glyphs;
    for (int i = 0; i < font.glyphCount && font.glyphs != nullptr; i++) {
        const GlyphInfo &g = font.glyphs[i];
        glyphs.addValue(g.value);
        glyphs.addValue(g.offsetX);
        glyphs.addValue(g.offsetY);
        glyphs.addValue(g.advanceX);
        if (font.recs != nullptr) glyphs.addValue(font.recs[i]);
        glyphs.addValue(g.image.width);
        glyphs.addValue(g.image.height);
        glyphs.addValue(g.image.format);
        if (g.image.data != nullptr) hashImageData(glyphs, g.image);
    }
    std::string atlas = "none";
    if (font.texture.id != 0) {
        Image pixels = LoadImageFromTexture(font.texture);
        atlas = imageText(pixels);
        UnloadImage(pixels);
    }
    char out[320];
    std::snprintf(out, sizeof out, "loaded base=%d glyphs=%d padding=%d metrics=%s atlas %s", font.baseSize,
                  font.glyphCount, font.glyphPadding, glyphs.text().c_str(), atlas.c_str());
    return out;
}

void sweepFont(const std::string &path)
{
    std::array<int, FONT_CODEPOINT_COUNT> codepoints = fontCodepoints();
    Font text = loadFontFileEx(path.c_str(), fontSizeForScale(1.0f), codepoints.data(), FONT_CODEPOINT_COUNT);
    report("fontex", fontHeld(text) ? fontText(text) : "refused");
    releaseFont(text);
    // The engine gives raylib's built-in font for a start-up font it refuses.
    Font startup = loadFontFile(path.c_str());
    bool builtIn = startup.texture.id == GetFontDefault().texture.id;
    report("font", !builtIn && fontHeld(startup) ? fontText(startup) : "refused");
    releaseFont(startup);
}

void sweepSound(const std::string &path, bool tracker)
{
    // raylib decodes no tracker module whole.
    if (!tracker) {
        Sound sound = loadSoundFile(path.c_str());
        if (!soundHeld(sound)) {
            report("sound", "refused");
        } else {
            Wave wave = LoadWave(path.c_str());
            Hash hash;
            if (wave.data != nullptr)
                hash.add(wave.data, static_cast<size_t>(wave.frameCount) * wave.channels * (wave.sampleSize / 8));
            char out[200];
            std::snprintf(out, sizeof out, "loaded frames=%u wave rate=%u size=%u channels=%u frames=%u samples=%s",
                          sound.frameCount, wave.sampleRate, wave.sampleSize, wave.channels, wave.frameCount,
                          hash.text().c_str());
            report("sound", out);
            UnloadWave(wave);
        }
        releaseSound(sound);
    }
    Music music = loadMusicFile(path.c_str());
    if (!musicHeld(music)) {
        report("music", "refused");
    } else {
        char out[160];
        std::snprintf(out, sizeof out, "loaded frames=%u rate=%u size=%u channels=%u", music.frameCount,
                      music.stream.sampleRate, music.stream.sampleSize, music.stream.channels);
        report("music", out);
        PlayMusicStream(music);
        for (int i = 0; i < 4; i++) UpdateMusicStream(music);
    }
    releaseMusic(music);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: media_sweep FILE...\n");
        return 2;
    }
    // Which raylib this run has, for the record.
    Dl_info where = {};
    report("raylib", dladdr(reinterpret_cast<void *>(&InitWindow), &where) && where.dli_fname ? where.dli_fname : "?");
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "media sweep");
    InitAudioDevice();
    if (!IsWindowReady() || !IsAudioDeviceReady()) {
        std::fprintf(stderr, "media_sweep: no %s\n", IsWindowReady() ? "audio device" : "window");
        return 2;
    }
    for (int i = 1; i < argc; i++) {
        std::string path = argv[i];
        report("file", path);
        if (oneOf(path, {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif", ".qoi", ".dds", ".hdr", ".psd", ".pic",
                        ".pnm", ".ktx", ".pkm", ".pvr", ".astc"}))
            sweepImage(path);
        else if (oneOf(path, {".ttf", ".otf", ".fnt"}))
            sweepFont(path);
        else if (oneOf(path, {".wav", ".ogg", ".mp3", ".qoa", ".flac"}))
            sweepSound(path, false);
        else if (oneOf(path, {".xm", ".mod"}))
            sweepSound(path, true);
        else
            report("skipped", "not a media file");
    }
    CloseAudioDevice();
    CloseWindow();
    return 0;
}
