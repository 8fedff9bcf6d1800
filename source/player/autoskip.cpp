// player.autoskip: auto-advance, and the pages this player has read.
#include "player/autoskip.h"

#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "dialogs/dialogtext.h"
#include "player/backlog.h"
#include "player/lasting.h"
#include "player/playersettings.h"
#include "player/settingsscreen.h"
#include "system/clock.h"
#include "variables/variables.h"

#include <raylib.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <optional>

AutoAdvance autoAdvance;
bool (*autoVoicePlaying)() = nullptr;

namespace {

std::optional<bool> skipUnreadChoice; // the script's choice, else the settings'

struct Waiting {
    unsigned long opening = 0;
    int page = -1;
    float seconds = 0.0f;
};
Waiting waiting;

void pageKey(std::string_view page, char (&key)[17])
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : page) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    std::snprintf(key, sizeof key, "%016" PRIx64, hash);
}

bool currentPageIn(std::string_view &page)
{
    if (!showDialog || currentPage < 0 || static_cast<size_t>(currentPage) >= messageGlobal.size()) return false;
    page = messageGlobal[static_cast<size_t>(currentPage)];
    return true;
}

// The Control skip's question: stay on this page?
bool skipStopsHere()
{
    std::string_view page;
    if (!currentPageIn(page)) return false;
    return !pageRead(page) || pageShowingWasUnread();
}

// Characters to read: white space does not count.
size_t characters(std::string_view text)
{
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80 && !isDialogSpace(c);
    return count;
}

} // namespace

bool pageRead(std::string_view page)
{
    char key[17];
    pageKey(page, key);
    const LastingValues &read = lastingValues(LastingSet::Read);
    return read.find(std::string_view(key, 16)) != read.end();
}

void markPageRead(std::string_view page)
{
    char key[17];
    pageKey(page, key);
    LastingValues &read = lastingValues(LastingSet::Read);
    if (read.find(std::string_view(key, 16)) != read.end()) return;
    LastingValue yes;
    yes.flag = true;
    read.emplace(std::string(key, 16), yes);
    lastingValuesChanged(LastingSet::Read);
}

void setSkipUnread(bool on) { skipUnreadChoice = on; }

bool skipUnread() { return skipUnreadChoice.value_or(playerSettings().skipUnread); }

void autoAdvanceFrame()
{
    if (!playerFeaturesAsked && !playerSettings().backlog && playerSettings().autoKey == 0 &&
        playerSettings().skipUnread)
        return;
    dialogSkipStopsAt = skipUnread() ? nullptr : skipStopsHere;
    if (playerSettings().autoKey != 0 && IsKeyPressed(playerSettings().autoKey) && !backlogShowing() &&
        !settingsScreenShowing())
        autoAdvance.on = !autoAdvance.on;

    std::string_view page;
    if (!autoAdvance.on || !currentPageIn(page) || dialogInputPaused || !textFullyDisplayed ||
        (currentPage == choicePage && !choices.empty())) {
        waiting = Waiting{};
        return;
    }
    // The wait starts with this frame: the time the frame took (before auto
    // was on, or before the page was typed out) is not part of it, or one
    // slow frame would turn the page the moment auto is switched on.
    const bool starting = waiting.opening != dialogOpenings || waiting.page != currentPage;
    if (starting) waiting = Waiting{dialogOpenings, currentPage, 0.0f};
    if (autoVoicePlaying && autoVoicePlaying()) {
        // Once the voice ends only the base delay is left to wait.
        waiting.seconds = autoAdvance.secondsPerCharacter * static_cast<float>(characters(splitDialogPage(page).displayText));
        return;
    }
    const float dt = starting ? 0.0f : clockFrameTime();
    waiting.seconds += std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    const float due = autoAdvance.baseSeconds +
                      autoAdvance.secondsPerCharacter * static_cast<float>(characters(splitDialogPage(page).displayText));
    if (waiting.seconds >= due) {
        advanceDialog();
        waiting = Waiting{};
    }
}

void setAutoAdvance(bool on)
{
    autoAdvance.on = on;
}

void setAutoDelays(float baseSeconds, float secondsPerCharacter)
{
    autoAdvance.baseSeconds = baseSeconds;
    autoAdvance.secondsPerCharacter = secondsPerCharacter;
}

void resetAutoSkip()
{
    autoAdvance = AutoAdvance{};
    skipUnreadChoice.reset();
    waiting = Waiting{};
    autoVoicePlaying = nullptr;
}
