// Fuzz targets: the media files a game ships, each through the engine's own
// checked loader and on into raylib's decoders (a sanitized build of the
// raylib scripts/setup builds, on its memory platform: a software renderer
// and the null audio device, so no display or sound card is needed).
//
// One source, one target per kind of file (EMAKI_MEDIA_KIND):
//   image    loadImageFile, the pixel data the texture upload reads, then a
//            texture; the file name's extension follows the data's signature
//            (PNG, JPEG, BMP, GIF, QOI, DDS)
//   font     a TrueType/OpenType font rasterized with the text font's
//            code-point table
//   bmfont   a BMFont text with its page images: the first two bytes are the
//            text's length (little-endian), the rest is written as both
//            page0.png and page1.png
//   wav ogg mp3 qoa xm mod
//            the file as a sound effect (formats raylib decodes whole) and as
//            the music stream, played and fed through several refills at
//            spread positions
// A hang is a finding too: scripts/fuzz gives each input a time limit.
#include "fuzz_support.h"

#include "graphics/scriptdraw.h"
#include "resources/resources.h"

#include <raylib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifndef EMAKI_MEDIA_KIND
#error "EMAKI_MEDIA_KIND names the kind of file this target reads"
#endif

namespace {

const std::string_view kind = EMAKI_MEDIA_KIND;

bool startsWith(std::string_view data, std::string_view prefix) { return data.substr(0, prefix.size()) == prefix; }

// raylib picks an image reader by the file name's extension.
const char *imageExtension(std::string_view data)
{
    if (startsWith(data, "DDS ")) return ".dds";
    if (startsWith(data, "qoif")) return ".qoi";
    if (startsWith(data, "\xFF\xD8")) return ".jpg";
    if (startsWith(data, "BM")) return ".bmp";
    if (startsWith(data, "GIF")) return ".gif";
    return ".png";
}

// Reads every byte of the pixel data a texture upload takes from the image
// (each mipmap level in turn, as rlLoadTexture walks them), so that an image
// holding less than its size and format name is an AddressSanitizer report.
void touchPixelData(const Image &image)
{
    if (image.data == nullptr) return;
    fuzzsupport::check(image.width > 0 && image.height > 0 && image.mipmaps > 0,
                       "an image with pixel data has a size and a mipmap level");
    const unsigned char *bytes = static_cast<const unsigned char *>(image.data);
    size_t offset = 0;
    int width = image.width, height = image.height;
    unsigned sum = 0;
    for (int level = 0; level < image.mipmaps; level++) {
        size_t size = static_cast<size_t>(GetPixelDataSize(width, height, image.format));
        for (size_t i = 0; i < size; i += 61) sum += bytes[offset + i];
        if (size > 0) sum += bytes[offset + size - 1];
        offset += size;
        width = width / 2 < 1 ? 1 : width / 2;
        height = height / 2 < 1 ? 1 : height / 2;
    }
    asm volatile("" : : "r"(sum)); // the reads stay
}

void image(std::string_view data)
{
    std::string path = fuzzsupport::writeScratchFile(std::string("input") + imageExtension(data), data);
    // A file whose header names more than the engine's size limit is refused
    // before raylib sees it, as in a game; below the limit, a decoder must not
    // take more than a whole file of that size would.
    Image loaded = loadImageFile(path.c_str());
    touchPixelData(loaded);
    // The software renderer's upload of a huge image only costs time.
    if (loaded.data != nullptr && static_cast<int64_t>(loaded.width) * loaded.height <= 512 * 512) {
        Texture texture = LoadTextureFromImage(loaded);
        if (texture.id != 0) UnloadTexture(texture);
    }
    UnloadImage(loaded);
}

// The text font: the engine's code-point table at the size for scale 1.
void loadTextFontFile(const std::string &path)
{
    std::array<int, FONT_CODEPOINT_COUNT> codepoints = fontCodepoints();
    Font font = loadFontFileEx(path.c_str(), fontSizeForScale(1.0f), codepoints.data(), FONT_CODEPOINT_COUNT);
    releaseFont(font);
}

void font(std::string_view data)
{
    loadTextFontFile(fuzzsupport::writeScratchFile("input.ttf", data));
}

void bmfont(std::string_view data)
{
    if (data.size() < 2) return;
    size_t textSize = static_cast<unsigned char>(data[0]) | static_cast<size_t>(static_cast<unsigned char>(data[1])) << 8;
    data.remove_prefix(2);
    if (textSize > data.size()) textSize = data.size();
    std::string_view page = data.substr(textSize);
    fuzzsupport::writeScratchFile("page0.png", page);
    fuzzsupport::writeScratchFile("page1.png", page);
    std::string path = fuzzsupport::writeScratchFile("input.fnt", data.substr(0, textSize));
    // The start-up font (LoadFont), then the text font (LoadFontEx).
    Font fallback = loadFontFile(path.c_str());
    releaseFont(fallback);
    loadTextFontFile(path);
}

void sound(std::string_view data)
{
    std::string path = fuzzsupport::writeScratchFile("input." + std::string(kind), data);
    // raylib decodes a sound whole on loading; it has no such reader for
    // tracker modules.
    if (kind != "xm" && kind != "mod") {
        Sound sound = loadSoundFile(path.c_str());
        // The audio thread divides by the size of what it plays: a sound of no
        // frames must not load (whether the thread mixes it here is chance).
        if (soundHeld(sound)) fuzzsupport::check(sound.frameCount > 0, "a sound that loads has frames to play");
        PlaySound(sound);
        releaseSound(sound);
    }
    Music music = loadMusicFile(path.c_str());
    if (musicHeld(music)) {
        PlayMusicStream(music);
        // Each seek marks both halves of the stream's buffer as played, so the
        // next update decodes two more (tracker modules do not seek and go on
        // from where they are).
        float length = GetMusicTimeLength(music);
        for (int step = 0; step < 6; step++) {
            UpdateMusicStream(music);
            SeekMusicStream(music, length * static_cast<float>(step) / 6.0f);
        }
        UpdateMusicStream(music);
    }
    releaseMusic(music);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::quietConsole();
    if (!std::getenv("EMAKI_FUZZ_VERBOSE")) SetTraceLogLevel(LOG_NONE);
    InitWindow(64, 64, "emaki media fuzz");
    InitAudioDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    std::string_view data(reinterpret_cast<const char *>(bytes), size);
    if (kind == "image") image(data);
    else if (kind == "font") font(data);
    else if (kind == "bmfont") bmfont(data);
    else sound(data);
    return 0;
}
