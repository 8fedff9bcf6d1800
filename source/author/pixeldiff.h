// author.pixeldiff: pictures compared pixel by pixel.
#pragma once

#include <vector>

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

struct PixelDiff {
    bool sameSize = true;
    long long differing = 0, total = 0;
};
// Compares two pictures; a pixel differs when a channel differs by more than
// channelTolerance. diff (if given) gets a picture of the expected one, faded
// to grey, with the differing pixels red.
PixelDiff comparePixels(const Pixels &expected, const Pixels &actual, int channelTolerance, Pixels *diff);

