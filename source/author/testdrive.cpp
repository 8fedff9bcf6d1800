// author.testdrive: the play-through runner, recording and replay.
#include "author/testdrive.h"

#include "author/drive.h"
#include "author/playthrough.h"
#include "system/clock.h"
#include "system/windowinput.h"
#include "variables/variables.h"

#include <raylib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Called from the first frame callback of a play-through, a recording or a replay, so each driven
// run draws the same random numbers from every generator named here.
void seedDrivenRun()
{
    // raylib seeds the C library's generator with the time when the window
    // opens; Lua's math.random draws from the same one.
    srand(DRIVE_SEED);
    // random() has its own generator, separate from rand(), so it is seeded as well.
    srandom(DRIVE_SEED);
    SetRandomSeed(DRIVE_SEED);
}

namespace {

// The whole file is read in binary; false only when it cannot be opened.
bool readFile(const std::string &path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Shows at most count lines, each indented; with an empty console it prints (none).
std::string consoleTail(size_t count)
{
    const std::vector<std::string> &lines = drainConsole();
    std::string out = "  the console's last lines:\n";
    const size_t from = lines.size() > count ? lines.size() - count : 0;
    for (size_t i = from; i < lines.size(); i++) out += "    " + lines[i] + "\n";
    if (from == lines.size()) out += "    (none)\n";
    return out;
}

//----------------------------------------------------------------------------
// One play-through, in its own process
//----------------------------------------------------------------------------

struct Runner {
    std::string name;    // the file as named
    std::string shotDir; // its screenshots: beside it, in a folder of its name
    // When set, stored screenshots are rewritten rather than compared.
    bool update = false;
    PlayThrough plan;
    size_t step = 0;
    // For choose, -1 marks an answered window.
    long long phase = 0;     // the step's progress: actions made, frames waited
    size_t cursor = 0;       // console lines before this one are matched
    size_t errorsSeen = 0;   // console lines checked for script errors
    // Set after the first frame callback has seeded the generators and checked the window's input.
    bool seeded = false;
    // Set by a screenshot step's first frame and cleared once runnerBeforePresent has read the
    // window.
    bool wantShot = false;
    Pixels shot;
    std::chrono::steady_clock::time_point began;
};
// One runner per process: runOne fills it only in the forked child, so each play-through starts
// from these defaults.
Runner runner;

// _exit ends the process at once, without running destructors or at-exit handlers, whatever the
// game was doing. stderr is flushed first because _exit does not flush stdio buffers.
[[noreturn]] void endRun(int status, const std::string &report)
{
    drainConsole();
    writeReal(report);
    std::fflush(stderr);
    _exit(status);
}

[[noreturn]] void failAt(int line, const std::string &message)
{
    // Reports as name:line: message, followed by the last 12 console lines, and exits with status
    // 1.
    endRun(1, runner.name + ":" + std::to_string(line) + ": " + message + "\n" + consoleTail(12));
}

std::string passLine()
{
    // Game time assumes 60 frames a second: 1800 frames reads as 30.0 s, whatever the wall time
    // was.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - runner.began).count();
    char line[256];
    std::snprintf(line, sizeof line, ": %lld frames (%.1f s of game time) in %.1f s\n", clockFrames(),
                  static_cast<double>(clockFrames()) / 60.0, wall);
    return "test: " + runner.name + " passed" + line;
}

// Returns 0 once every step is done.
int stepLine() { return runner.step < runner.plan.steps.size() ? runner.plan.steps[runner.step].line : 0; }

bool findLine(const std::string &text)
{
    const std::vector<std::string> &lines = drainConsole();
    // The search starts at cursor, and a match moves cursor past that line. Two expects of the
    // same text therefore need two lines holding it.
    for (size_t i = runner.cursor; i < lines.size(); i++) {
        if (lines[i].find(text) != std::string::npos) {
            runner.cursor = i + 1;
            return true;
        }
    }
    return false;
}

void compareShot(const Step &step)
{
    // shotDir is the file's folder plus its stem, so intro.play stores title as intro/title.png.
    const fs::path stored = fs::path(runner.shotDir) / (step.text + ".png");
    if (runner.shot.rgba.empty()) failAt(step.line, "could not read the window for screenshot " + step.text);
    std::error_code ignored;
    // A first run, or update, writes the picture and the step passes.
    if (runner.update || !fs::exists(stored)) {
        fs::create_directories(runner.shotDir, ignored);
        if (!savePng(runner.shot, stored.string())) failAt(step.line, "could not write " + stored.string());
        writeReal(runner.name + ":" + std::to_string(step.line) + ": wrote " + stored.string() + "\n");
        return;
    }
    Pixels expected;
    if (!loadPng(stored.string(), expected)) failAt(step.line, "could not read " + stored.string());
    Pixels diff;
    // Each channel may be off by 8. The share is then differing over total: 1536 of 307200 pixels
    // is 0.005, which passes a tolerance of 0.5%.
    const PixelDiff result = comparePixels(expected, runner.shot, 8, &diff);
    const double share = result.total > 0 ? static_cast<double>(result.differing) / result.total : 0.0;
    // A size mismatch fails whatever the tolerance.
    if (result.sameSize && share <= step.tolerance) return;
    const fs::path actual = fs::path(runner.shotDir) / (step.text + ".actual.png");
    const fs::path diffPath = fs::path(runner.shotDir) / (step.text + ".diff.png");
    savePng(runner.shot, actual.string());
    std::string what;
    if (!result.sameSize) {
        what = "is " + std::to_string(runner.shot.width) + "x" + std::to_string(runner.shot.height) + ", the stored one " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    } else {
        // The diff picture exists only when the sizes match, because comparePixels leaves diff
        // empty otherwise.
        savePng(diff, diffPath.string());
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.3g%%", share * 100);
        what = "differs in " + std::to_string(result.differing) + " of " + std::to_string(result.total) + " pixels (" +
               percent + ")";
        char allowed[32];
        std::snprintf(allowed, sizeof allowed, "%.3g%%", step.tolerance * 100);
        what += ", " + std::string(allowed) + " allowed; the differences in red: " + diffPath.string();
    }
    failAt(step.line, "screenshot " + step.text + " " + what + " (stored: " + stored.string() +
                          ", this run: " + actual.string() + ")");
}

// One frame of the current step. Returns whether the frame was used (input
// fed or a frame waited); false moves on to the next step in this frame.
bool stepFrame(const Step &step)
{
    long long &phase = runner.phase;
    switch (step.kind) {
    case StepKind::Press:
        // Press puts one key into each frame, with phase indexing step.keys: press Enter Down uses
        // two frames, then returns false.
        if (phase >= static_cast<long long>(step.keys.size())) return false;
        handsPress(step.keys[static_cast<size_t>(phase++)]);
        return true;
    case StepKind::Hold:
        if (phase == 0) handsKey(step.keys[0], true);
        // The key goes down at phase 0 and up at phase frames, and the step returns true for
        // phases 0 to frames. hold Control 90 therefore uses 91 frames.
        if (phase == step.frames) handsKey(step.keys[0], false);
        return phase++ <= step.frames;
    case StepKind::Click:
        // Click and move use exactly one frame.
        if (phase++ > 0) return false;
        handsClick(step.x, step.y);
        return true;
    case StepKind::Move:
        if (phase++ > 0) return false;
        handsMove(step.x, step.y);
        return true;
    case StepKind::Type: {
        // The text is decoded again on each frame, and one codepoint is fed per frame. Letters,
        // digits and space also press their key; upper case presses the same key as lower case.
        // Other characters arrive only as chars.
        const std::vector<unsigned int> text = codepointsOf(step.text);
        if (phase >= static_cast<long long>(text.size())) return false;
        const unsigned int c = text[static_cast<size_t>(phase++)];
        int key = -1;
        if (c >= 'a' && c <= 'z') key = KEY_A + static_cast<int>(c - 'a');
        else if (c >= 'A' && c <= 'Z') key = KEY_A + static_cast<int>(c - 'A');
        else if (c >= '0' && c <= '9') key = KEY_ZERO + static_cast<int>(c - '0');
        else if (c == ' ') key = KEY_SPACE;
        if (key >= 0) handsPress(key);
        handsChar(c);
        return true;
    }
    case StepKind::WaitFrames:
        // wait 30 uses phases 0 to 29, so 30 frames; wait 0 ends at once.
        return phase++ < step.frames;
    case StepKind::WaitLine:
        // A matching line that has already arrived ends the step without using a frame. With 600
        // frames, phases 0 to 599 wait, and the 601st frame without the line fails.
        if (findLine(step.text)) return false;
        if (phase++ >= step.frames)
            failAt(step.line, "no line with \"" + step.text + "\" came in " + std::to_string(step.frames) + " frames");
        return true;
    case StepKind::ExpectLine:
        // expect never waits: the line must already be in the console after cursor.
        if (!findLine(step.text)) failAt(step.line, "no line with \"" + step.text + "\" since the last one found");
        return false;
    case StepKind::ExpectEnd:
        // This never ends the step while the game runs. runnerGameEnded passes over it when the
        // game stops.
        if (phase++ >= step.frames)
            failAt(step.line, "the game did not end in " + std::to_string(step.frames) + " frames");
        return true;
    case StepKind::Screenshot:
        // The first frame asks runnerBeforePresent to read the window before it is shown; the
        // comparison runs on the next call.
        if (phase++ == 0) {
            runner.wantShot = true;
            return true;
        }
        compareShot(step);
        return false;
    case StepKind::Choose: {
        int index = step.choice;
        // With no window open, Enter is pressed on each frame that showDialog is set, for at most
        // 600 frames.
        if (choiceWindow() == ChoiceWindow::None) {
            if (phase < 0) return false; // answered: the window closed
            if (phase++ >= DEFAULT_WAIT_FRAMES)
                failAt(step.line, "no choice window opened in " + std::to_string(DEFAULT_WAIT_FRAMES) + " frames");
            // A reader presses on through the pages before the question.
            if (showDialog) handsPress(KEY_ENTER);
            return true;
        }
        // Returning false here lets the next choose step answer the new window.
        if (phase < 0) return false; // answered, and the script asks again at once
        if (!step.text.empty()) {
            index = -1;
            // Labels must match exactly. When two answers share a label, the last one is taken.
            for (size_t i = 0; i < choices.size(); i++)
                if (choices[i] == step.text) index = static_cast<int>(i);
        }
        if (index < 0 || index >= static_cast<int>(choices.size())) {
            std::string labels;
            for (const std::string &label : choices) labels += (labels.empty() ? "\"" : ", \"") + label + "\"";
            failAt(step.line, "no such answer (" + (step.text.empty() ? std::to_string(step.choice + 1) : "\"" + step.text + "\"") +
                                  ") in the choice window: " + labels);
        }
        // When choiceAction returns false, phase stays as it was and the same answer is tried
        // again on the next frame.
        if (choiceAction(index)) phase = -1;
        return true;
    }
    }
    return false;
}

void runnerBeforePresent()
{
    // A window is read only when a screenshot step asks for one, so other frames cost nothing.
    if (!runner.wantShot) return;
    runner.wantShot = false;
    runner.shot = readFrame();
}

void runnerAfterFrame()
{
    if (!runner.seeded) {
        runner.seeded = true;
        seedDrivenRun();
        if (!windowInputReady()) failAt(1, "the window takes no input from the test driver");
    }
    handsFrame();
    const std::vector<std::string> &lines = drainConsole();
    // errorsSeen makes each console line checked once. A script error fails at the line of the
    // step being played at that moment.
    if (!runner.plan.allowErrors) {
        for (; runner.errorsSeen < lines.size(); runner.errorsSeen++)
            if (isScriptErrorLine(lines[runner.errorsSeen]))
                failAt(stepLine(), "script error: " + lines[runner.errorsSeen]);
    }
    // While handsBusy reports true, no step moves on.
    if (handsBusy()) return;
    // Steps that return false chain within one frame: an expect followed by a click both happen on
    // the same frame.
    while (runner.step < runner.plan.steps.size()) {
        const Step &step = runner.plan.steps[runner.step];
        if (stepFrame(step)) return;
        runner.step++;
        runner.phase = 0;
    }
    // When every step is done the run passes and ends here, even while the game is still running.
    endRun(0, passLine());
}

// Only a screenshot's frame is looked at.
bool runnerLooksAtNextFrame() { return runner.wantShot; }

// The game ended by itself (or never started).
int runnerGameEnded(int status)
{
    const std::vector<std::string> &lines = drainConsole();
    if (!runner.plan.allowErrors)
        for (; runner.errorsSeen < lines.size(); runner.errorsSeen++)
            if (isScriptErrorLine(lines[runner.errorsSeen]))
                failAt(stepLine(), "script error: " + lines[runner.errorsSeen]);
    // A non-zero status fails the run, even under allow errors.
    if (status != 0) failAt(stepLine(), "the game stopped with status " + std::to_string(status));
    // What a step still waits for may have come in the last frame.
    while (runner.step < runner.plan.steps.size()) {
        const Step &step = runner.plan.steps[runner.step];
        if (step.kind == StepKind::ExpectEnd) {
            runner.step++;
            continue;
        }
        if ((step.kind == StepKind::WaitLine || step.kind == StepKind::ExpectLine) && findLine(step.text)) {
            runner.step++;
            continue;
        }
        failAt(step.line, "the game ended before this step");
    }
    endRun(0, passLine());
}

int runOne(const std::string &file, const std::string &name, const TestOptions &options, int (*play)())
{
    runner.name = name;
    runner.began = std::chrono::steady_clock::now();
    const fs::path path(file);
    // Screenshots go in a folder beside the file, named by its stem.
    runner.shotDir = (path.parent_path() / path.stem()).string();
    runner.update = options.update;
    std::string text;
    // The parent has already read and parsed this file without errors, so the result is not
    // checked again.
    readFile(file, text);
    runner.plan = parsePlayThrough(text);
    if (!tapConsole(options.echo)) endRun(1, name + ":1: the console could not be read\n");
    useFixedClock(false);
    // From here the game's frame loop calls back into the runner. The run ends through endRun,
    // either from these callbacks or from runnerGameEnded once play returns.
    setFrameDriver(FrameDriver{runnerBeforePresent, runnerAfterFrame, runnerLooksAtNextFrame});
    return runnerGameEnded(play());
}

} // namespace

int runPlayThroughs(const TestOptions &options, int (*play)())
{
    int passed = 0, failed = 0;
    std::string failures;
    for (size_t i = 0; i < options.files.size(); i++) {
        const std::string &name = options.names[i];
        std::string text;
        if (!readFile(options.files[i], text)) {
            std::printf("%s:1: cannot read the file\n", name.c_str());
            failed++;
            failures += " " + name;
            continue;
        }
        // Every file is parsed in the parent, so files with errors are reported line by line and
        // never run.
        const PlayThrough plan = parsePlayThrough(text);
        if (!plan.errors.empty()) {
            for (const auto &[line, message] : plan.errors) std::printf("%s:%d: %s\n", name.c_str(), line, message.c_str());
            failed++;
            failures += " " + name;
            continue;
        }
        // Flushing before fork keeps buffered output from being written twice, once by each
        // process.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        // The child never returns into this loop: it leaves through _exit with runOne's status, or
        // earlier through endRun.
        if (child == 0) _exit(runOne(options.files[i], name, options, play));
        int status = 0;
        // A failed fork or wait counts as a failure, through status -1.
        if (child < 0 || waitpid(child, &status, 0) != child) status = -1;
        // Only a normal exit with status 0 passes. A signal also prints its name.
        const bool ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (status != -1 && WIFSIGNALED(status))
            std::printf("%s: the engine ended on signal %d (%s)\n", name.c_str(), WTERMSIG(status),
                        strsignal(WTERMSIG(status)));
        if (!ok) std::printf("test: %s FAILED\n", name.c_str());
        std::fflush(stdout);
        if (ok) passed++;
        else {
            failed++;
            failures += " " + name;
        }
    }
    // Example: "test: 3 play-throughs, 2 passed, 1 failed: intro".
    std::printf("test: %d play-through%s, %d passed, %d failed%s%s\n", passed + failed, passed + failed == 1 ? "" : "s",
                passed, failed, failed ? ":" : "", failures.c_str());
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

//----------------------------------------------------------------------------
// Recording and replay
//----------------------------------------------------------------------------

namespace {

// replayRecording refuses any file whose first line differs from this.
constexpr const char *RECORDING_HEADER = "emaki recording 1";
// Key codes 32 to 348 and three mouse buttons are recorded.
constexpr int FIRST_KEY = 32, LAST_KEY = 348, BUTTONS = 3;
// A replay may run 600 frames past the recording's end before it is stopped.
constexpr long long REPLAY_GRACE_FRAMES = 600;

struct InputState {
    // Indexed by key code; entries below FIRST_KEY stay unused.
    bool keys[LAST_KEY + 1] = {};
    bool buttons[BUTTONS] = {};
    int x = 0, y = 0;
};

struct Recorder {
    std::FILE *out = nullptr;
    std::string path;
    bool seeded = false;
    InputState last;
    Pixels finalFrame;
};
Recorder recorder;

void recordLine(const std::string &line)
{
    std::fputs(line.c_str(), recorder.out);
    std::fputc('\n', recorder.out);
}

void recorderBeforePresent()
{
    // Each frame read in the exit state replaces the last, so the frame kept is the final one
    // before exit.
    if (currentGameState == GAME_STATE_EXIT) recorder.finalFrame = readFrame();
}

void recorderAfterFrame()
{
    if (!recorder.seeded) {
        recorder.seeded = true;
        seedDrivenRun();
    }
    // Only changes are written, each as "frame kind ...": "120 key 257 1", "130 button 0 0", "131
    // pointer 640 480", "200 close".
    const std::string frame = std::to_string(clockFrames());
    InputState now;
    bool changed = false;
    for (int k = FIRST_KEY; k <= LAST_KEY; k++) {
        now.keys[k] = IsKeyDown(k);
        if (now.keys[k] != recorder.last.keys[k]) {
            recordLine(frame + " key " + std::to_string(k) + (now.keys[k] ? " 1" : " 0"));
            changed = true;
        }
    }
    for (int b = 0; b < BUTTONS; b++) {
        now.buttons[b] = IsMouseButtonDown(b);
        if (now.buttons[b] != recorder.last.buttons[b]) {
            recordLine(frame + " button " + std::to_string(b) + (now.buttons[b] ? " 1" : " 0"));
            changed = true;
        }
    }
    const Vector2 pointer = GetMousePosition();
    // The pointer is truncated to whole pixels, so sub-pixel moves are not recorded.
    now.x = static_cast<int>(pointer.x);
    now.y = static_cast<int>(pointer.y);
    if (now.x != recorder.last.x || now.y != recorder.last.y) {
        recordLine(frame + " pointer " + std::to_string(now.x) + " " + std::to_string(now.y));
        changed = true;
    }
    // A close request is written for every frame on which WindowShouldClose reports true.
    if (WindowShouldClose()) {
        recordLine(frame + " close");
        changed = true;
    }
    recorder.last = now;
    // Flushed as it goes: a recording is most wanted when the game crashed.
    if (changed) std::fflush(recorder.out);
}

// The final frame sits beside the recording: run.rec gives run.rec.png.
std::string finalFramePath(const std::string &recording) { return recording + ".png"; }

struct RecordedEvent {
    long long frame = 0;
    std::string kind;
    // For key and button: the code and 1 or 0. For pointer: x and y.
    int a = 0, b = 0;
};

struct Replayer {
    std::string path;
    std::vector<RecordedEvent> events;
    size_t next = 0;
    // Taken from the end line, or from the latest event's frame when there is no end line.
    long long endFrame = 0;
    bool seeded = false;
    Pixels finalFrame;
};
Replayer replayer;

void replayBeforePresent()
{
    if (currentGameState == GAME_STATE_EXIT) replayer.finalFrame = readFrame();
}

void replayAfterFrame()
{
    if (!replayer.seeded) {
        replayer.seeded = true;
        seedDrivenRun();
    }
    const long long frame = clockFrames();
    // All events at or before the current frame are fed in file order, so a late start or a
    // skipped frame catches up at once.
    while (replayer.next < replayer.events.size() && replayer.events[replayer.next].frame <= frame) {
        const RecordedEvent &e = replayer.events[replayer.next++];
        if (e.kind == "key") feedKey(e.a, e.b != 0);
        else if (e.kind == "button") feedMouseButton(e.a, e.b != 0);
        else if (e.kind == "pointer") feedPointer(static_cast<float>(e.a), static_cast<float>(e.b));
        else if (e.kind == "close") feedCloseRequest();
    }
    // Stops the process with status 1 so that a game that never closes cannot keep a replay
    // running.
    if (frame > replayer.endFrame + REPLAY_GRACE_FRAMES) {
        std::fflush(stdout);
        std::printf("replay: %s: the game still runs %lld frames after the recording's end at frame %lld\n",
                    replayer.path.c_str(), REPLAY_GRACE_FRAMES, replayer.endFrame);
        std::fflush(stdout);
        _exit(1);
    }
}

} // namespace

int recordPlay(const std::string &file, int (*play)())
{
    recorder.path = file;
    // Mode "w" truncates an earlier recording of the same name.
    recorder.out = std::fopen(file.c_str(), "w");
    if (recorder.out == nullptr) {
        std::fprintf(stderr, "emaki: cannot write the recording '%s': %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    recordLine(RECORDING_HEADER);
    std::fflush(recorder.out);
    useFixedClock(true);
    setFrameDriver(FrameDriver{recorderBeforePresent, recorderAfterFrame});
    const int status = play();
    // The end line carries the last frame, which replay uses as the recording's end.
    recordLine(std::to_string(clockFrames()) + " end");
    std::fclose(recorder.out);
    std::error_code ignored;
    // The old picture is removed first, so a run that did not reach the exit state leaves none
    // behind to compare.
    fs::remove(finalFramePath(file), ignored);
    if (!recorder.finalFrame.rgba.empty()) savePng(recorder.finalFrame, finalFramePath(file));
    return status;
}

int replayRecording(const std::string &file, int (*play)())
{
    replayer.path = file;
    std::string text;
    if (!readFile(file, text)) {
        std::fprintf(stderr, "emaki: cannot read the recording '%s': %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool ended = false;
    // Every line is checked before the game starts, so one bad line returns 1 without playing. An
    // empty file has no first line to check and replays with no events.
    while (std::getline(in, line)) {
        number++;
        if (number == 1) {
            if (line != RECORDING_HEADER) {
                std::fprintf(stderr, "emaki: %s:1: not a recording (its first line is not '%s')\n", file.c_str(),
                             RECORDING_HEADER);
                return 1;
            }
            continue;
        }
        std::istringstream words(line);
        RecordedEvent e;
        words >> e.frame >> e.kind;
        bool ok = !words.fail() && e.frame >= 0;
        // key, button and pointer need two integers; close and end take none. Extra words after
        // these are ignored.
        if (ok && (e.kind == "key" || e.kind == "button" || e.kind == "pointer")) ok = static_cast<bool>(words >> e.a >> e.b);
        else if (ok && e.kind != "close" && e.kind != "end") ok = false;
        if (ok && e.kind == "key") ok = e.a >= FIRST_KEY && e.a <= LAST_KEY;
        if (ok && e.kind == "button") ok = e.a >= 0 && e.a < BUTTONS;
        if (!ok) {
            std::fprintf(stderr, "emaki: %s:%d: not a recorded event: %s\n", file.c_str(), number, line.c_str());
            return 1;
        }
        if (e.kind == "end") {
            // An end line sets endFrame directly, so an end line followed by later events still
            // raises it through std::max.
            replayer.endFrame = e.frame;
            ended = true;
        } else {
            replayer.events.push_back(e);
            replayer.endFrame = std::max(replayer.endFrame, e.frame);
        }
    }
    // A recording cut off without an end line is still replayed up to its last event.
    if (!ended && !replayer.events.empty())
        std::fprintf(stderr, "emaki: %s: the recording has no end (the game may have crashed); replaying what it has\n",
                     file.c_str());
    useFixedClock(false);
    setFrameDriver(FrameDriver{replayBeforePresent, replayAfterFrame});
    const int status = play();
    std::fflush(stdout);
    Pixels recorded;
    std::string verdict;
    int result = status;
    // With no final frame on either side, the result is the game's own status.
    if (replayer.finalFrame.rgba.empty() || !loadPng(finalFramePath(file), recorded)) {
        verdict = "no final frame to compare (the recorded game did not end by itself)";
    } else {
        Pixels diff;
        // Tolerance 0: a single channel off by one makes the frame differ and the result 1.
        const PixelDiff d = comparePixels(recorded, replayer.finalFrame, 0, &diff);
        const std::string replayed = file + ".replay.png";
        savePng(replayer.finalFrame, replayed);
        if (d.sameSize && d.differing == 0) {
            verdict = "the final frame is the recording's";
        } else {
            savePng(diff, file + ".diff.png");
            verdict = "the final frame DIFFERS from the recording's in " + std::to_string(d.differing) + " pixels (" +
                      replayed + ", differences in " + file + ".diff.png)";
            result = 1;
        }
    }
    std::printf("replay: %s: %lld frames replayed; %s\n", file.c_str(), clockFrames(), verdict.c_str());
    std::fflush(stdout);
    return result;
}
