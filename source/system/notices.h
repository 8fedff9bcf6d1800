// system.notices: loads that gave nothing, kept for the author to see.
//
// A missing or unreadable image, font, sound or music file is not fatal: the
// engine logs a line among hundreds and draws or plays nothing. The loaders
// note each such load here; emaki --dev shows the notes in the window.
// Distinct files only, each with a count; at most MAX_MISSED_LOADS are kept
// and the rest are counted. Main thread only.
#pragma once

#include <string>
#include <vector>

struct MissedLoad {
    std::string kind; // "image", "font", "sound", "music"
    std::string path;
    unsigned long count = 0;
};

constexpr size_t MAX_MISSED_LOADS = 32;

// Notes a load of path that gave nothing. An empty path (a setting left out)
// is not noted: nothing was asked for.
void noteMissedLoad(const char *kind, const char *path);

// The files noted, in the order first seen.
const std::vector<MissedLoad> &missedLoads();

// Loads of files beyond the first MAX_MISSED_LOADS.
unsigned long missedLoadsNotKept();

// Forgets every note.
void resetNotices();
