// player.backlog: the pages shown, and the backlog screen.
//
// Sections: recording, the screen's layout and drawing, its input.
#include "player/backlog.h"

#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "dialogs/dialogtext.h"
#include "graphics/fonttext.h"
#include "player/autoskip.h"
#include "player/playersettings.h"
#include "player/settingsscreen.h"
#include "player/voice.h"
#include "resources/resources.h"
#include "variables/variables.h"

#include <raylib.h>

#include <algorithm>
#include <cmath>

std::deque<BacklogEntry> backlog;

//----------------------------------------------------------------------------
// Recording
//----------------------------------------------------------------------------

namespace {

struct Observed {
    bool open = false;
    unsigned long opening = 0;
    int page = -1;
    bool onQuestion = false; // the page observed is the question page
    bool wasUnread = false;  // the player had not read it before
    size_t entry = 0;        // its entry, counted from the first ever recorded
};
Observed observed;
size_t recordedPages = 0; // pages ever recorded; entry numbers count from here

BacklogEntry *entryNumber(size_t number)
{
    const size_t first = recordedPages - backlog.size();
    if (number < first || number >= recordedPages) return nullptr;
    return &backlog[number - first];
}

void recordAnswer()
{
    if (!observed.onQuestion) return;
    observed.onQuestion = false;
    BacklogEntry *entry = entryNumber(observed.entry);
    if (entry && selectedChoice >= 0 && static_cast<size_t>(selectedChoice) < choices.size())
        entry->answer = choices[static_cast<size_t>(selectedChoice)];
}

} // namespace

void addBacklogPage(std::string_view page, const std::string &voice)
{
    const DialogPageText split = splitDialogPage(page);
    if (backlog.size() >= BACKLOG_PAGES) backlog.pop_front();
    BacklogEntry entry;
    if (split.hasName) entry.speaker.assign(split.name);
    // The space after "[Name]" lines the box's text up; the list needs none.
    std::string_view text = split.displayText;
    while (!text.empty() && isDialogSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    entry.text.assign(text);
    entry.voice = voice;
    backlog.push_back(std::move(entry));
    ++recordedPages;
}

void backlogObserve()
{
    if (!playerFeaturesAsked && !playerSettings().backlog) return;
    const bool pageValid = showDialog && currentPage >= 0 && static_cast<size_t>(currentPage) < messageGlobal.size();
    if (!pageValid) {
        // Left after the question page (the dialog closed on it).
        if (observed.open) {
            recordAnswer();
            stopVoice();
        }
        observed.open = false;
        return;
    }
    if (observed.open && observed.opening == dialogOpenings && observed.page == currentPage) return;
    if (observed.open && observed.opening == dialogOpenings) recordAnswer();
    else observed.onQuestion = false;
    const std::string &page = messageGlobal[static_cast<size_t>(currentPage)];
    const std::string &voice = voiceOfPage(dialogOpenings, currentPage);
    addBacklogPage(page, voice);
    playVoice(voice); // the voice of the page left stops
    const bool unread = !pageRead(page);
    markPageRead(page);
    observed = Observed{true, dialogOpenings, currentPage, currentPage == choicePage && !choices.empty(), unread,
                        recordedPages - 1};
}

bool pageShowingWasUnread()
{
    return observed.open && observed.opening == dialogOpenings && observed.page == currentPage && observed.wasUnread;
}

void clearBacklog()
{
    backlog.clear();
    observed.onQuestion = false;
}

//----------------------------------------------------------------------------
// The screen
//----------------------------------------------------------------------------

namespace {

// An entry as the last draw placed it, for the pointer and the voice.
struct Placed {
    size_t index;
    float top, bottom;
};

struct Screen {
    bool showing = false;
    bool pausedBefore = false; // the dialog's pause as the screen found it
    bool replaying = false;    // a voice was played again from the screen
    float scroll = 0.0f;       // pixels scrolled up from the newest page
    float maxScroll = 0.0f;    // as far as the oldest page, from the last draw
    std::vector<Placed> placed; // the entries in view, newest first
};
Screen screen;

constexpr float margin = 20.0f;
constexpr float inset = 40.0f;
constexpr int border = 32;
constexpr float spacing = 1.0f;
constexpr float entryGap = 0.6f; // line heights between pages
constexpr Color white = {255, 255, 255, 255};
constexpr Color nameColour = {253, 249, 0, 255};
constexpr Color answerColour = {150, 200, 255, 255};
constexpr Color shade = {0, 0, 0, 190};

struct Layout {
    Font font;
    float fontSize, lineHeight;
    Rectangle panel;
    float textX, top, bottom, width;
};

Layout layout()
{
    Layout l;
    l.font = fontHeld(textFont) ? textFont : GetFontDefault();
    l.fontSize = std::max(10.0f, std::trunc(32.0f * scale));
    l.lineHeight = 1.4f * measureFontText(l.font, "A", l.fontSize, spacing).y;
    if (!(l.lineHeight > 0.0f)) l.lineHeight = l.fontSize;
    const float W = static_cast<float>(systemSettings.screenWidth);
    const float H = static_cast<float>(systemSettings.screenHeight);
    l.panel = {margin, margin, W - 2 * margin, H - 2 * margin};
    l.textX = l.panel.x + inset;
    l.top = l.panel.y + inset * 0.75f;
    l.bottom = l.panel.y + l.panel.height - inset * 0.75f;
    // Page text is indented by half an inset under its speaker.
    l.width = std::max(1.0f, l.panel.width - 2.5f * inset);
    return l;
}

void wrapEntry(BacklogEntry &entry, const Layout &l)
{
    if (entry.wrappedWidth == l.width && entry.wrappedSize == l.fontSize && entry.wrappedFont == l.font.texture.id)
        return;
    entry.lines = wrapDialogText(entry.text, l.width, l.font, l.fontSize, spacing);
    if (entry.lines.empty()) entry.lines.emplace_back();
    entry.wrappedWidth = l.width;
    entry.wrappedSize = l.fontSize;
    entry.wrappedFont = l.font.texture.id;
}

float entryHeight(const BacklogEntry &entry, float lineHeight)
{
    const size_t rows = entry.lines.size() + (entry.speaker.empty() ? 0 : 1) + (entry.answer.empty() ? 0 : 1);
    return (static_cast<float>(rows) + entryGap) * lineHeight;
}

void drawLine(const Layout &l, std::string_view text, float x, float y, Color colour)
{
    const std::string line(text);
    drawFontText(l.font, line.c_str(), Vector2{x + 2.0f, y + 2.0f}, l.fontSize, spacing, Color{0, 0, 0, 255});
    drawFontText(l.font, line.c_str(), Vector2{x, y}, l.fontSize, spacing, colour);
}

// A small triangle, as on a play button, left of a page that has a voice.
void drawVoiceMark(const Layout &l, float middle)
{
    const float size = l.fontSize * 0.3f;
    const float x = l.textX - inset * 0.6f;
    if (middle - size < l.top || middle + size > l.bottom) return;
    DrawTriangle(Vector2{x, middle - size}, Vector2{x, middle + size}, Vector2{x + 1.6f * size, middle}, answerColour);
}

} // namespace

namespace {

// Draws the pages from the newest at the bottom upwards, only as far as the
// top of the panel: pages above it are neither wrapped nor drawn. Returns
// whether it stopped there with older pages left, and adds the heights of
// the pages it went through to total.
bool drawPages(const Layout &l, float &total)
{
    float y = l.bottom + screen.scroll;
    for (size_t i = backlog.size(); i-- > 0;) {
        BacklogEntry &entry = backlog[i];
        wrapEntry(entry, l);
        const float height = entryHeight(entry, l.lineHeight);
        y -= height;
        total += height;
        if (y >= l.bottom) continue;
        float row = y;
        screen.placed.push_back({i, std::max(y, l.top), std::min(y + height, l.bottom)});
        if (!entry.voice.empty()) drawVoiceMark(l, y + l.lineHeight * 0.5f);
        if (!entry.speaker.empty()) {
            if (row + l.lineHeight > l.top) drawLine(l, entry.speaker, l.textX, row, nameColour);
            row += l.lineHeight;
        }
        for (std::string_view line : entry.lines) {
            if (row + l.lineHeight > l.top && row < l.bottom) drawLine(l, line, l.textX + inset * 0.5f, row, white);
            row += l.lineHeight;
        }
        if (!entry.answer.empty() && row < l.bottom)
            drawLine(l, "> " + entry.answer, l.textX + inset * 0.5f, row, answerColour);
        if (y <= l.top) return i > 0;
    }
    return false;
}

} // namespace

void drawBacklogScreen()
{
    const Layout l = layout();
    DrawRectangle(0, 0, std::max(GetScreenWidth(), systemSettings.screenWidth),
                  std::max(GetScreenHeight(), systemSettings.screenHeight), shade);
    draw9SliceTexture(dialogBackgroundTex, l.panel, border, white);
    BeginScissorMode(static_cast<int>(l.panel.x), static_cast<int>(l.top), static_cast<int>(l.panel.width),
                     static_cast<int>(l.bottom - l.top));
    float total = 0.0f;
    screen.placed.clear();
    if (drawPages(l, total)) {
        // Older pages are left above: how far up is not known yet.
        screen.maxScroll = INFINITY;
    } else {
        // Every page was gone through: the oldest page's top may reach the
        // panel's top and no further.
        screen.maxScroll = std::max(0.0f, total - (l.bottom - l.top));
    }
    EndScissorMode();
}

void showBacklog()
{
    if (screen.showing) return;
    screen.showing = true;
    screen.pausedBefore = dialogInputPaused;
    pauseDialogInput(true);
    screen.scroll = 0.0f;
    screen.maxScroll = 0.0f;
}

void hideBacklog()
{
    if (!screen.showing) return;
    screen.showing = false;
    if (screen.replaying) stopVoice();
    screen.replaying = false;
    pauseDialogInput(screen.pausedBefore);
}

bool backlogShowing() { return screen.showing; }

namespace {

// A click on a page plays its voice again; Enter plays the newest voice in
// view (the one nearest the bottom), so the keys and a pad reach every voice
// by scrolling.
void replayVoiceAsked()
{
    const BacklogEntry *chosen = nullptr;
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
        const Vector2 pointer = GetMousePosition();
        for (const Placed &place : screen.placed)
            if (pointer.y >= place.top && pointer.y < place.bottom && place.index < backlog.size())
                chosen = &backlog[place.index];
    } else if (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER)) {
        for (const Placed &place : screen.placed) {
            if (place.index < backlog.size() && !backlog[place.index].voice.empty()) {
                chosen = &backlog[place.index];
                break;
            }
        }
    }
    if (!chosen || chosen->voice.empty()) return;
    playVoice(chosen->voice);
    screen.replaying = true;
}

} // namespace

void backlogScreenFrame()
{
    const float wheel = GetMouseWheelMove();
    if (!screen.showing) {
        if (playerSettings().backlog && !backlog.empty() && !settingsScreenShowing() &&
            (wheel > 0.0f || IsKeyPressed(KEY_PAGE_UP)))
            showBacklog();
        else return;
    } else {
        const Layout l = layout();
        const float page = std::max(l.lineHeight, l.bottom - l.top - l.lineHeight);
        float step = wheel * 3.0f * l.lineHeight;
        if (IsKeyPressed(KEY_UP)) step += l.lineHeight;
        if (IsKeyPressed(KEY_DOWN)) step -= l.lineHeight;
        if (IsKeyPressed(KEY_PAGE_UP)) step += page;
        if (IsKeyPressed(KEY_PAGE_DOWN)) step -= page;
        const bool pastTheEnd = wheel < 0.0f && screen.scroll <= 0.0f;
        if (IsKeyPressed(KEY_ESCAPE) || IsMouseButtonPressed(MOUSE_BUTTON_RIGHT) || pastTheEnd) {
            hideBacklog();
            return;
        }
        replayVoiceAsked();
        screen.scroll = std::clamp(screen.scroll + step, 0.0f, screen.maxScroll);
    }
    // Scrolled past the oldest page: the draw found where it ends.
    drawBacklogScreen();
    if (screen.scroll > screen.maxScroll) screen.scroll = screen.maxScroll;
}

void resetBacklog()
{
    backlog.clear();
    observed = Observed{};
    recordedPages = 0;
    screen = Screen{};
}
