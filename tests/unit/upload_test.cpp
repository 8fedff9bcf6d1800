// Pixels widened for the upload and their textures: the same pixels, the
// texture and raylib's line naming the file's own format.
#include "support/engine_fixture.h"
#include "resources/upload.h"
#include "system/abstraction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Tests the widening of three-byte RGB pixels to four-byte RGBA for texture upload. widenRgbToRgba
// copies each pixel and adds an alpha of 255. widenForUpload turns a single-level R8G8B8 image
// into R8G8B8A8 and leaves any other image as it is, and narrowToFormat gives the original bytes
// back. uploadTexture sends the four-byte data, but the texture and its log line report the file's
// own format. Every input comes from rgbPixels, so the expected bytes are recomputed rather than
// stored. SetUp calls routeRaylibLog after the base setup, and the texture test then reads
// raylib's INFO line from captured stdout.
class Upload : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        routeRaylibLog();
    }
};

// Byte i is (i * 37 + 11) mod 256, so neighbouring bytes differ and a shifted or swapped channel
// shows. For example, bytes 0, 1 and 2 are 11, 48 and 85.
std::vector<unsigned char> rgbPixels(size_t count)
{
    std::vector<unsigned char> rgb(count * 3);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<unsigned char>(i * 37 + 11);
    return rgb;
}

Image rgbImage(int width, int height)
{
    const std::vector<unsigned char> rgb = rgbPixels(static_cast<size_t>(width) * height);
    // The pixels are copied into malloc'd memory because each image made here is later released
    // through UnloadImage.
    void *data = std::malloc(rgb.size());
    std::memcpy(data, rgb.data(), rgb.size());
    return Image{data, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8};
}

TEST_F(Upload, EveryPixelKeepsItsColourAndGainsAnOpaqueAlpha)
{
    // One pixel (no four-byte read possible), two, and an odd count; the
    // guard byte past the end must stay untouched.
    for (size_t count : {size_t(1), size_t(2), size_t(7), size_t(1920)}) {
        const std::vector<unsigned char> rgb = rgbPixels(count);
        // One guard byte of 0xAB sits past the count * 4 bytes the widening may write. For one
        // pixel, rgba is 5 bytes and only the first 4 may change.
        std::vector<unsigned char> rgba(count * 4 + 1, 0xAB);
        widenRgbToRgba(rgb.data(), rgba.data(), count);
        for (size_t i = 0; i < count; i++) {
            ASSERT_EQ(std::memcmp(&rgba[4 * i], &rgb[3 * i], 3), 0) << count << " pixels, pixel " << i;
            ASSERT_EQ(rgba[4 * i + 3], 255) << count << " pixels, pixel " << i;
        }
        EXPECT_EQ(rgba[count * 4], 0xAB) << count << " pixels";
    }
}

TEST_F(Upload, OnlyOneLevelRgbIsWidenedAndNarrowingGivesTheFileBack)
{
    // A 5 × 3 image is 15 pixels, so rgbPixels(15) below gives the bytes the narrowed image must
    // match.
    Image wide = widenForUpload(rgbImage(5, 3));
    EXPECT_EQ(wide.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    Image back = narrowToFormat(wide, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    ASSERT_EQ(back.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    const std::vector<unsigned char> rgb = rgbPixels(15);
    EXPECT_EQ(std::memcmp(back.data, rgb.data(), rgb.size()), 0);
    UnloadImage(back);

    // Other formats, and an image with mipmaps, are left as they are.
    Image gray = {std::malloc(4), 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
    Image levels = rgbImage(4, 4);
    levels.mipmaps = 2;
    // Only the data pointer and format are compared, so gray's uninitialised bytes do not matter.
    // Each image is unloaded once, through the result that is expected to share its data.
    for (Image image : {gray, levels}) {
        Image same = widenForUpload(image);
        EXPECT_EQ(same.data, image.data);
        EXPECT_EQ(same.format, image.format);
        UnloadImage(same);
    }
}

TEST_F(Upload, TheTextureAndItsLineNameTheFilesFormat)
{
    Image wide = widenForUpload(rgbImage(6, 4));
    Texture texture{};
    // uploadTexture is given the widened image plus the format to report. The recorded
    // rlLoadTexture call below must still carry R8G8B8A8 as its fourth argument.
    const std::string out = captureStdout([&] { texture = uploadTexture(wide, PIXELFORMAT_UNCOMPRESSED_R8G8B8); });
    UnloadImage(wide);
    ASSERT_NE(texture.id, 0u);
    EXPECT_EQ(texture.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    EXPECT_EQ(texture.width, 6);
    EXPECT_EQ(texture.height, 4);
    EXPECT_EQ(out, "INFO: TEXTURE: [ID " + std::to_string(texture.id) +
                       "] Texture loaded successfully (6x4 | R8G8B8 | 1 mipmaps)\n");
    // The upload itself is four-byte.
    const auto uploads = fake::callsNamed("rlLoadTexture");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[3], PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    UnloadTexture(texture);
}

} // namespace
