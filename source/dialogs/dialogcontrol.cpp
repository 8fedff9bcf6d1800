// dialogs.dialogcontrol: script control of the open dialog.
//
// Writes the dialog box's page state (dialogs/dialogbox) the way its own
// confirm press and close do, so the next frame draws what the script did.
#include "dialogs/dialogcontrol.h"

#include "dialogs/dialogbox.h"
#include "dialogs/dialogtext.h"
#include "variables/variables.h"

#include <algorithm>
#include <cmath>

bool dialogInputPaused = false;
float dialogCharactersPerSecond = 0.0f;
float dialogTypingScale = 1.0f;
float dialogTypingCarry = 0.0f;
unsigned long dialogOpenings = 0;
bool (*dialogSkipStopsAt)() = nullptr;

void advanceDialog()
{
    // The first call on a page being typed completes it, and the next call starts the following
    // page; running past the last page closes the dialog.
    if (!showDialog) return;
    if (!textFullyDisplayed) {
        textFullyDisplayed = true;
        // Progress is set to the byte length of the display text, with any "[name]" prefix
        // removed, so typing stops exactly there; an out-of-range page index is only marked
        // complete.
        if (currentPage >= 0 && static_cast<size_t>(currentPage) < messageGlobal.size())
            textDisplayProgress =
                static_cast<float>(splitDialogPage(messageGlobal[static_cast<size_t>(currentPage)]).displayText.size());
        return;
    }
    startDialogPage(currentPage + 1);
    // The page is reset before this check, so closing after the last page still leaves the page
    // state at 0.
    if (currentPage < 0 || static_cast<size_t>(currentPage) >= messageGlobal.size()) closeDialogNow();
}

void closeDialogNow()
{
    startDialogPage(0);
    showDialog = false;
}

void startDialogPage(int page)
{
    currentPage = page;
    textDisplayProgress = 0.0f;
    textFullyDisplayed = false;
    // Clearing the carry keeps a fraction left from the previous page from advancing the new one
    // early.
    dialogTypingCarry = 0.0f;
}

size_t advanceByCharacters(std::string_view text, size_t from, long long count)
{
    size_t at = from;
    while (count > 0 && at < text.size()) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        --count;
    }
    return at < text.size() ? at : text.size();
}

float typeCharacters(std::string_view text, float progress, float seconds)
{
    // NaN and negative progress start from byte 0.
    size_t at = progress > 0.0f ? static_cast<size_t>(progress) : 0;
    if (at == 0) dialogTypingCarry = 0.0f; // a new page starts from nothing
    // A non-finite rate types nothing.
    const float rate = std::isfinite(dialogCharactersPerSecond) ? dialogCharactersPerSecond * dialogTypingScale : 0.0f;
    const float step = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    dialogTypingCarry += rate * step;
    // At 30 characters a second and 1/60 s frames, each frame adds 0.5. The second frame brings
    // the carry to 1, advances one character and leaves 0.
    if (dialogTypingCarry >= 1.0f) {
        const float whole = std::floor(dialogTypingCarry);
        dialogTypingCarry -= whole;
        // The count is capped so it fits a long long; the walk stops at the text's end anyway.
        at = advanceByCharacters(text, at, whole < 1e12f ? static_cast<long long>(whole) : 1000000000000LL);
    }
    return static_cast<float>(at);
}

void resetDialogControl()
{
    dialogOpenings = 0;
    dialogSkipStopsAt = nullptr;
    dialogInputPaused = false;
    dialogCharactersPerSecond = 0.0f;
    dialogTypingScale = 1.0f;
    dialogTypingCarry = 0.0f;
}

void pauseDialogInput(bool paused) { dialogInputPaused = paused; }

void typeDialogByCharacters(float charactersPerSecond)
{
    dialogCharactersPerSecond = charactersPerSecond;
    dialogTypingCarry = 0.0f;
}

void restoreDialogPage(int page, float progress, bool typed, int selected, float charactersPerSecond)
{
    if (!showDialog || page < 0 || static_cast<size_t>(page) >= messageGlobal.size()) return;
    currentPage = page;
    const float length = static_cast<float>(messageGlobal[static_cast<size_t>(page)].size());
    // Non-finite progress shows the page at its full byte length.
    textDisplayProgress = std::isfinite(progress) ? std::clamp(progress, 0.0f, length) : length;
    textFullyDisplayed = typed;
    if (selected >= 0 && static_cast<size_t>(selected) < choices.size()) selectedChoice = selected;
    // A non-finite or non-positive speed falls back to bytes per frame.
    dialogCharactersPerSecond = std::isfinite(charactersPerSecond) && charactersPerSecond > 0 ? charactersPerSecond : 0;
    dialogTypingCarry = 0.0f;
}
