// dialogs.dialogbox: the dialog box, its choice window and the nine-slice panel.
//
// Depends on the engine state (variables), raylib for drawing, text and input,
// and dialogs.dialogtext for the name split, the revealed prefix and the wrap.
// The layout is in window pixels from the configured window size; only the
// font size, the text shadow and the end indicator follow the display scale.
// What is left undrawn as out of sight is judged against the window as it is
// now, which full screen makes larger than the configured size.
#include "dialogs/dialogbox.h"

#include "dialogs/dialogcontrol.h"
#include "dialogs/dialogtext.h"
#include "graphics/fonttext.h"
#include "resources/resources.h"
#include "system/abstraction.h"
#include "variables/variables.h"
#include "system/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

int currentPage = 0;
float textDisplayProgress = 0.0f;
bool textFullyDisplayed = false;
float circleRotationAngle = 0.0f;

namespace {

// The page whose glyphs were last looked up (see prepareGlyphsOfPage).
const char *preparedData = nullptr;
size_t preparedSize = 0;
unsigned preparedFont = 0;

// Counts the dialogs opened: what was worked out for a page or a choice list
// once (its wrap, its sizes, what of it is in sight) belongs to one.
unsigned dialogGeneration = 0;

// The longest label of the list the last dialog opened with, found while the
// list is made: which labels can reach into the window follows from it, so
// the first frame of a list of a million looks at a few of them only.
struct OpenedLabels {
    const std::string *data = nullptr;
    size_t count = 0;
    size_t longest = 0;
};
OpenedLabels openedLabels;

} // namespace

void resetDialogBox()
{
    startDialogPage(0);
    circleRotationAngle = 0.0f;
    preparedData = nullptr;
    preparedSize = 0;
    preparedFont = 0;
    ++dialogGeneration;
}

void openDialog(DialogOpening opening)
{
    messageGlobal.swap(opening.pages);
    choices.swap(opening.labels);
    openedLabels = OpenedLabels{choices.data(), choices.size(), 0};
    for (const std::string &label : choices) openedLabels.longest = std::max(openedLabels.longest, label.size());
    ++dialogOpenings;
    const long long n = static_cast<long long>(choices.size());
    if (n > 0 && (selectedChoice < 0 || selectedChoice >= n)) selectedChoice = 0;
    showDialog = true;
    ++dialogGeneration;
    dialogCharactersPerSecond = 0.0f;
    if (opening.setsAnswerPage) choicePage = opening.answerPage;
    if (opening.setsTypingSpeed) typingSpeed = opening.typingSpeed;
}

namespace {

constexpr int screenPadding = 10;
constexpr int DIALOG_BORDER = 32;
constexpr int textLeftMargin = 33;
constexpr int textTopMargin = 20;
constexpr int textRightMargin = 33;
constexpr float textSpacing = 1.0f;
constexpr double lineHeightFactor = 1.4;
constexpr float indicatorGap = 20.0f;
constexpr float indicatorDrop = 20.0f;       // times scale
constexpr float indicatorSize = 30.0f;       // times scale
constexpr float indicatorDegreesPerSecond = 45.0f;

constexpr int choiceHeight = 50;
constexpr int choiceSpacing = 10;
constexpr int verticalPadding = 30;
constexpr int CHOICE_BORDER = 32;
constexpr int choiceSideInset = 40;

constexpr Color white = {255, 255, 255, 255};
constexpr Color black = {0, 0, 0, 255};
constexpr Color selectedYellow = {253, 249, 0, 255};

} // namespace

//----------------------------------------------------------------------------
// Nine-slice panel
//----------------------------------------------------------------------------

namespace {

void drawPart(Texture tex, Rectangle src, Rectangle dst, Color tint)
{
    DrawTexturePro(tex, src, dst, Vector2{0.0f, 0.0f}, 0.0f, tint);
}

} // namespace

void draw9SliceTexture(Texture tex, Rectangle dest, int borderSize, Color tint)
{
    const float tw = static_cast<float>(tex.width);
    const float th = static_cast<float>(tex.height);
    int border = borderSize;
    if (tex.width / 3 < border) border = tex.width / 3;
    if (tex.height / 3 < border) border = tex.height / 3;
    if (border < 1) border = 1;
    const float b = static_cast<float>(border);

    const Rectangle innerSrc = {b, b, tw - 2 * b, th - 2 * b};
    const Rectangle innerDest = {dest.x + b, dest.y + b, dest.width - 2 * b, dest.height - 2 * b};
    const float right = dest.x + dest.width - b;
    const float bottom = dest.y + dest.height - b;

    drawPart(tex, {0, 0, b, b}, {dest.x, dest.y, b, b}, tint);
    drawPart(tex, {tw - b, 0, b, b}, {right, dest.y, b, b}, tint);
    drawPart(tex, {0, th - b, b, b}, {dest.x, bottom, b, b}, tint);
    drawPart(tex, {tw - b, th - b, b, b}, {right, bottom, b, b}, tint);
    drawPart(tex, {b, 0, tw - 2 * b, b}, {dest.x + b, dest.y, dest.width - 2 * b, b}, tint);
    drawPart(tex, {0, b, b, th - 2 * b}, {dest.x, dest.y + b, b, dest.height - 2 * b}, tint);
    drawPart(tex, {tw - b, b, b, th - 2 * b}, {right, dest.y + b, b, dest.height - 2 * b}, tint);
    drawPart(tex, {b, th - b, tw - 2 * b, b}, {dest.x + b, bottom, dest.width - 2 * b, b}, tint);
    drawPart(tex, innerSrc, innerDest, tint);
}

//----------------------------------------------------------------------------
// Drawing helpers
//----------------------------------------------------------------------------

namespace {

// The part of the window that can be seen, in drawing units: never less
// than the configured size the layout is made for, more once the window has
// grown (full screen).
struct Sight {
    float width, height;
};

Sight windowSight()
{
    const int w = std::max({systemSettings.screenWidth, GetScreenWidth(), GetRenderWidth()});
    const int h = std::max({systemSettings.screenHeight, GetScreenHeight(), GetRenderHeight()});
    return Sight{static_cast<float>(w), static_cast<float>(h)};
}

// After unloadFont the text font holds nothing (all zero); raylib's built-in
// font stands in until the next loadFont, so no released glyph data is read.
Font usableFont(Font font)
{
    if (!fontHeld(font)) return GetFontDefault();
    return font;
}

// How many lines, a line height apart from textY down, start less than a line
// height below the window's bottom edge (at least one); no limit when the
// line height is not a usable positive number.
size_t linesInSight(float windowHeight, float textY, float lineHeight)
{
    if (!(lineHeight > 0.0f) || !std::isfinite(lineHeight)) return SIZE_MAX;
    const double count = std::ceil((static_cast<double>(windowHeight) - textY) / lineHeight) + 1.0;
    if (!(count >= 1.0)) return 1;
    return count < 1e9 ? static_cast<size_t>(count) : SIZE_MAX;
}

// The width the end indicator is placed by: the last line's measured width,
// measured in full unless the part of it that can be seen is already so wide
// that the indicator (reaching less than reach pixels left of its centre) lies
// beyond the window's right edge, where the full width would put it as well.
float indicatorLineWidth(Font font, std::string_view line, float textX, float windowWidth, float fontSize,
                         float reach)
{
    const std::string_view shown = visibleLinePart(line, textX, windowWidth, textSpacing);
    const float shownWidth = measureDialogWidth(font, shown, fontSize, textSpacing);
    if (shown.size() == line.size() || textX + shownWidth + indicatorGap - reach >= windowWidth) return shownWidth;
    return measureDialogWidth(font, line, fontSize, textSpacing);
}

void drawShadowedText(Font font, const std::string &text, Vector2 pos, float fontSize, float shadow, Color color)
{
    drawFontText(font, text.c_str(), Vector2{pos.x + shadow, pos.y + shadow}, fontSize, textSpacing, black);
    drawFontText(font, text.c_str(), pos, fontSize, textSpacing, color);
}

// The label index i modulo n, always in 0..n-1.
int wrapIndex(long long i, long long n) { return static_cast<int>(((i % n) + n) % n); }

// Pixels to spare around the window for glyphs that reach past their place
// and for the shadow.
float sightMargin(float fontSize, float shadow) { return std::fabs(fontSize) + std::fabs(shadow); }

// Draws what clipDialogText found of text: all of it as it always was, or
// its pieces in sight, each at its own place.
void drawClippedText(Font font, std::string_view text, const ClippedText &clip, Vector2 pos, float fontSize,
                     float shadow, Color color)
{
    if (clip.whole) {
        drawShadowedText(font, std::string(text), pos, fontSize, shadow, color);
        return;
    }
    for (const TextPiece &piece : clip.pieces) {
        if (piece.offset >= text.size()) continue;
        drawShadowedText(font, std::string(text.substr(piece.offset, piece.length)), Vector2{piece.x, piece.y},
                         fontSize, shadow, color);
    }
}

// What a piece of work done once for a page or a choice list was made for:
// the same texts (by place, size and a few of their bytes), font, sizes and
// window. Anything else makes it again.
struct MadeFor {
    unsigned generation = ~0u;
    const void *data = nullptr;
    size_t size = 0;
    uint64_t fingerprint = 0;
    long long index = -1;
    unsigned fontId = 0;
    int fontBase = 0;
    float fontSize = 0.0f, shadow = 0.0f, sightWidth = 0.0f, sightHeight = 0.0f;
    long long W = 0, H = 0;
    bool operator==(const MadeFor &) const = default;
};

uint64_t mixBytes(uint64_t h, std::string_view bytes)
{
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return (h ^ bytes.size()) * 1099511628211ull;
}

// A few bytes from each end of a text.
uint64_t fingerprintOf(uint64_t h, std::string_view text)
{
    if (text.size() <= 64) return mixBytes(h, text);
    return mixBytes(mixBytes(h, text.substr(0, 32)), text.substr(text.size() - 32));
}

MadeFor madeFor(Font font, float fontSize, float shadow, Sight sight)
{
    MadeFor m;
    m.generation = dialogGeneration;
    m.fontId = font.texture.id;
    m.fontBase = font.baseSize;
    m.fontSize = fontSize;
    m.shadow = shadow;
    m.sightWidth = sight.width;
    m.sightHeight = sight.height;
    m.W = systemSettings.screenWidth;
    m.H = systemSettings.screenHeight;
    return m;
}

//----------------------------------------------------------------------------
// Choice window
//----------------------------------------------------------------------------

// The choice window for n labels, centred in the configured window size.
Rectangle choiceWindowRect(long long n)
{
    const long long W = systemSettings.screenWidth;
    const long long H = systemSettings.screenHeight;
    const long long windowHeight = n * (choiceHeight + choiceSpacing) + 2 * verticalPadding;
    return Rectangle{static_cast<float>((W - W / 2) / 2), static_cast<float>((H - windowHeight) / 2),
                     static_cast<float>(W / 2), static_cast<float>(windowHeight)};
}

Rectangle choiceLabelRect(const Rectangle &choiceWindow, long long i)
{
    return Rectangle{choiceWindow.x + choiceSideInset,
                     choiceWindow.y + static_cast<float>(verticalPadding + i * (choiceHeight + choiceSpacing)),
                     choiceWindow.width - 2 * choiceSideInset, static_cast<float>(choiceHeight)};
}

// The label under the pointer in the choice window for n labels, or -1. Only
// the labels next to the pointer's row are asked: the rectangles lie 60
// pixels apart, so a list of a million costs no more than one of three.
long long choiceUnderPointer(long long n)
{
    if (n <= 0) return -1;
    const Rectangle choiceWindow = choiceWindowRect(n);
    const Vector2 mousePos = GetMousePosition();
    const double row = std::floor((static_cast<double>(mousePos.y) - choiceWindow.y - verticalPadding) /
                                  (choiceHeight + choiceSpacing));
    if (!(row >= -2.0) || !(row <= static_cast<double>(n) + 1.0)) return -1;
    const long long nearest = static_cast<long long>(row);
    for (long long i = std::max(0LL, nearest - 2); i <= std::min(n - 1, nearest + 2); ++i)
        if (CheckCollisionPointRec(mousePos, choiceLabelRect(choiceWindow, i))) return i;
    return -1;
}

// Pointing selects only while the pointer moves: a pointer resting over the
// list would otherwise take back every selection made with the keys.
bool pointerMoved()
{
    const Vector2 delta = GetMouseDelta();
    return delta.x != 0.0f || delta.y != 0.0f;
}

// A label is laid out and drawn from at most its first this many bytes: an
// ordinary label is a few words, and what lies beyond this in one could not
// be read in any window. Measuring labels of megabytes cost seconds.
constexpr size_t labelShownBytes = 16 * 1024;

// The part of a label that is laid out: all of it, or its first
// labelShownBytes cut back to the start of a character.
std::string_view shownLabel(const std::string &label)
{
    if (label.size() <= labelShownBytes) return label;
    size_t cut = labelShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
    return std::string_view(label).substr(0, cut);
}

// The height MeasureTextEx gives a text of rows rows: a font size for the
// first, a font size and raylib's row gap for each one after it.
double rowsHeight(double rows, float fontSize) { return fontSize + (rows - 1.0) * (fontSize + 2.0); }

// The labels of a choice list that can be seen, worked out once for the list:
// a list of a million, or labels of megabytes, then cost a frame no more than
// what is in sight. Only labels that can reach into the window are looked at:
// a label of b bytes holds at most b line feeds, which bounds its height, and
// the longest label bounds how far from the window a label can start. Of
// those, the ones whose rows reach into the window are measured and clipped.
struct LabelInSight {
    long long index;
    Vector2 pos;
    size_t shownBytes; // of the label's start, see shownLabel
    ClippedText clip;
};
struct ChoiceView {
    MadeFor madeFor;
    std::vector<LabelInSight> labels; // in index order
};
ChoiceView choiceView;

MadeFor choiceListKey(const std::vector<std::string> &labels, Font font, float fontSize, float shadow, Sight sight)
{
    MadeFor m = madeFor(font, fontSize, shadow, sight);
    m.data = labels.data();
    m.size = labels.size();
    uint64_t h = 1469598103934665603ull;
    const size_t ends = std::min<size_t>(labels.size(), 8);
    for (size_t i = 0; i < ends; ++i) {
        h = fingerprintOf(h, labels[i]);
        h = fingerprintOf(h, labels[labels.size() - 1 - i]);
    }
    m.fingerprint = h;
    return m;
}

// Labels first .. last (inclusive) are all that can reach into the window.
struct LabelRange {
    long long first, last;
};

LabelRange labelsThatCanReach(const std::vector<std::string> &labels, const Rectangle &choiceWindow, float fontSize,
                              float shadow, Sight sight)
{
    const long long n = static_cast<long long>(labels.size());
    const LabelRange all{0, n - 1};
    if (!(fontSize >= 0.0f) || !std::isfinite(fontSize) || !std::isfinite(shadow) ||
        !std::isfinite(choiceWindow.y) || !std::isfinite(sight.height))
        return all;
    size_t longest = 0;
    if (openedLabels.data == labels.data() && openedLabels.count == labels.size()) {
        longest = openedLabels.longest;
    } else {
        for (const std::string &label : labels) longest = std::max(longest, label.size());
    }
    const double tallest = rowsHeight(static_cast<double>(std::min(longest, labelShownBytes)) + 1.0, fontSize);
    // How far beyond the window's edges a label's middle can lie while some
    // of it (and its shadow, and a font size to spare) still shows.
    const double reach = tallest * 0.5 + fontSize + std::fabs(shadow) + 2.0;
    const double step = choiceHeight + choiceSpacing;
    const double middle0 = static_cast<double>(choiceWindow.y) + verticalPadding + choiceHeight * 0.5;
    const double first = std::floor((-reach - middle0) / step) - 1.0;
    const double last = std::ceil((static_cast<double>(sight.height) + reach - middle0) / step) + 1.0;
    if (!(first <= last)) return all;
    LabelRange range;
    range.first = first <= 0.0 ? 0 : first >= static_cast<double>(n) ? n : static_cast<long long>(first);
    range.last = last >= static_cast<double>(n - 1) ? n - 1 : last < 0.0 ? -1 : static_cast<long long>(last);
    return range;
}

const ChoiceView &labelsInSight(const std::vector<std::string> &labels, Font font, float fontSize, float shadow,
                                Sight sight)
{
    const MadeFor key = choiceListKey(labels, font, fontSize, shadow, sight);
    if (choiceView.madeFor == key) return choiceView;
    choiceView.labels.clear();
    choiceView.madeFor = MadeFor{};
    const long long n = static_cast<long long>(labels.size());
    const Rectangle choiceWindow = choiceWindowRect(n);
    const float margin = sightMargin(fontSize, shadow);
    const LabelRange range = labelsThatCanReach(labels, choiceWindow, fontSize, shadow, sight);
    const bool rowsBound = fontSize >= 0.0f && std::isfinite(fontSize) && std::isfinite(shadow);
    for (long long i = range.first; i <= range.last; ++i) {
        const Rectangle choiceRect = choiceLabelRect(choiceWindow, i);
        const std::string_view shown = shownLabel(labels[static_cast<size_t>(i)]);
        if (rowsBound) {
            // Passed over unmeasured when even its rows, counted, keep it
            // out of sight (a pixel to spare for the float sums).
            const double rows = static_cast<double>(std::count(shown.begin(), shown.end(), '\n')) + 1.0;
            const double height = rowsHeight(rows, fontSize);
            const double top = choiceRect.y + (choiceHeight - height) * 0.5;
            const double slack = 2.0 + height * 1e-5;
            if (!(top + height + shadow + fontSize + slack > 0.0 && top - fontSize - slack < sight.height)) continue;
        }
        const Vector2 textSize = measureDialogText(font, shown, fontSize, textSpacing);
        const Vector2 textPos = {choiceRect.x + (choiceRect.width - textSize.x) * 0.5f,
                                 choiceRect.y + (choiceHeight - textSize.y) * 0.5f};
        // Out of sight (with a font size to spare for glyphs that reach
        // beyond their line) a label is not drawn.
        const bool inSight = textPos.y + textSize.y + shadow + fontSize > 0.0f && textPos.y - fontSize < sight.height;
        if (!inSight) continue;
        choiceView.labels.push_back({i, textPos, shown.size(),
                                     clipDialogText(font, shown, textPos, fontSize, textSpacing, sight.width,
                                                    sight.height, margin, true)});
    }
    choiceView.madeFor = key;
    return choiceView;
}

void choiceStep(const std::vector<std::string> &labels, int &selected, Font font, float fontSize, float shadow,
                Texture background, Sight sight)
{
    const long long n = static_cast<long long>(labels.size());
    const Rectangle choiceWindow = choiceWindowRect(n);
    draw9SliceTexture(background, choiceWindow, CHOICE_BORDER, white);

    const bool mouseClicked = !dialogInputPaused && IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    const bool pointing = mouseClicked || (!dialogInputPaused && pointerMoved());
    const long long hovered = choiceUnderPointer(n);

    // The labels are drawn in order, and the one under the pointer is
    // selected as its turn comes: a label before it still shows the
    // selection the frame began with.
    bool reached = hovered < 0;
    for (const LabelInSight &label : labelsInSight(labels, font, fontSize, shadow, sight).labels) {
        if (!reached && label.index >= hovered) {
            if (pointing) selected = static_cast<int>(hovered);
            reached = true;
        }
        const std::string_view text = labels[static_cast<size_t>(label.index)];
        drawClippedText(font, text.substr(0, label.shownBytes), label.clip, label.pos, fontSize, shadow,
                        label.index == selected ? selectedYellow : white);
    }
    if (!reached && pointing) selected = static_cast<int>(hovered);
    if (hovered >= 0 && mouseClicked) {
        startDialogPage(currentPage + 1);
    }

    if (n > 0 && !dialogInputPaused) {
        if (IsKeyPressed(KEY_DOWN)) selected = wrapIndex(static_cast<long long>(selected) + 1, n);
        if (IsKeyPressed(KEY_UP)) selected = wrapIndex(static_cast<long long>(selected) - 1 + n, n);
    }
}

//----------------------------------------------------------------------------
// The steps of a dialog frame
//----------------------------------------------------------------------------

// Where this frame draws: the box at the bottom of the configured window, the
// text inside it, and the sizes that follow the display scale.
struct DialogLayout {
    Font font;
    long long W, H; // the configured window size
    Sight sight;    // what can be seen of the window
    Rectangle box;
    float textX, textY, textWidth;
    float fontSize, shadow, displayScale;
};

DialogLayout dialogLayout(Font dialogFont, float displayScale)
{
    DialogLayout layout;
    layout.font = usableFont(dialogFont);
    layout.W = systemSettings.screenWidth;
    layout.H = systemSettings.screenHeight;
    layout.sight = windowSight();
    layout.box = {static_cast<float>(screenPadding), static_cast<float>(layout.H - layout.H / 3 - screenPadding),
                  static_cast<float>(layout.W - 2 * screenPadding), static_cast<float>(layout.H / 3)};
    layout.textX = layout.box.x + textLeftMargin;
    layout.textY = layout.box.y + textTopMargin;
    layout.textWidth = layout.box.width - textLeftMargin - textRightMargin;
    layout.fontSize = std::trunc(40.0f * displayScale);
    layout.shadow = 3.0f * displayScale;
    layout.displayScale = displayScale;
    return layout;
}

// What is worked out once for the page shown: its wrap's long runs, the
// name's size and what of it is in sight, the last line's width.
struct PageMemo {
    MadeFor madeFor;
    WrapMemo wrap;
    bool nameReady = false;
    std::string_view name;  // the part of the name that is measured
    Vector2 nameSize{};
    ClippedText nameClip;
    const char *lastLineData = nullptr;
    size_t lastLineSize = 0;
    float lastLineWidth = 0.0f;
};
PageMemo pageMemo;

PageMemo &memoOfPage(const DialogLayout &layout, const std::string &page)
{
    MadeFor key = madeFor(layout.font, layout.fontSize, layout.shadow, layout.sight);
    key.data = page.data();
    key.size = page.size();
    key.fingerprint = fingerprintOf(1469598103934665603ull, page);
    key.index = currentPage;
    if (!(pageMemo.madeFor == key)) {
        pageMemo = PageMemo{};
        pageMemo.madeFor = key;
    }
    return pageMemo;
}

// The speaker's name on its plate above the box.
void drawNamePlate(const DialogLayout &layout, PageMemo &memo, std::string_view speaker, Texture background)
{
    if (!memo.nameReady) {
        // The name starts W / 24 into its plate whatever its length, so only
        // the bytes that can reach the window's edge are measured (a 10 MB
        // name cost a third of a second every frame); a longer name runs
        // past the edge with its plate either way. Measured once a page.
        const float nameStart = static_cast<float>(screenPadding) + static_cast<float>(layout.W / 12) * 0.5f;
        memo.name = visibleLinePart(speaker, nameStart, layout.sight.width, textSpacing);
        memo.nameSize = measureFontText(layout.font, std::string(memo.name).c_str(), layout.fontSize, textSpacing);
    }
    const Vector2 nameSize = memo.nameSize;
    const Rectangle nameRect = {static_cast<float>(screenPadding), layout.box.y - static_cast<float>(layout.H / 12),
                                static_cast<float>(layout.W / 12) + nameSize.x, static_cast<float>(layout.H / 12)};
    draw9SliceTexture(background, nameRect, DIALOG_BORDER, white);
    const Vector2 namePos = {nameRect.x + (nameRect.width - nameSize.x) * 0.5f,
                             nameRect.y + (nameRect.height - nameSize.y) * 0.5f};
    if (!memo.nameReady) {
        memo.nameClip = clipDialogText(layout.font, memo.name, namePos, layout.fontSize, textSpacing,
                                       layout.sight.width, layout.sight.height,
                                       sightMargin(layout.fontSize, layout.shadow), true);
        memo.nameReady = true;
    }
    if (memo.nameClip.whole) {
        const std::string_view shownName = visibleLinePart(memo.name, namePos.x, layout.sight.width, textSpacing);
        drawShadowedText(layout.font, std::string(shownName), namePos, layout.fontSize, layout.shadow, white);
    } else {
        drawClippedText(layout.font, memo.name, memo.nameClip, namePos, layout.fontSize, layout.shadow, white);
    }
}

// Enter or a click completes the page, or moves on from a complete one. A
// click on a label of the choice window shown answers that label. Returns
// whether there was a press.
bool confirmPress(float length, const std::vector<std::string> &labels, int &selected, int answerPage)
{
    if (dialogInputPaused) return false;
    const bool clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    const bool pressed = IsKeyPressed(KEY_ENTER) || clicked;
    if (!pressed) return false;
    if (clicked && textFullyDisplayed && currentPage == answerPage) {
        const long long label = choiceUnderPointer(static_cast<long long>(labels.size()));
        if (label >= 0) selected = static_cast<int>(label);
    }
    if (!textFullyDisplayed) {
        textDisplayProgress = length;
        textFullyDisplayed = true;
    } else {
        startDialogPage(currentPage + 1);
    }
    return true;
}

// One step of typing. The progress stays within 0 and the length whatever
// speed the script passed; not-a-number types nothing.
void typeText(float length, float textSpeed)
{
    const float speed = std::isnan(textSpeed) ? 0.0f : textSpeed;
    float progress = textDisplayProgress + speed;
    if (!(progress > 0.0f)) progress = 0.0f;
    if (progress > length) progress = length;
    textDisplayProgress = progress;
    textFullyDisplayed = textDisplayProgress >= length;
}

// The page's lines as drawn this frame.
struct PageLines {
    std::vector<std::string_view> lines; // wrapped, one past the last in sight at most
    size_t seenLines = 0;                // lines that start inside the window
    float lineHeight = 0.0f;
};

// The revealed text, wrapped and drawn. A complete page shows all of it, also
// one reached by the Control skip with the progress of an earlier page.
// Lines that start a line height or more below the window are out of sight,
// and so is the end indicator beside any of them: the wrap stops one line
// after the last one that can be seen, so a page of megabytes costs a frame
// no more than a screenful.
PageLines drawPageText(const DialogLayout &layout, PageMemo &memo, std::string_view text)
{
    const size_t revealed = textFullyDisplayed ? text.size() : revealedLength(text, textDisplayProgress);
    PageLines page;
    page.lineHeight = static_cast<float>(
        lineHeightFactor * static_cast<double>(measureFontText(layout.font, "A", layout.fontSize, textSpacing).y));
    page.seenLines = linesInSight(layout.sight.height, layout.textY, page.lineHeight);
    page.lines = wrapDialogText(text.substr(0, revealed), layout.textWidth, layout.font, layout.fontSize, textSpacing,
                                page.seenLines == SIZE_MAX ? SIZE_MAX : page.seenLines + 1, &memo.wrap);
    const size_t drawnLines = std::min(page.lines.size(), page.seenLines);
    const float margin = sightMargin(layout.fontSize, layout.shadow);
    std::string line;
    for (size_t i = 0; i < drawnLines; ++i) {
        const Vector2 pos = {layout.textX, layout.textY + static_cast<float>(i) * page.lineHeight};
        // A line holds more rows when it holds line feeds (the wrap counts
        // them as spaces), each drawn a font size lower: megabytes of them
        // are cut to the rows in sight.
        const ClippedText clip = clipDialogText(layout.font, page.lines[i], pos, layout.fontSize, textSpacing,
                                                layout.sight.width, layout.sight.height, margin, false);
        if (!clip.whole) {
            drawClippedText(layout.font, page.lines[i], clip, pos, layout.fontSize, layout.shadow, white);
            continue;
        }
        const std::string_view shown = visibleLinePart(page.lines[i], layout.textX, layout.sight.width, textSpacing);
        line.assign(shown.data(), shown.size());
        drawShadowedText(layout.font, line, pos, layout.fontSize, layout.shadow, white);
    }
    return page;
}

// The end indicator, turning beside the end of the last line.
void drawEndIndicator(const DialogLayout &layout, PageMemo &memo, const PageLines &page, Texture indicator)
{
    circleRotationAngle = std::fmod(circleRotationAngle + clockFrameTime() * indicatorDegreesPerSecond, 360.0f);
    const float circleSize = indicatorSize * layout.displayScale;
    float lastLineWidth = 0.0f;
    if (page.lines.size() <= page.seenLines) {
        // The line a complete page ends with stays the same: measured once.
        const std::string_view last = page.lines.back();
        if (last.data() != memo.lastLineData || last.size() != memo.lastLineSize) {
            memo.lastLineWidth =
                indicatorLineWidth(layout.font, last, layout.textX, layout.sight.width, layout.fontSize, circleSize);
            memo.lastLineData = last.data();
            memo.lastLineSize = last.size();
        }
        lastLineWidth = memo.lastLineWidth;
    }
    const Vector2 circlePos = {layout.textX + lastLineWidth + indicatorGap,
                               layout.textY + static_cast<float>(page.lines.size() - 1) * page.lineHeight};
    if (page.lines.size() <= page.seenLines)
        DrawTexturePro(indicator,
                       Rectangle{0.0f, 0.0f, static_cast<float>(indicator.width), static_cast<float>(indicator.height)},
                       Rectangle{circlePos.x, circlePos.y + indicatorDrop * layout.displayScale, circleSize, circleSize},
                       Vector2{circleSize * 0.5f, circleSize * 0.5f}, circleRotationAngle, white);
}

// Either Control key skips one page per frame, never past the choice page.
void skipPage(int answerPage, long long pageCount)
{
    if (!dialogInputPaused && (IsKeyDown(KEY_LEFT_CONTROL) || IsKeyDown(KEY_RIGHT_CONTROL)) && currentPage != answerPage &&
        currentPage < pageCount && !(dialogSkipStopsAt && dialogSkipStopsAt())) {
        textFullyDisplayed = true;
        currentPage += 1;
    }
}

// Glyphs the font lacks for a page are all found in one batch when the page
// first shows, not word by word in the wrap. Only the start of a huge page
// is looked at (the rest is found as it is drawn), and only once per page.
constexpr size_t preparedBytes = 64 * 1024;

void prepareGlyphsOfPage(Font font, const std::string &page)
{
    if (page.data() == preparedData && page.size() == preparedSize && font.texture.id == preparedFont) return;
    preparedData = page.data();
    preparedSize = page.size();
    preparedFont = font.texture.id;
    if (page.size() <= preparedBytes) prepareFontText(font, page.c_str());
    else prepareFontText(font, page.substr(0, preparedBytes).c_str());
}

void closeDialog(bool *open)
{
    startDialogPage(0);
    *open = false;
}

} // namespace

//----------------------------------------------------------------------------
// Dialog frame
//----------------------------------------------------------------------------

// The order is the dialog's: this frame's press is read before typing, so a
// press completes the page instead of typing one more step; the text is drawn
// after both, so the frame shows what this frame's input made of the page;
// the indicator follows the text it sits beside and the choice window covers
// the text; the Control skip comes last, so a skipped page was drawn once.
void displayDialog(const std::vector<std::string> &pages, const std::vector<std::string> &labels, int &selected,
                   int answerPage, Font dialogFont, bool *open, const float &textSpeed, Texture indicator,
                   Texture background, float displayScale)
{
    const long long pageCount = static_cast<long long>(pages.size());
    // No page to show (an empty list, or fewer pages than the index after the
    // script replaced them): close as after the last page.
    if (currentPage < 0 || currentPage >= pageCount) {
        closeDialog(open);
        return;
    }

    const DialogLayout layout = dialogLayout(dialogFont, displayScale);
    draw9SliceTexture(background, layout.box, DIALOG_BORDER, white);

    prepareGlyphsOfPage(layout.font, pages[static_cast<size_t>(currentPage)]);
    PageMemo &memo = memoOfPage(layout, pages[static_cast<size_t>(currentPage)]);
    const DialogPageText page = splitDialogPage(pages[static_cast<size_t>(currentPage)]);
    if (page.hasName) drawNamePlate(layout, memo, page.name, background);

    const float length = static_cast<float>(page.displayText.size());
    const bool pressed = confirmPress(length, labels, selected, answerPage);
    if (!pressed && !textFullyDisplayed) {
        if (dialogCharactersPerSecond > 0.0f) {
            textDisplayProgress = typeCharacters(page.displayText, textDisplayProgress, clockFrameTime());
            textFullyDisplayed = textDisplayProgress >= length;
        } else {
            typeText(length, textSpeed * dialogTypingScale);
        }
    }

    const PageLines text = drawPageText(layout, memo, page.displayText);
    if (textFullyDisplayed && !text.lines.empty()) drawEndIndicator(layout, memo, text, indicator);

    if (textFullyDisplayed && currentPage == answerPage)
        choiceStep(labels, selected, layout.font, layout.fontSize, layout.shadow, background, layout.sight);

    skipPage(answerPage, pageCount);
    if (currentPage >= pageCount) closeDialog(open);
}

namespace {

void replaceTexture(Texture &texture, const std::string &path)
{
    releaseTexture(texture);
    texture = loadTextureFile(path.c_str());
}

} // namespace

void setDialogBackground(const std::string &path)
{
    debugWriteln("Set dialog background to: ", path);
    replaceTexture(dialogBackgroundTex, path);
}

void setDialogEndIndicator(const std::string &path) { replaceTexture(circle, path); }

void loadDialogImages(const std::string &endIndicatorPath, const std::string &backgroundPath)
{
    releaseTexture(circle);
    releaseTexture(dialogBackgroundTex);
    circle = loadTextureFile(endIndicatorPath.c_str());
    dialogBackgroundTex = loadTextureFile(backgroundPath.c_str());
}

void releaseDialogImages()
{
    releaseTexture(dialogBackgroundTex);
    releaseTexture(circle);
}

void forgetDialogAnswer() { selectedChoice = 0; }

void dialogLogic()
{
    if (!showDialog) return;
    displayDialog(messageGlobal, choices, selectedChoice, choicePage, textFont, &showDialog, typingSpeed, circle,
                  dialogBackgroundTex, scale);
}
