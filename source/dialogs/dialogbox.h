// dialogs.dialogbox: the dialog box, its choice window and the nine-slice panel.
//
// An open dialog (showDialog) is drawn once per game frame in window space by
// dialogLogic: the box at the bottom of the screen, a name plate for pages that
// begin with "[name]", the page text typed out and word-wrapped, a turning end
// indicator once the page is complete, and on the choice page a window of
// labels. Enter or a left click completes a page or moves to the next one,
// Up and Down step through the labels, a moving pointer selects the label it
// is over, a click answers it, either Control key skips pages. The
// input is read from raylib directly and nothing is consumed, so the script's
// EventLoop sees the same presses.
#pragma once

#include <raylib.h>

#include <string>
#include <vector>

// The dialog's own state. It survives the opening of a new dialog; the first
// three return to 0, 0 and false when a dialog closes, the angle never resets.
extern int currentPage;             // page shown
extern float textDisplayProgress;   // bytes of the display text revealed, 0..length
extern bool textFullyDisplayed;     // the page is complete
extern float circleRotationAngle;   // end indicator, degrees in [0, 360)

// The four back to their start values (0, 0, false, 0).
void resetDialogBox();

// What a dialogBox call asks for, its arguments checked. The choice page and
// the typing speed (bytes per frame) change only when the call gives them.
struct DialogOpening {
    std::vector<std::string> pages;
    std::vector<std::string> labels;
    bool setsAnswerPage = false;
    int answerPage = 0;
    bool setsTypingSpeed = false;
    float typingSpeed = 0.0f;
};

// Opens the dialog with these pages and choices in place of the ones held.
// The page index, progress and completion stay as they are. An answer outside
// the new choices goes back to 0, so the answer read is always one of the list
// shown; with no choices the last answer is kept. Typing is counted in bytes
// per frame again (dialogCharactersPerSecond 0).
void openDialog(DialogOpening opening);

// Draws tex over dest as a nine-slice panel: corners keep their size, edges
// stretch along their length and the centre both ways. The border is limited
// by the texture only (at most a third of each side, at least 1).
void draw9SliceTexture(Texture tex, Rectangle dest, int borderSize, Color tint);

// Draws the dialog for this frame and advances it; closes it (*open = false)
// after the last page. labels are the choice window's, shown on answerPage;
// selected is the label answered. The layout follows the configured window
// size; sizes follow displayScale.
void displayDialog(const std::vector<std::string> &pages, const std::vector<std::string> &labels, int &selected,
                   int answerPage, Font dialogFont, bool *open, const float &textSpeed, Texture indicator,
                   Texture background, float displayScale);

// The panel image (box, name plate, choice window) and the end indicator's
// image: the one held is released, then the file is loaded in its place.
void setDialogBackground(const std::string &path);
void setDialogEndIndicator(const std::string &path);

// The images named by the settings, for a game phase: the ones held are
// released (a second game phase after a return to the menu reloads them).
void loadDialogImages(const std::string &endIndicatorPath, const std::string &backgroundPath);

// Both images released and marked gone (at shutdown).
void releaseDialogImages();

// The answer back to 0, for the next game script.
void forgetDialogAnswer();

// The dialog box, once per game frame outside the camera: displayDialog with
// the engine's dialog globals while showDialog is set.
void dialogLogic();
