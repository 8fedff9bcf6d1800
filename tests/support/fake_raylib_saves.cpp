// The recording raylib stand-in: what saves use to read the frame and make a
// thumbnail, and to put the music back where it was.
#include "support/fake_raylib.h"

#include <cstdlib>
#include <cstring>
#include <string>

using fake::record;
using fake::state;

extern "C" {

// The frame: the screen's size, every pixel opaque grey.
Image LoadImageFromScreen(void)
{
    const fake::State &s = state();
    record("LoadImageFromScreen", {double(s.screenWidth), double(s.screenHeight)});
    Image image{nullptr, s.screenWidth, s.screenHeight, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    const size_t bytes = static_cast<size_t>(s.screenWidth) * static_cast<size_t>(s.screenHeight) * 4;
    image.data = std::malloc(bytes);
    if (image.data) std::memset(image.data, 0x80, bytes);
    return image;
}

// The stand-ins below run on the saves' writer thread: they record nothing.
Image ImageCopy(Image image)
{
    Image copy = image;
    copy.data = nullptr;
    if (image.data == nullptr) return copy;
    const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    copy.data = std::malloc(bytes);
    if (copy.data) std::memcpy(copy.data, image.data, bytes);
    return copy;
}

void ImageFormat(Image *image, int newFormat) { image->format = newFormat; }

// "PNG" bytes naming the size, enough for a save's file form.
unsigned char *ExportImageToMemory(Image image, const char *, int *fileSize)
{
    const std::string text = "\x89PNG fake " + std::to_string(image.width) + "x" + std::to_string(image.height);
    auto *bytes = static_cast<unsigned char *>(std::malloc(text.size()));
    if (!bytes) return nullptr;
    std::memcpy(bytes, text.data(), text.size());
    *fileSize = static_cast<int>(text.size());
    return bytes;
}

void SeekMusicStream(Music, float position) { record("SeekMusicStream", {double(position)}); }

float GetMusicTimePlayed(Music) { return 0.0f; }

} // extern "C"
