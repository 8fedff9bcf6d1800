// system.notices: loads that gave nothing.
#include "system/notices.h"

namespace {

// Entries are kept in the order first seen and never exceed MAX_MISSED_LOADS.
std::vector<MissedLoad> missed;
unsigned long notKept = 0;

} // namespace

void noteMissedLoad(const char *kind, const char *path)
{
    if (!path || !*path) return;
    // An entry matches on kind and path together, so one path noted as both "image" and "font"
    // makes two entries.
    for (MissedLoad &entry : missed) {
        if (entry.path == path && entry.kind == kind) {
            entry.count++;
            return;
        }
    }
    // A new file arriving once the list is full is only counted. Each later load of that file
    // counts again.
    if (missed.size() >= MAX_MISSED_LOADS) {
        notKept++;
        return;
    }
    missed.push_back({kind, path, 1});
}

const std::vector<MissedLoad> &missedLoads() { return missed; }

unsigned long missedLoadsNotKept() { return notKept; }

void resetNotices()
{
    missed.clear();
    notKept = 0;
}
