// Fuzz target: the dialog box's text handling on arbitrary bytes, widths,
// font sizes and progress values (NaN, infinities and negatives included):
// the speaker-name split, the revealed prefix and the word wrap, each checked
// against what it must guarantee, then whole dialog frames (box, name plate,
// typing, choices, Control skip) over arbitrary pages and input.
#include "fuzz_support.h"

#include "dialogs/dialogbox.h"
#include "dialogs/dialogtext.h"
#include "support/fake_raylib.h"
#include "variables/variables.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using fuzzsupport::check;

namespace {

bool inside(std::string_view part, std::string_view whole)
{
    // Compares addresses, not contents: true when part's bytes lie within whole's. An empty view
    // passes wherever its pointer points.
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

float pickFloat(FuzzedDataProvider &in)
{
    // Cases 6 and 7 both fall to the default, so an ordinary value from 0 to 4000 comes up two
    // times in eight. The other cases give NaN, the two infinities, a negative down to -1e6, a
    // tiny positive or a whole number up to 2000.
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return NAN;
    case 1: return INFINITY;
    case 2: return -INFINITY;
    case 3: return -in.ConsumeFloatingPointInRange<float>(0.0f, 1e6f);
    case 4: return 1e-30f;
    case 5: return static_cast<float>(in.ConsumeIntegralInRange<int>(0, 2000));
    default: return in.ConsumeFloatingPointInRange<float>(0.0f, 4000.0f);
    }
}

void checkSplit(std::string_view page)
{
    // A named page must read as '[' name ']' text, with the name ending at the last ']'. For
    // "[Mia] hi" the name is "Mia" and the text " hi", and 3 + 2 + 3 = 8 bytes. A page without a
    // name keeps every byte as display text.
    DialogPageText split = splitDialogPage(page);
    check(inside(split.name, page) && inside(split.displayText, page), "split reads outside the page");
    if (split.hasName) {
        check(page.front() == '[', "a name without an opening bracket");
        check(split.name.data() == page.data() + 1, "the name does not start after the bracket");
        check(page[1 + split.name.size()] == ']', "the name does not end at a closing bracket");
        check(split.name.size() + 2 + split.displayText.size() == page.size(), "name and text do not add up");
        check(split.displayText.find(']') == std::string_view::npos, "the name did not take the last bracket");
    } else {
        check(split.displayText.size() == page.size(), "a page without a name lost text");
    }
}

void checkReveal(std::string_view text, float progress)
{
    // NaN fails progress > 0, so it must reveal nothing, like zero and negatives. Infinity is
    // caught by the full-progress rule.
    size_t n = revealedLength(text, progress);
    check(n <= text.size(), "revealed beyond the text");
    if (!(progress > 0.0f)) check(n == 0, "revealed text at no progress");
    if (progress >= static_cast<float>(text.size())) check(n == text.size(), "full progress held text back");
    // For finite progress, up to three bytes may be held back: text of 10 bytes at progress 4.7
    // gives whole = 4, so n may be 1 to 4. One more unit of progress must never shrink the prefix.
    if (progress > 0.0f && std::isfinite(progress)) {
        // Never more than the whole bytes reached, never more than three held back.
        size_t whole = progress >= static_cast<float>(text.size()) ? text.size() : static_cast<size_t>(progress);
        check(n <= whole && n + 3 >= whole, "revealed length far from the progress");
        check(n <= revealedLength(text, progress + 1.0f), "more progress revealed less");
    }
}

void checkWrap(std::string_view text, float width, float fontSize)
{
    Font font = GetFontDefault();
    // Only coverage is checked, not fit, so a NaN, zero or negative width passes as long as every
    // line still moves on through the text.
    std::vector<std::string_view> lines = wrapDialogText(text, width, font, fontSize, 1.0f);
    size_t at = 0;
    for (std::string_view line : lines) {
        check(!line.empty(), "an empty line (no progress)");
        // Pointer equality means no byte is skipped or repeated between one line and the next.
        check(line.data() == text.data() + at, "lines do not follow each other through the text");
        at += line.size();
    }
    check(at == text.size(), "the lines do not cover the text");
}

// Whole frames of an open dialog under the stand-in.
void runDialog(FuzzedDataProvider &in)
{
    fake::reset();
    messageGlobal.clear();
    choices.clear();
    // The page index (-1 to 7) and choicePage (-2 to 7) can fall on either side of the real page
    // count, which may be 0.
    size_t pageCount = in.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < pageCount; i++) messageGlobal.push_back(in.ConsumeRandomLengthString(300));
    size_t choiceCount = in.ConsumeIntegralInRange<size_t>(0, 5);
    for (size_t i = 0; i < choiceCount; i++) choices.push_back(in.ConsumeRandomLengthString(40));
    choicePage = in.ConsumeIntegralInRange<int>(-2, 7);
    selectedChoice = in.ConsumeIntegral<int>();
    typingSpeed = pickFloat(in);
    scale = in.ConsumeBool() ? 1.0f : pickFloat(in);
    systemSettings.screenWidth = in.ConsumeBool() ? 1280 : in.ConsumeIntegral<int>();
    systemSettings.screenHeight = in.ConsumeBool() ? 720 : in.ConsumeIntegral<int>();
    textFont = in.ConsumeBool() ? Font{} : GetFontDefault();
    // The background is either empty or texture 7 with any width and height, negatives and zero
    // included.
    dialogBackgroundTex = in.ConsumeBool() ? Texture{} : Texture{7, in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), 1, 7};
    circle = Texture{8, 64, 64, 1, 7};
    currentPage = in.ConsumeIntegralInRange<int>(-1, 7);
    textDisplayProgress = pickFloat(in);
    textFullyDisplayed = in.ConsumeBool();
    showDialog = true;

    fake::State &s = fake::state();
    // The loop stops when the dialog closes, after 24 frames, or when the input runs out.
    for (int frame = 0; frame < 24 && showDialog && in.remaining_bytes() > 0; frame++) {
        s.keysPressed.clear();
        s.keysDown.clear();
        s.mousePressed.clear();
        uint8_t keys = in.ConsumeIntegral<uint8_t>();
        // raylib codes: 257 Enter, 341 left Control (held), 264 Down, 265 Up, and mouse button 0.
        if (keys & 1) s.keysPressed.insert(257);
        if (keys & 2) s.mousePressed.insert(0);
        if (keys & 4) s.keysDown.insert(341);
        if (keys & 8) s.keysPressed.insert(264);
        if (keys & 16) s.keysPressed.insert(265);
        s.mouse = Vector2{pickFloat(in), pickFloat(in)};
        s.frameTime = in.ConsumeBool() ? 1.0f / 60.0f : pickFloat(in);
        dialogLogic();
        // Clearing the recorded draw calls keeps them from piling up over the frames.
        s.calls.clear();
        // After each frame, an open dialog must sit on a real page, and a closed one must be
        // rewound for the next dialog.
        if (showDialog)
            check(currentPage >= 0 && currentPage < static_cast<int>(messageGlobal.size()), "open on no page");
        else
            check(currentPage == 0 && textDisplayProgress == 0.0f && !textFullyDisplayed, "closed but not rewound");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::quietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    uint8_t mode = in.ConsumeIntegral<uint8_t>();
    // The low bit of the first byte picks whole dialog frames. Otherwise three floats are read and
    // every byte left becomes one page.
    if (mode & 1) {
        runDialog(in);
        return 0;
    }
    float width = pickFloat(in);
    float fontSize = in.ConsumeBool() ? 40.0f : pickFloat(in);
    float progress = pickFloat(in);
    std::string page = in.ConsumeRemainingBytesAsString();
    checkSplit(page);
    DialogPageText split = splitDialogPage(page);
    checkReveal(split.displayText, progress);
    // Half the page's length makes progress fractional for odd sizes: 9 bytes give 4.5, so n must
    // be 1 to 4.
    checkReveal(page, static_cast<float>(page.size()) / 2.0f);
    size_t revealed = revealedLength(split.displayText, progress);
    // The wrap is checked both on the prefix shown while typing and on the raw page with its name
    // bracket.
    checkWrap(split.displayText.substr(0, revealed), width, fontSize);
    checkWrap(page, width, fontSize);
    return 0;
}
