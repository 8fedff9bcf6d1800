// author.drive: the console tap, screenshots and their comparison.
#include "author/drive.h"

#include "dialogs/dialogbox.h"
#include "system/abstraction.h"
#include "system/windowinput.h"
#include "variables/variables.h"

#include <raylib.h>
#include <rlgl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

// State of the single console tap. `file` and the redirected standard output share one open file,
// so writes append at its end. `read` is how far the tap has read. `partial` holds the bytes after
// the last newline. `lines` keeps every complete line since the tap began, and is never cleared.
struct ConsoleTap {
    int file = -1;    // the memory file standard output writes to
    int realOut = -1; // the standard output the run was started with
    bool echo = false;
    off_t read = 0;
    std::string partial;
    std::vector<std::string> lines;
};
ConsoleTap tap;

// Loops because a write may take only part of the text. It stops silently on an error or a
// zero-length write, so the text can be cut short.
void writeFd(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

bool tapConsole(bool echo)
{
    // Flushed before the redirect so text already buffered goes to the real output, not into the
    // tap.
    std::fflush(stdout);
    // An unnamed file of its own: whatever is written is read back in order, and
    // nothing waits on a reader as a pipe would.
    std::FILE *kept = std::tmpfile();
    if (kept == nullptr) return false;
    // The FILE is not closed here, so its descriptor stays valid for the rest of the run.
    tap.file = fileno(kept);
    // A copy of the original standard output, taken before dup2 replaces descriptor 1. Echo and
    // writeReal write to it.
    tap.realOut = dup(STDOUT_FILENO);
    // Returns false when either the copy or the redirect fails.
    if (tap.realOut < 0 || dup2(tap.file, STDOUT_FILENO) < 0) return false;
    tap.echo = echo;
    return true;
}

const std::vector<std::string> &drainConsole()
{
    // Flushes stdio so text still buffered reaches the file before it is read.
    std::fflush(stdout);
    // Without a tap there is nothing to read; the list is returned as it stands.
    if (tap.file < 0) return tap.lines;
    char buffer[65536];
    for (;;) {
        // pread reads at the tap's own offset and leaves the shared file position alone. Writers
        // keep appending at the end, while reading picks up where the last call stopped.
        const ssize_t n = pread(tap.file, buffer, sizeof buffer, tap.read);
        if (n <= 0) break;
        tap.read += n;
        const std::string chunk(buffer, static_cast<size_t>(n));
        // Echo forwards the raw chunk, including any unfinished line, as it arrives.
        if (tap.echo) writeFd(tap.realOut, chunk);
        // Lines split on '\n' only, so a '\r' stays in the line. Text after the last newline waits
        // in `partial` for a later call.
        for (char c : chunk) {
            if (c == '\n') {
                tap.lines.push_back(std::move(tap.partial));
                tap.partial.clear();
            } else {
                tap.partial += c;
            }
        }
    }
    return tap.lines;
}

void writeReal(const std::string &text) { writeFd(tap.realOut >= 0 ? tap.realOut : STDOUT_FILENO, text); }

bool isScriptErrorLine(const std::string &line)
{
    // Each marker is matched as a prefix of the line (rfind at position 0).
    static const char *const markers[] = {"INFO: ENGINE: Lua error: ", "INFO: ENGINE: Error in EventLoop: ",
                                          "INFO: ENGINE: Script file not found",
                                          "[ERROR] Engine stops Lua execution"};
    for (const char *marker : markers)
        if (line.rfind(marker, 0) == 0) return true;
    return false;
}

Pixels readFrame()
{
    // Sends the batched draw calls first so the image holds everything drawn this frame.
    rlDrawRenderBatchActive();
    std::string quiet;
    // Raylib lines produced while capturing land in the local string and are dropped; the nullptr
    // call ends the capture.
    captureRaylibLines(&quiet);
    Image image = LoadImageFromScreen();
    captureRaylibLines(nullptr);
    Pixels out;
    // If the read fails or comes back in another format, the returned Pixels is left as
    // default-constructed.
    if (image.data != nullptr && image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8) {
        out.width = image.width;
        out.height = image.height;
        const unsigned char *data = static_cast<const unsigned char *>(image.data);
        out.rgba.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
        // The window is opaque: what the frame left in alpha is not shown.
        for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    }
    UnloadImage(image);
    return out;
}

bool savePng(const Pixels &pixels, const std::string &path)
{
    // Wraps the caller's buffer without copying, with one mipmap level. It is not unloaded because
    // the buffer belongs to `pixels`.
    Image image{const_cast<unsigned char *>(pixels.rgba.data()), pixels.width, pixels.height, 1,
                PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    std::string quiet;
    captureRaylibLines(&quiet);
    const bool ok = ExportImage(image, path.c_str());
    captureRaylibLines(nullptr);
    return ok;
}

bool loadPng(const std::string &path, Pixels &out)
{
    std::string quiet;
    captureRaylibLines(&quiet);
    Image image = LoadImage(path.c_str());
    // Converted to 8-bit RGBA so the layout matches readFrame's, four bytes a pixel. For example,
    // a 640x480 file gives 1,228,800 bytes.
    if (image.data != nullptr) ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    captureRaylibLines(nullptr);
    if (image.data == nullptr) return false;
    out.width = image.width;
    out.height = image.height;
    const unsigned char *data = static_cast<const unsigned char *>(image.data);
    out.rgba.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
    UnloadImage(image);
    return true;
}

std::vector<unsigned int> codepointsOf(const std::string &text)
{
    std::vector<unsigned int> out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the continuation count: F0–F7 gives 3, E0–EF gives 2, C0–DF gives 1.
        // A stray continuation byte (80–BF) counts as a lone byte.
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0) extra = 0;
        // The mask keeps the lead byte's payload bits. Trace é (C3 A9): extra is 1, so the mask is
        // 0x1F and cp is 0x03. Then (0x03<<6)|0x29 gives 0xE9.
        unsigned int cp = extra == 0 ? c : (c & (0x3F >> extra));
        // A sequence cut off by the end of the text, or one with a bad continuation byte, falls
        // back to the lead byte alone. Decoding then resumes at the very next byte.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; k++) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            cp = c;
            extra = 0;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

//----------------------------------------------------------------------------
// The driver's hands
//----------------------------------------------------------------------------

namespace {

// Pointer position the driver holds, plus a key or button press waiting for its release at the end
// of the frame.
struct Hands {
    float x = 0.0f, y = 0.0f;
    int pressedKey = -1;     // released at the next frame's end
    bool pressedButton = false;
    bool releasedThisFrame = false;
};
Hands hands;

} // namespace

void handsFrame()
{
    // Fed every frame so the engine keeps seeing the driver's pointer whatever the real mouse
    // does.
    feedPointer(hands.x, hands.y);
    hands.releasedThisFrame = false;
    if (hands.pressedKey >= 0) {
        feedKey(hands.pressedKey, false);
        hands.pressedKey = -1;
        hands.releasedThisFrame = true;
    }
    if (hands.pressedButton) {
        feedMouseButton(MOUSE_BUTTON_LEFT, false);
        hands.pressedButton = false;
        hands.releasedThisFrame = true;
    }
}

// True in a frame that released a press. Callers skip acting then, so a new press never lands in
// the same frame as a release.
bool handsBusy() { return hands.releasedThisFrame; }

void handsPress(int key)
{
    feedKey(key, true);
    // Only one key is remembered for release; handsFrame lets it go at this frame's end.
    hands.pressedKey = key;
}

void handsKey(int key, bool down) { feedKey(key, down); }

void handsClick(int x, int y)
{
    // Moves first so the button goes down at the new place.
    handsMove(x, y);
    feedMouseButton(MOUSE_BUTTON_LEFT, true);
    hands.pressedButton = true;
}

void handsMove(int x, int y)
{
    hands.x = static_cast<float>(x);
    hands.y = static_cast<float>(y);
    feedPointer(hands.x, hands.y);
}

void handsChar(unsigned int codepoint) { feedChar(codepoint); }

ChoiceWindow choiceWindow()
{
    if (!showDialog || choices.empty()) return ChoiceWindow::None;
    // Reading covers both cases: the page that holds the choices has not been reached yet, or its
    // text is still being shown.
    if (currentPage < choicePage || !textFullyDisplayed) return ChoiceWindow::Reading;
    return ChoiceWindow::Showing;
}

bool choiceAction(int index)
{
    // Enter pages through the text, or confirms when the selection is already on `index`.
    // Otherwise each call sends one Down. For index 2 from selection 0 the calls go Down, Down,
    // Enter, with the release frames between them.
    if (choiceWindow() != ChoiceWindow::Showing || selectedChoice == index) {
        handsPress(KEY_ENTER);
        return choiceWindow() == ChoiceWindow::Showing;
    }
    handsPress(KEY_DOWN);
    return false;
}
