// player.settingsscreen: the player's settings and their screen.
//
// Sections: the settings and where they are kept, the screen's layout and
// drawing, its input.
#include "player/settingsscreen.h"

#include "audio/volume.h"
#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "graphics/fonttext.h"
#include "player/autoskip.h"
#include "player/backlog.h"
#include "player/lasting.h"
#include "player/playersettings.h"
#include "resources/resources.h"
#include "variables/variables.h"

#include <raylib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

//----------------------------------------------------------------------------
// The settings, and where they are kept
//----------------------------------------------------------------------------

namespace {

// The order of these rows is relied on elsewhere: keptNames is indexed by row up to FullscreenRow,
// isBar treats TextSpeed through VoiceRow as one run, rowLabel's table follows it, and ROWS sets
// both the panel's height and the wrap of the up and down keys.
enum Row { TextSpeed, AutoDelay, MusicRow, SoundRow, VoiceRow, FullscreenRow, BackRow, ROWS };

// Names in the "settings" file.
const char *const keptNames[] = {"textSpeed", "autoDelay", "musicVolume", "soundVolume", "voiceVolume", "fullscreen"};

// Stepping and dragging round a bar to a multiple of 1/STEPS, so a bar holds eleven positions, 0
// to 1.
constexpr float STEPS = 10.0f;           // every bar moves in tenths
// The auto delay bar's level is baseSeconds divided by this, so 2.5 s shows as a half-full bar and
// a full bar sets 5 s.
constexpr float MOST_AUTO_SECONDS = 5.0f; // the auto delay's bar reaches this

// Text speed as a bar level; 0.5 leaves the game's own typing speed unchanged.
float textLevel = 0.5f;
// Set by the first applyKeptSettings so the stored settings are applied once; resetSettingsScreen
// clears it.
bool keptApplied = false;

bool isBar(int row) { return row >= TextSpeed && row <= VoiceRow; }

// Any row other than MusicRow and SoundRow gives VoiceVolume, so only the three volume rows should
// be passed.
VolumeKind volumeOfRow(int row)
{
    return row == MusicRow ? VolumeKind::MusicVolume : row == SoundRow ? VolumeKind::SoundVolume : VolumeKind::VoiceVolume;
}

float clampLevel(float level) { return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.5f; }

// A bar's value, 0..1.
float barLevel(int row)
{
    switch (row) {
    case TextSpeed: return textLevel;
    // Clamped because baseSeconds may be set above 5 s by other code; 7 s then shows a full bar.
    case AutoDelay: return std::clamp(autoAdvance.baseSeconds / MOST_AUTO_SECONDS, 0.0f, 1.0f);
    default: return volumeOf(volumeOfRow(row));
    }
}

// The level is clamped before it reaches its owner; the auto delay row changes only the base delay
// and passes the per-character delay through unchanged.
void setBarLevel(int row, float level)
{
    level = clampLevel(level);
    switch (row) {
    case TextSpeed: setTextSpeedLevel(level); break;
    case AutoDelay: setAutoDelays(level * MOST_AUTO_SECONDS, autoAdvance.secondsPerCharacter); break;
    default: setVolume(volumeOfRow(row), level); break;
    }
}

// The kept value is read back through barLevel after setting, so the file holds what actually took
// effect, for instance the clamped value. Only rows up to FullscreenRow may be passed, since
// keptNames has no entry for BackRow.
void keep(int row)
{
    LastingValue value;
    if (row == FullscreenRow) {
        value.kind = LastingValue::Boolean;
        value.flag = IsWindowFullscreen();
    } else {
        value.kind = LastingValue::Number;
        value.number = static_cast<double>(barLevel(row));
    }
    lastingValues(LastingSet::Settings).insert_or_assign(keptNames[row], std::move(value));
    lastingValuesChanged(LastingSet::Settings);
}

// ToggleFullscreen flips the state, so it is called only when the wanted state differs.
void setFullscreen(bool on)
{
    if (on != IsWindowFullscreen()) ToggleFullscreen();
}

} // namespace

float textSpeedLevel() { return textLevel; }

// The level maps exponentially to the typing scale, 4 to the power of (2*level - 1): level 0 gives
// 0.25, 0.75 gives 2, and 1 gives 4.
void setTextSpeedLevel(float level)
{
    textLevel = clampLevel(level);
    // 0.5 is exactly 1: the game's own speed, not a rounding of it.
    dialogTypingScale = textLevel == 0.5f ? 1.0f : std::pow(4.0f, 2.0f * textLevel - 1.0f);
}

// Entries that are missing, or hold the wrong kind of value, are skipped and leave the current
// setting in place. The loop stops at FullscreenRow because BackRow has nothing to keep.
void applyKeptSettings()
{
    if (keptApplied) return;
    keptApplied = true;
    const LastingValues &kept = lastingValues(LastingSet::Settings);
    for (int row = TextSpeed; row <= FullscreenRow; ++row) {
        const auto found = kept.find(keptNames[row]);
        if (found == kept.end()) continue;
        const LastingValue &value = found->second;
        if (row == FullscreenRow && value.kind == LastingValue::Boolean) setFullscreen(value.flag);
        else if (isBar(row) && value.kind == LastingValue::Number) setBarLevel(row, static_cast<float>(value.number));
    }
}

//----------------------------------------------------------------------------
// The screen
//----------------------------------------------------------------------------

namespace {

// The one screen's state, shared by the show, hide, input and frame functions.
struct Screen {
    bool showing = false;
    bool fresh = false;        // opened this frame: the press that opened it is not read again
    bool pausedBefore = false; // the dialog's pause as the screen found it
    bool dragging = false;     // the left button went down on a bar and is held
    int selected = TextSpeed;
};
Screen screen;
SettingsLabels labels;

// The game's panel image for a screen shown before the game phase loaded it
// (over the title menu): loaded once, on first need, released at shutdown.
Texture ownPanel = {};
// Set on the first attempt, so a panel file that fails to load is not tried again every frame.
bool ownPanelTried = false;

// The dialog box's loaded background is preferred; the own copy is loaded only while that is
// absent.
Texture panelImage()
{
    if (dialogBackgroundTex.id != 0) return dialogBackgroundTex;
    if (!ownPanelTried && !systemSettings.dialogBoxBackground.empty()) {
        ownPanelTried = true;
        ownPanel = loadTextureFile(systemSettings.dialogBoxBackground.c_str());
    }
    return ownPanel;
}

const SettingsLabels englishLabels = {"Settings", "Text speed", "Auto delay", "Music volume", "Sound volume",
                                      "Voice volume", "Full screen", "On", "Off", "Back"};

// A label the game leaves empty falls back to its English text.
const std::string &label(std::string SettingsLabels::*field)
{
    return (labels.*field).empty() ? englishLabels.*field : labels.*field;
}

// The table follows the Row order, so row must lie below ROWS.
const std::string &rowLabel(int row)
{
    static std::string SettingsLabels::*const fields[] = {&SettingsLabels::textSpeed, &SettingsLabels::autoDelay,
                                                         &SettingsLabels::music,     &SettingsLabels::sound,
                                                         &SettingsLabels::voice,     &SettingsLabels::fullscreen,
                                                         &SettingsLabels::back};
    return label(fields[row]);
}

constexpr float margin = 20.0f;
constexpr float inset = 40.0f;
constexpr int border = 32;
constexpr float spacing = 1.0f;
constexpr Color white = {255, 255, 255, 255};
constexpr Color chosenColour = {253, 249, 0, 255};
constexpr Color barColour = {150, 200, 255, 255};
constexpr Color troughColour = {255, 255, 255, 60};
constexpr Color highlight = {255, 255, 255, 36};
constexpr Color shade = {0, 0, 0, 190};

struct Layout {
    Font font;
    float fontSize, rowHeight;
    Rectangle panel;
    float labelX, titleY, firstRowY;
    float barX, barWidth, valueX;
};

// Recomputed on every call from the scale and the screen size. For a 1280-wide screen at scale 1,
// the panel is min(1240, max(768, 720)) = 768 wide. Its height is 1.5 insets plus 8.4 row heights,
// capped by the screen.
Layout layout()
{
    Layout l;
    l.font = fontHeld(textFont) ? textFont : GetFontDefault();
    // The font size is truncated to whole pixels and kept at 10 or more.
    l.fontSize = std::max(10.0f, std::trunc(32.0f * scale));
    const float textHeight = measureFontText(l.font, "A", l.fontSize, spacing).y;
    l.rowHeight = 1.75f * (textHeight > 0.0f ? textHeight : l.fontSize);
    const float W = static_cast<float>(systemSettings.screenWidth);
    const float H = static_cast<float>(systemSettings.screenHeight);
    const float width = std::min(W - 2 * margin, std::max(W * 0.6f, 720.0f * scale));
    const float height = std::min(H - 2 * margin, 1.5f * inset + (static_cast<float>(ROWS) + 1.4f) * l.rowHeight);
    l.panel = {(W - width) / 2, (H - height) / 2, width, height};
    l.labelX = l.panel.x + inset;
    l.titleY = l.panel.y + inset * 0.75f;
    l.firstRowY = l.titleY + l.rowHeight * 1.4f;
    l.barX = l.panel.x + l.panel.width * 0.45f;
    // Room is left at the right for the widest value text, "100 %".
    l.valueX = l.panel.x + l.panel.width - inset - measureFontText(l.font, "100 %", l.fontSize, spacing).x;
    // The width is kept at 1 or more so setBarFromPointer never divides by zero.
    l.barWidth = std::max(1.0f, l.valueX - l.barX - l.fontSize);
    return l;
}

Rectangle rowBounds(const Layout &l, int row)
{
    return {l.panel.x + inset * 0.5f, l.firstRowY + static_cast<float>(row) * l.rowHeight, l.panel.width - inset,
            l.rowHeight};
}

// Gives -1 when the point lies over no row.
int rowAt(const Layout &l, Vector2 point)
{
    for (int row = 0; row < ROWS; ++row)
        if (CheckCollisionPointRec(point, rowBounds(l, row))) return row;
    return -1;
}

// A black copy 2 pixels down and to the right serves as a shadow under the text.
void drawLine(const Layout &l, const std::string &text, float x, float y, Color colour)
{
    drawFontText(l.font, text.c_str(), Vector2{x + 2.0f, y + 2.0f}, l.fontSize, spacing, Color{0, 0, 0, 255});
    drawFontText(l.font, text.c_str(), Vector2{x, y}, l.fontSize, spacing, colour);
}

// Auto delay shows seconds with one decimal, text speed shows the multiplier with %.2g (2 gives
// "x2", 0.25 gives "x0.25"), and the volumes show a rounded percentage (0.7 gives "70 %").
std::string valueText(int row)
{
    char text[32];
    const float level = barLevel(row);
    if (row == AutoDelay) std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(autoAdvance.baseSeconds));
    else if (row == TextSpeed) std::snprintf(text, sizeof text, "x%.2g", static_cast<double>(dialogTypingScale));
    else std::snprintf(text, sizeof text, "%d %%", static_cast<int>(std::lround(level * 100.0f)));
    return text;
}

} // namespace

void drawSettingsScreen()
{
    const Layout l = layout();
    // The shade covers the larger of the window and the game's design size, so no strip is left
    // uncovered when they differ.
    DrawRectangle(0, 0, std::max(GetScreenWidth(), systemSettings.screenWidth),
                  std::max(GetScreenHeight(), systemSettings.screenHeight), shade);
    draw9SliceTexture(panelImage(), l.panel, border, white);
    const std::string &title = label(&SettingsLabels::title);
    const float titleWidth = measureFontText(l.font, title.c_str(), l.fontSize, spacing).x;
    drawLine(l, title, l.panel.x + (l.panel.width - titleWidth) / 2, l.titleY, white);
    const float textTop = (l.rowHeight - l.fontSize) / 2;
    for (int row = 0; row < ROWS; ++row) {
        const Rectangle bounds = rowBounds(l, row);
        const bool chosen = row == screen.selected;
        if (chosen) DrawRectangleRec(bounds, highlight);
        drawLine(l, rowLabel(row), l.labelX, bounds.y + textTop, chosen ? chosenColour : white);
        if (isBar(row)) {
            const float thickness = std::max(4.0f, l.fontSize * 0.3f);
            const Rectangle trough = {l.barX, bounds.y + (l.rowHeight - thickness) / 2, l.barWidth, thickness};
            DrawRectangleRec(trough, troughColour);
            DrawRectangleRec(Rectangle{trough.x, trough.y, trough.width * barLevel(row), trough.height}, barColour);
            const float knob = thickness * 2.5f;
            // The knob is knob/2 wide and offset by knob/4, which centres it on the end of the
            // filled part.
            DrawRectangleRec(Rectangle{trough.x + trough.width * barLevel(row) - knob / 4, trough.y - (knob - thickness) / 2,
                                       knob / 2, knob},
                             chosen ? chosenColour : white);
            drawLine(l, valueText(row), l.valueX, bounds.y + textTop, white);
        } else if (row == FullscreenRow) {
            drawLine(l, IsWindowFullscreen() ? label(&SettingsLabels::on) : label(&SettingsLabels::off), l.barX,
                     bounds.y + textTop, white);
        }
    }
}

void setSettingsLabels(const SettingsLabels &given) { labels = given; }

// Any open backlog is closed first. The dialog's pause state is remembered so that hiding restores
// it instead of always unpausing.
void showSettingsScreen()
{
    if (screen.showing) return;
    if (backlogShowing()) hideBacklog();
    applyKeptSettings();
    screen.showing = true;
    screen.fresh = true;
    screen.dragging = false;
    screen.selected = TextSpeed;
    screen.pausedBefore = dialogInputPaused;
    pauseDialogInput(true);
}

void hideSettingsScreen()
{
    if (!screen.showing) return;
    screen.showing = false;
    screen.dragging = false;
    pauseDialogInput(screen.pausedBefore);
}

bool settingsScreenShowing() { return screen.showing; }

//----------------------------------------------------------------------------
// Input
//----------------------------------------------------------------------------

namespace {

// The current level is rounded to the nearest tenth before the step, so a value off the grid snaps
// to it: 0.43 becomes 4, then 5 tenths. At the ends the clamp holds 0 or 1. BackRow changes
// nothing and is not kept.
void stepRow(int row, int direction)
{
    if (row == FullscreenRow) {
        setFullscreen(!IsWindowFullscreen());
    } else if (isBar(row)) {
        const float level = std::round(barLevel(row) * STEPS) + static_cast<float>(direction);
        setBarLevel(row, level / STEPS);
    } else {
        return;
    }
    keep(row);
}

void setBarFromPointer(const Layout &l, int row, float x)
{
    const float level = std::round(std::clamp((x - l.barX) / l.barWidth, 0.0f, 1.0f) * STEPS) / STEPS;
    // Nothing is set or kept unless the rounded step changed, so holding a drag still does not
    // rewrite the settings on every frame.
    if (level == std::round(barLevel(row) * STEPS) / STEPS) return;
    setBarLevel(row, level);
    keep(row);
}

void readInput(int settingsKey)
{
    // Closing is checked first, so a frame that closes the screen reads no other input.
    if (IsKeyPressed(KEY_ESCAPE) || (settingsKey != 0 && IsKeyPressed(settingsKey)) ||
        IsMouseButtonPressed(MOUSE_BUTTON_RIGHT)) {
        hideSettingsScreen();
        return;
    }
    if (IsKeyPressed(KEY_DOWN)) screen.selected = (screen.selected + 1) % ROWS;
    if (IsKeyPressed(KEY_UP)) screen.selected = (screen.selected + ROWS - 1) % ROWS;
    if (IsKeyPressed(KEY_LEFT)) stepRow(screen.selected, -1);
    if (IsKeyPressed(KEY_RIGHT)) stepRow(screen.selected, 1);
    if (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER)) {
        if (screen.selected == BackRow) {
            hideSettingsScreen();
            return;
        }
        if (screen.selected == FullscreenRow) stepRow(FullscreenRow, 1);
    }

    const Layout l = layout();
    const Vector2 pointer = GetMousePosition();
    const Vector2 moved = GetMouseDelta();
    const int under = rowAt(l, pointer);
    const bool clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    // Hovering or clicking over a row selects it, so keyboard and mouse share one selection.
    if (under >= 0 && (clicked || moved.x != 0.0f || moved.y != 0.0f)) screen.selected = under;
    if (clicked && under >= 0) {
        // A bar is caught a little beyond its ends, so 0 and 100 % are easy to hit.
        const float slack = l.fontSize * 0.5f;
        if (isBar(under) && pointer.x >= l.barX - slack && pointer.x <= l.barX + l.barWidth + slack) {
            screen.dragging = true;
            setBarFromPointer(l, under, pointer.x);
        } else if (under == FullscreenRow) {
            stepRow(FullscreenRow, 1);
        } else if (under == BackRow) {
            hideSettingsScreen();
            return;
        }
    } else if (screen.dragging && !IsMouseButtonDown(MOUSE_BUTTON_LEFT)) screen.dragging = false;
    else if (screen.dragging && isBar(screen.selected)) setBarFromPointer(l, screen.selected, pointer.x);
    const float wheel = GetMouseWheelMove();
    // The wheel steps the bar under the pointer, whichever row is selected.
    if (wheel != 0.0f && under >= 0 && isBar(under)) stepRow(under, wheel > 0.0f ? 1 : -1);
}

} // namespace

void settingsScreenFrame()
{
    const PlayerSettings &settings = playerSettings();
    // The screen stays inactive until the game asks for the player features.
    if (!playerFeaturesAsked) return;
    applyKeptSettings();
    if (!screen.showing) {
        // The settings key opens the screen only while the backlog is hidden.
        if (settings.settingsKey == 0 || !IsKeyPressed(settings.settingsKey) || backlogShowing()) return;
        showSettingsScreen();
    }
    // In its opening frame no input is read, so the key press that opened the screen does not
    // close it again.
    if (screen.fresh) screen.fresh = false;
    else readInput(settings.settingsKey);
    if (screen.showing) drawSettingsScreen();
}

void releaseSettingsScreen()
{
    // Clearing the flag lets the panel be loaded again on next need.
    releaseTexture(ownPanel);
    ownPanelTried = false;
}

void resetSettingsScreen()
{
    ownPanel = Texture{};
    ownPanelTried = false;
    // Returns the screen, its labels and the text speed to their start values; the kept settings
    // are applied again on the next call that needs them.
    screen = Screen{};
    labels = SettingsLabels{};
    textLevel = 0.5f;
    keptApplied = false;
}
