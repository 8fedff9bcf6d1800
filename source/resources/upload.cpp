// resources.upload: image pixels laid out for the GPU, and their upload.
#include "resources/upload.h"

#include "system/abstraction.h"

#include <rlgl.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool widenable(const Image &image)
{
    return image.data != nullptr && image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8 && image.mipmaps == 1 &&
           image.width > 0 && image.height > 0;
}

size_t pixelCount(const Image &image) { return static_cast<size_t>(image.width) * static_cast<size_t>(image.height); }

} // namespace

void widenRgbToRgba(const unsigned char *rgb, unsigned char *rgba, size_t count)
{
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes read at a time (the fourth is the next pixel's red,
        // overwritten by the alpha); the last pixel is done byte by byte so
        // that nothing past the source is read.
        for (; i + 1 < count; i++) {
            uint32_t pixel;
            std::memcpy(&pixel, rgb + 3 * i, 4);
            pixel |= 0xFF000000u;
            std::memcpy(rgba + 4 * i, &pixel, 4);
        }
    }
    for (; i < count; i++) {
        rgba[4 * i] = rgb[3 * i];
        rgba[4 * i + 1] = rgb[3 * i + 1];
        rgba[4 * i + 2] = rgb[3 * i + 2];
        rgba[4 * i + 3] = 255;
    }
}

Image widenForUpload(Image image)
{
    if (!widenable(image)) return image;
    const size_t count = pixelCount(image);
    if (count > SIZE_MAX / 4) return image;
    // malloc, as raylib's decoder allocates (UnloadImage frees with free);
    // MemAlloc would clear memory about to be written whole.
    auto *rgba = static_cast<unsigned char *>(std::malloc(count * 4));
    if (rgba == nullptr) return image;
    widenRgbToRgba(static_cast<const unsigned char *>(image.data), rgba, count);
    std::free(image.data);
    image.data = rgba;
    image.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    return image;
}

Image narrowToFormat(Image image, int format)
{
    if (image.format == format) return image;
    if (image.data == nullptr || image.format != PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 ||
        format != PIXELFORMAT_UNCOMPRESSED_R8G8B8 || image.mipmaps != 1) {
        UnloadImage(image);
        return Image{};
    }
    const size_t count = pixelCount(image);
    auto *rgb = static_cast<unsigned char *>(std::malloc(count * 3));
    if (rgb == nullptr) {
        UnloadImage(image);
        return Image{};
    }
    const auto *rgba = static_cast<const unsigned char *>(image.data);
    for (size_t i = 0; i < count; i++) std::memcpy(rgb + 3 * i, rgba + 4 * i, 3);
    std::free(image.data);
    image.data = rgb;
    image.format = format;
    return image;
}

Texture uploadTexture(const Image &pixels, int format)
{
    if (pixels.format == format || pixels.width <= 0 || pixels.height <= 0 || pixels.mipmaps != 1)
        return LoadTextureFromImage(pixels);
    // raylib's lines about the upload name its format and its size: they are
    // held back and written as they read for a texture of the file's format.
    std::string held;
    captureRaylibLines(&held);
    const unsigned id = rlLoadTexture(pixels.data, pixels.width, pixels.height, pixels.format, pixels.mipmaps);
    captureRaylibLines(nullptr);
    size_t start = 0;
    while (start < held.size()) {
        size_t end = held.find('\n', start);
        end = end == std::string::npos ? held.size() : end + 1;
        const std::string_view line(held.data() + start, end - start);
        if (line.starts_with("DEBUG: TEXTURE: Load mipmap level 0 ")) {
            TraceLog(LOG_DEBUG, "TEXTURE: Load mipmap level %i (%i x %i), size: %i, offset: %i", 0, pixels.width,
                     pixels.height, GetPixelDataSize(pixels.width, pixels.height, format), 0);
        } else if (id != 0 && line.starts_with("INFO: TEXTURE: [ID ")) {
            TraceLog(LOG_INFO, "TEXTURE: [ID %i] Texture loaded successfully (%ix%i | %s | %i mipmaps)",
                     static_cast<int>(id), pixels.width, pixels.height,
                     rlGetPixelFormatName(static_cast<unsigned>(format)), pixels.mipmaps);
        } else {
            writeRaylibLines(std::string(line));
        }
        start = end;
    }
    return Texture{id, pixels.width, pixels.height, pixels.mipmaps, format};
}
