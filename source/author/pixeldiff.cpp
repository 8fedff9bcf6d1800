// author.pixeldiff: pictures compared pixel by pixel.
#include "author/pixeldiff.h"

#include <cstdlib>

// Pixels are read 4 bytes at a time as RGBA, and only the first three channels are compared, so
// alpha never makes a pixel differ.
PixelDiff comparePixels(const Pixels &expected, const Pixels &actual, int channelTolerance, Pixels *diff)
{
    PixelDiff out;
    // The total comes from the expected picture alone, in long long: 640x480 gives 307200. On a
    // size mismatch every one of them counts as differing, and diff is left as it was.
    out.total = static_cast<long long>(expected.width) * expected.height;
    if (expected.width != actual.width || expected.height != actual.height) {
        out.sameSize = false;
        out.differing = out.total;
        return out;
    }
    if (diff) {
        diff->width = expected.width;
        diff->height = expected.height;
        // Filling with 255 leaves each diff pixel's alpha opaque, since the loop below writes only
        // the colour channels.
        diff->rgba.assign(expected.rgba.size(), 255);
    }
    for (long long p = 0; p < out.total; p++) {
        const unsigned char *e = &expected.rgba[static_cast<size_t>(p) * 4];
        const unsigned char *a = &actual.rgba[static_cast<size_t>(p) * 4];
        bool differs = false;
        for (int c = 0; c < 3; c++)
            if (std::abs(e[c] - a[c]) > channelTolerance) differs = true;
        if (differs) out.differing++;
        if (diff) {
            unsigned char *d = &diff->rgba[static_cast<size_t>(p) * 4];
            // The channel sum is at most 765, and 765/12 is 63, so grey runs from 128 for black to
            // 191 for white: the picture is kept but faded toward mid grey.
            const unsigned char grey = static_cast<unsigned char>(128 + (e[0] + e[1] + e[2]) / 12);
            d[0] = differs ? 255 : grey;
            d[1] = differs ? 0 : grey;
            d[2] = differs ? 0 : grey;
        }
    }
    return out;
}

