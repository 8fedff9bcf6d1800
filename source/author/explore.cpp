// author.explore: the breadth-first player and its report.
#include "author/explore.h"

#include "author/drive.h"
#include "author/testdrive.h"
#include "dialogs/dialogbox.h"
#include "system/config.h"
#include "system/clock.h"
#include "variables/variables.h"

#include <raylib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Frame intervals between Enter presses. The choice depends on where the run is: the title, an
// open dialog box, or neither.
constexpr long long MENU_PRESS_EVERY = 20; // past the scripts' key cool-down of 0.2 s
constexpr long long PAGE_PRESS_EVERY = 15;  // a script's own wait for Enter
constexpr long long DIALOG_PRESS_EVERY = 4; // the dialog box takes a press every other frame
// Frames are not drawn unless looked at: one in this many is, in the story,
// so that its ending has a picture at most this many frames old.
constexpr long long DRAW_EVERY = 10;

// Tabs and line breaks become spaces so each event stays one tab-separated line. The explorer
// splits the result file on '\t'.
std::string oneLine(std::string text)
{
    for (char &c : text)
        if (c == '\n' || c == '\t' || c == '\r') c = ' ';
    return text;
}

//----------------------------------------------------------------------------
// One path, in its own process
//----------------------------------------------------------------------------

struct PathRun {
    // The answer index to give at each choice window in turn; `answered` counts how many have been
    // given.
    std::vector<int> path;
    std::string resultFile, shotFile;
    ExploreOptions options;
    size_t answered = 0;
    // `seeded` makes seedDrivenRun happen once, on the first frame. `started` turns true once the
    // game state has been seen, and stays true.
    bool seeded = false, started = false;
    std::string lastScript;
    // How many console lines have already been checked for script errors.
    size_t linesSeen = 0;
    // `lastChange` is the frame of the latest sign of progress: a new console line, a new script,
    // or a dialog change. `lastPress` is the frame of the last Enter.
    long long lastChange = 0, lastPress = 0;
    // The dialog state from the previous frame, compared each frame to notice progress.
    bool lastShow = false, lastFull = false;
    int lastPage = -1;
    bool shotSaved = false;
    Pixels lastDrawn; // the story's last frame drawn
    std::vector<std::string> events; // the result file's lines, in order
};
// The single path state of this process; each path runs in a forked child, so each child has its
// own copy.
PathRun run;

// Identifies a choice window by the running script, every page and every label, joined with
// control-byte separators. Two windows that match on all three get the same key and are treated as
// one window by the explorer.
std::string choiceKey()
{
    std::string key = luaExec;
    for (const std::string &page : messageGlobal) key += '\x1f' + page;
    key += '\x1e';
    for (const std::string &label : choices) key += '\x1f' + label;
    return key;
}

// Writes every event, then one outcome line, and ends the process with _exit(0). Because _exit
// skips stdio's own flush, standard output is flushed first. The result file is the parent's only
// report of this path.
[[noreturn]] void finishPath(const std::string &outcome, const std::string &detail)
{
    drainConsole();
    std::ofstream out(run.resultFile, std::ios::trunc);
    for (const std::string &event : run.events) out << event << '\n';
    out << "outcome\t" << outcome << '\t' << oneLine(detail) << '\n';
    out.close();
    std::fflush(stdout);
    _exit(0);
}

void pathBeforePresent()
{
    if (!run.started || run.shotSaved) return;
    // Frames are copied only when they are read. After the game state ends, the last copy is saved
    // once as the ending's picture (shotSaved), or nothing is saved if none was read.
    if (framePixelsWanted()) run.lastDrawn = readFrame();
    // The story's last frame drawn is its ending's picture.
    if (currentGameState != GAME_STATE_GAME) {
        if (!run.lastDrawn.rgba.empty()) savePng(run.lastDrawn, run.shotFile);
        run.shotSaved = true;
    }
}

// After the title, every DRAW_EVERY-th frame is read, for example frames 10, 20 and 30.
bool pathLooksAtNextFrame() { return run.started && clockFrames() % DRAW_EVERY == 0; }

// The order matters. First come the releases, then the console check, the state and progress
// checks, and the limits. Only after those does at most one new action follow, and none while a
// release is happening.
void pathAfterFrame()
{
    if (!run.seeded) {
        run.seeded = true;
        seedDrivenRun();
    }
    handsFrame();
    const long long frame = clockFrames();
    const std::vector<std::string> &lines = drainConsole();
    for (; run.linesSeen < lines.size(); run.linesSeen++) {
        run.lastChange = frame;
        // The first error line ends the path; finishPath does not return.
        if (isScriptErrorLine(lines[run.linesSeen])) finishPath("error", lines[run.linesSeen]);
    }
    if (currentGameState == GAME_STATE_GAME) {
        run.started = true;
        // An event is recorded each time luaExec changes to a different non-empty script; staying
        // on the same script records nothing new.
        if (!luaExec.empty() && luaExec != run.lastScript) {
            run.lastScript = luaExec;
            run.events.push_back("script\t" + oneLine(luaExec));
            run.lastChange = frame;
        }
    } else if (run.started && currentGameState == GAME_STATE_MENU) {
        finishPath("ending", "back to the title");
    }
    if (showDialog != run.lastShow || currentPage != run.lastPage || textFullyDisplayed != run.lastFull) {
        run.lastShow = showDialog;
        run.lastPage = currentPage;
        run.lastFull = textFullyDisplayed;
        run.lastChange = frame;
    }
    // Example: with deadEndFrames 600 and the last change at frame 100, the path ends as a dead
    // end at frame 701.
    if (frame - run.lastChange > run.options.deadEndFrames) {
        const std::string last = lines.empty() ? std::string("(none)") : lines.back();
        finishPath("deadend", std::to_string(run.options.deadEndFrames) + " frames passed with Enter pressed and nothing changed" +
                                  (run.started ? "" : ", on the title screen") + "; the last console line: " + last);
    }
    if (frame > run.options.maxFrames)
        finishPath("limit", "still playing after " + std::to_string(run.options.maxFrames) + " frames");
    // No new action while a press is being released, so each press is down for one frame and up
    // the next.
    if (handsBusy()) return;

    if (!run.started) {
        if (frame - run.lastPress >= MENU_PRESS_EVERY) {
            handsPress(KEY_ENTER);
            run.lastPress = frame;
        }
        return;
    }
    if (choiceWindow() != ChoiceWindow::None) {
        // The path is used up, so this window is new to it. The window is recorded with its key,
        // the question page and all labels. The path then ends so the explorer can queue one path
        // per answer.
        if (run.answered >= run.path.size()) {
            std::string event = "choice\t" + oneLine(choiceKey()) + "\t" +
                                oneLine(choicePage >= 0 && choicePage < static_cast<int>(messageGlobal.size())
                                            ? messageGlobal[static_cast<size_t>(choicePage)]
                                            : std::string());
            for (const std::string &label : choices) event += "\t" + oneLine(label);
            run.events.push_back(event);
            finishPath("choice", "");
        }
        const int index = run.path[run.answered];
        // The path holds an index beyond this window's answers, so the window under the same key
        // now shows fewer of them.
        if (index >= static_cast<int>(choices.size())) finishPath("error", "the choice window changed its answers");
        // The key is taken before acting, since the Enter that answers may close the window.
        const std::string key = choiceKey();
        if (choiceAction(index)) {
            run.events.push_back("answer\t" + oneLine(key) + "\t" + std::to_string(index) + "\t" +
                                 oneLine(choices[static_cast<size_t>(index)]));
            run.answered++;
        }
        return;
    }
    // Outside choice windows, Enter is pressed every DIALOG_PRESS_EVERY frames while a dialog
    // shows, otherwise every PAGE_PRESS_EVERY.
    if (frame - run.lastPress >= (showDialog ? DIALOG_PRESS_EVERY : PAGE_PRESS_EVERY)) {
        handsPress(KEY_ENTER);
        run.lastPress = frame;
    }
}

// Runs inside the forked child. It points standard output at the path's console file, taps it,
// installs the frame hooks and plays. Every way out goes through finishPath, so it never returns.
int playPath(const std::vector<int> &path, const std::string &resultFile, const std::string &shotFile,
             const std::string &consoleFile, const ExploreOptions &options, int (*play)())
{
    run.path = path;
    run.resultFile = resultFile;
    run.shotFile = shotFile;
    run.options = options;
    // Each path's whole console is kept in a file of its own.
    const int console = open(consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (console >= 0) {
        dup2(console, STDOUT_FILENO);
        close(console);
    }
    if (!tapConsole(false)) finishPath("error", "the console could not be read");
    useFixedClock(false);
    setFrameDriver(FrameDriver{pathBeforePresent, pathAfterFrame, pathLooksAtNextFrame});
    const int status = play();
    drainConsole();
    if (status != 0) finishPath("error", "the engine stopped with status " + std::to_string(status));
    finishPath("ending", run.started ? "the game quit" : "the game quit from the title screen");
}

//----------------------------------------------------------------------------
// The explorer
//----------------------------------------------------------------------------

struct Outcome {
    // One path's end as the report prints it. `shot` is the renamed ending picture and `answers`
    // lists the labels chosen on the way.
    std::string kind, detail, shot, console;
    std::vector<std::string> answers; // labels along the path
};

// A node keeps the first label and kind it was given; only exploreGame overrides a choice node's
// label. Edges are a set, so paths sharing a stretch add each edge once.
struct Graph {
    std::map<std::string, std::string> nodeLabel; // id -> label
    std::map<std::string, std::string> nodeKind;  // start, script, choice, ending, error, deadend, limit
    std::set<std::tuple<std::string, std::string, std::string>> edges; // from, to, label
    void node(const std::string &id, const std::string &label, const std::string &kind)
    {
        if (!nodeLabel.count(id)) {
            nodeLabel[id] = label;
            nodeKind[id] = kind;
        }
    }
};

std::string xmlEscape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Cuts back to the start of a UTF-8 character so none is split. text[cut] exists because the text
// is longer than `most`.
std::string shorten(const std::string &text, size_t most)
{
    if (text.size() <= most) return text;
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
    return text.substr(0, cut) + "...";
}

void writeSvg(const Graph &graph, const std::string &path)
{
    // Rows by the shortest way from the start.
    std::map<std::string, int> depth{{"start", 0}};
    // Breadth-first from "start", scanning every edge for each node, so each node's row is its
    // shortest distance. Nodes not reached from "start" go to row 0.
    std::deque<std::string> queue{"start"};
    while (!queue.empty()) {
        const std::string at = queue.front();
        queue.pop_front();
        for (const auto &[from, to, label] : graph.edges)
            if (from == at && !depth.count(to)) {
                depth[to] = depth[at] + 1;
                queue.push_back(to);
            }
    }
    std::map<int, std::vector<std::string>> rows;
    for (const auto &[id, label] : graph.nodeLabel) rows[depth.count(id) ? depth[id] : 0].push_back(id);
    constexpr int W = 220, H = 44, GAP_X = 40, GAP_Y = 70;
    size_t widest = 1;
    for (const auto &[d, ids] : rows) widest = std::max(widest, ids.size());
    // Example: a widest row of 3 gives 3*260+40 = 820 wide. A row with one node is 220 wide and is
    // centred at x = (820-220)/2 = 300.
    const int width = static_cast<int>(widest) * (W + GAP_X) + GAP_X;
    const int height = static_cast<int>(rows.size()) * (H + GAP_Y) + GAP_Y;
    std::map<std::string, std::pair<int, int>> at;
    for (const auto &[d, ids] : rows) {
        const int rowWidth = static_cast<int>(ids.size()) * (W + GAP_X) - GAP_X;
        for (size_t i = 0; i < ids.size(); i++)
            at[ids[i]] = {(width - rowWidth) / 2 + static_cast<int>(i) * (W + GAP_X), GAP_Y / 2 + d * (H + GAP_Y)};
    }
    std::ofstream out(path, std::ios::trunc);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
           "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#555\"/></marker></defs>\n";
    for (const auto &[from, to, label] : graph.edges) {
        const auto [x1, y1] = at[from];
        const auto [x2, y2] = at[to];
        const int ax = x1 + W / 2, ay = y1 + H, bx = x2 + W / 2, by = y2;
        // When the target is not below the source, as on the same row or above, the arrow ends at
        // the target's bottom edge.
        out << "<line x1=\"" << ax << "\" y1=\"" << ay << "\" x2=\"" << bx << "\" y2=\"" << (by > ay ? by : y2 + H)
            << "\" stroke=\"#555\" marker-end=\"url(#arrow)\"/>\n";
        if (!label.empty())
            out << "<text x=\"" << (ax + bx) / 2 + 4 << "\" y=\"" << (ay + by) / 2 << "\" fill=\"#225\">"
                << xmlEscape(shorten(label, 40)) << "</text>\n";
    }
    for (const auto &[id, label] : graph.nodeLabel) {
        const auto [x, y] = at[id];
        const std::string &kind = graph.nodeKind.at(id);
        // Dead ends and frame limits both take the last colour.
        const char *fill = kind == "choice"   ? "#fff3c4"
                           : kind == "ending" ? "#c8f0c8"
                           : kind == "error"  ? "#f6b0b0"
                           : kind == "start"  ? "#dddddd"
                           : kind == "script" ? "#cfe0ff"
                                              : "#ffd29a";
        out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << W << "\" height=\"" << H << "\" rx=\"6\" fill=\""
            << fill << "\" stroke=\"#333\"/>\n<text x=\"" << x + 8 << "\" y=\"" << y + 18 << "\">"
            << xmlEscape(kind) << "</text>\n<text x=\"" << x + 8 << "\" y=\"" << y + 34 << "\" font-weight=\"bold\">"
            << xmlEscape(shorten(label, 30)) << "</text>\n";
    }
    out << "</svg>\n";
}

// Every .lua file of the game (not its tools/ or tests/), relative.
std::vector<std::string> scriptFiles()
{
    std::vector<std::string> out;
    std::error_code error;
    // Errors go to `error` instead of throwing, and the first error ends the walk.
    fs::recursive_directory_iterator it(".", fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Hidden directories at any depth, and tools and tests at the top level, are not entered.
        if (it->is_directory(error) && (name.starts_with(".") || (it.depth() == 0 && (name == "tools" || name == "tests")))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error) && it->path().extension() == ".lua")
            out.push_back(it->path().lexically_relative(".").generic_string());
    }
    // Sorted so the report lists files in the same order every run.
    std::sort(out.begin(), out.end());
    return out;
}

// Purely lexical, so "./a/../b.lua" and "b.lua" compare equal without touching the disk.
std::string normal(const std::string &path) { return fs::path(path).lexically_normal().generic_string(); }

} // namespace

// Breadth-first over answer paths, starting from the empty path. Each path plays until it meets a
// new choice window; a window's first report queues one longer path per answer, and later
// sightings of the same key are merged. The loop stops when the queue empties or maxPaths have
// run. The report, script check and SVG come after.
int exploreGame(const ExploreOptions &options, int (*play)())
{
    const auto began = std::chrono::steady_clock::now();
    std::error_code error;
    fs::create_directories(options.outDir, error);
    if (error) {
        std::fprintf(stderr, "emaki: cannot make the folder '%s': %s\n", options.outDir.c_str(), error.message().c_str());
        return 1;
    }
    std::deque<std::vector<int>> queue{{}};
    std::set<std::string> expanded;
    std::set<std::string> reached;
    std::vector<Outcome> outcomes;
    Graph graph;
    graph.node("start", "title screen", "start");
    int runs = 0, merged = 0, choiceWindows = 0;
    while (!queue.empty() && runs < options.maxPaths) {
        // A wave of paths at once, each in its own process; their reports are
        // read in the order the paths were queued, so the report is the same
        // however the processes were scheduled.
        struct Child {
            std::vector<int> path;
            int number = 0;
            pid_t pid = -1;
            int status = 0;
        };
        std::vector<Child> wave;
        // At most `jobs` children run in one wave.
        while (!queue.empty() && runs < options.maxPaths && static_cast<int>(wave.size()) < options.jobs) {
            Child child;
            child.path = queue.front();
            queue.pop_front();
            child.number = ++runs;
            const std::string stem = options.outDir + "/path-" + std::to_string(child.number);
            // Stale files are removed first so a child that dies without writing is not read from
            // an earlier exploration.
            fs::remove(stem + ".result", error);
            fs::remove(stem + ".png", error);
            // Flushed before fork so buffered output is not written twice, once by each process.
            std::fflush(stdout);
            child.pid = fork();
            if (child.pid == 0)
                _exit(playPath(child.path, stem + ".result", stem + ".png", stem + ".console.txt", options, play));
            wave.push_back(child);
        }
        for (Child &child : wave)
            if (child.pid > 0) waitpid(child.pid, &child.status, 0);
        // Each result line is one event, tab-separated. Script and question nodes chain from
        // `previous`. An edge carries the answer that led into it (edgeLabel), which is cleared
        // once used.
        for (const Child &child : wave) {
        const std::vector<int> &path = child.path;
        const int status = child.status;
        const std::string stem = options.outDir + "/path-" + std::to_string(child.number);
        const std::string resultFile = stem + ".result", shotFile = stem + ".png", consoleFile = stem + ".console.txt";
        Outcome outcome;
        outcome.console = consoleFile;
        std::string previous = "start", edgeLabel;
        std::ifstream in(resultFile);
        std::string line;
        bool haveOutcome = false;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');) f.push_back(field);
            if (f.empty()) continue;
            if (f[0] == "script" && f.size() >= 2) {
                reached.insert(normal(f[1]));
                const std::string id = "script:" + f[1];
                graph.node(id, f[1], "script");
                graph.edges.insert({previous, id, edgeLabel});
                previous = id;
                edgeLabel.clear();
            } else if ((f[0] == "answer" && f.size() >= 4) || (f[0] == "choice" && f.size() >= 3)) {
                const std::string id = "choice:" + f[1];
                const std::string question = f[0] == "choice" ? f[2] : std::string();
                graph.node(id, question.empty() ? "a question" : question, "choice");
                // Answer lines carry no question, so a node first made by one reads "a question"
                // until a choice line for that key supplies the text.
                if (f[0] == "choice" && !question.empty()) graph.nodeLabel[id] = question;
                graph.edges.insert({previous, id, edgeLabel});
                previous = id;
                edgeLabel.clear();
                if (f[0] == "answer") {
                    edgeLabel = f[3];
                    outcome.answers.push_back(f[3]);
                    continue;
                }
                // Counts only windows met for the first time.
                choiceWindows += expanded.count(f[1]) ? 0 : 1;
                if (expanded.count(f[1])) {
                    merged++;
                    // A merged path adds no end node and no report line, since only ending, error,
                    // dead-end and limit outcomes are kept.
                    outcome.kind = "merged";
                    haveOutcome = true;
                    continue;
                }
                expanded.insert(f[1]);
                // Labels start at field 3, so answer i is f[3+i]. With three labels, this path
                // plus 0, plus 1 and plus 2 are queued.
                for (size_t i = 3; i < f.size(); i++) {
                    std::vector<int> next = path;
                    next.push_back(static_cast<int>(i - 3));
                    queue.push_back(next);
                }
            } else if (f[0] == "outcome" && f.size() >= 2) {
                if (f[1] == "choice") {
                    // A "choice" outcome does not overwrite a merge already noted on this path.
                    if (!haveOutcome) outcome.kind = "choice";
                } else {
                    outcome.kind = f[1];
                    outcome.detail = f.size() >= 3 ? f[2] : "";
                }
                haveOutcome = true;
            }
        }
        // No outcome line means the child ended without finishing its report; the wait status says
        // whether a signal ended it.
        if (!haveOutcome) {
            outcome.kind = "error";
            outcome.detail = WIFSIGNALED(status) ? std::string("the engine ended on signal ") + strsignal(WTERMSIG(status))
                                                 : "the engine ended without a report";
        }
        if (outcome.kind == "ending" || outcome.kind == "error" || outcome.kind == "deadend" || outcome.kind == "limit") {
            // End nodes carry the path number, so each path's end is a node of its own.
            const std::string id = outcome.kind + ":" + std::to_string(child.number);
            std::string label = outcome.kind == "ending" ? outcome.detail : outcome.kind == "deadend" ? "dead end" : outcome.kind;
            graph.node(id, label, outcome.kind);
            graph.edges.insert({previous, id, edgeLabel});
            // The picture is kept as ending-N.png; a failed rename only leaves `error` set.
            if (outcome.kind == "ending" && fs::exists(shotFile)) {
                outcome.shot = options.outDir + "/ending-" + std::to_string(child.number) + ".png";
                fs::rename(shotFile, outcome.shot, error);
            }
            outcomes.push_back(outcome);
        }
        // The result file and any leftover picture are removed; the console file stays, since the
        // report points to it.
        fs::remove(resultFile, error);
        fs::remove(shotFile, error);
        }
    }

    // The report.
    auto answers = [](const Outcome &o) {
        if (o.answers.empty()) return std::string("no answers");
        std::string out = "answers";
        for (size_t i = 0; i < o.answers.size(); i++) out += (i ? " > \"" : " \"") + o.answers[i] + "\"";
        return out;
    };
    int endings = 0, problems = 0;
    for (const Outcome &o : outcomes) {
        if (o.kind == "ending") {
            endings++;
            std::printf("explore: ending (%s) after %s; screenshot %s\n", o.detail.c_str(), answers(o).c_str(),
                        o.shot.empty() ? "(none)" : o.shot.c_str());
        } else {
            problems++;
            // Every non-ending outcome counts as a problem; any kind other than error or deadend
            // prints as FRAME LIMIT.
            const char *what = o.kind == "error" ? "SCRIPT ERROR" : o.kind == "deadend" ? "DEAD END" : "FRAME LIMIT";
            std::printf("explore: %s after %s: %s (console: %s)\n", what, answers(o).c_str(), o.detail.c_str(),
                        o.console.c_str());
        }
    }
    // Scripts never reached: chained ones the runs never saw, and files
    // nothing runs or loads.
    try {
        // Read quietly: the runs' consoles have the settings' lines already.
        std::fflush(stdout);
        // Standard output goes to /dev/null while the settings load, then the saved copy is put
        // back.
        const int saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        SystemSettings settings;
        try {
            settings = loadSettingsFromConfigFile("conf/settings.conf");
        } catch (...) {
            std::fflush(stdout);
            dup2(saved, STDOUT_FILENO);
            throw;
        }
        std::fflush(stdout);
        if (saved >= 0) dup2(saved, STDOUT_FILENO);
        if (null >= 0) close(null);
        if (saved >= 0) close(saved);
        // The menu and main scripts count as reached even if no run recorded them.
        reached.insert(normal(settings.menuScriptPath));
        reached.insert(normal(settings.scriptPath));
    } catch (const SettingsError &) {
        // The runs have reported it.
    }
    // `chain` takes the first quoted argument of a loadScript call; `named` takes any quoted
    // string ending in .lua.
    const std::regex chain(R"(loadScript\s*\(\s*["']([^"']+)["'])");
    const std::regex named(R"(["']([^"']+\.lua)["'])");
    std::set<std::string> mentioned;
    const std::vector<std::string> files = scriptFiles();
    for (const std::string &file : files) {
        std::ifstream source(file);
        std::string text;
        int number = 0;
        // Only lines of reached files are checked, so a file named only by unreached code is still
        // reported below.
        const bool fileReached = reached.count(file) > 0;
        while (std::getline(source, text)) {
            number++;
            for (std::sregex_iterator m(text.begin(), text.end(), chain), e; m != e; ++m) {
                const std::string target = normal((*m)[1].str());
                // Reported once for each loadScript occurrence, so the same target can appear
                // several times.
                if (fileReached && !reached.count(target))
                    std::printf("explore: chained script never reached: %s (loadScript at %s:%d)\n", target.c_str(),
                                file.c_str(), number);
            }
            for (std::sregex_iterator m(text.begin(), text.end(), named), e; m != e; ++m)
                if (fileReached) mentioned.insert(normal((*m)[1].str()));
        }
    }
    // A file is listed when no run reached it and no reached file names it.
    for (const std::string &file : files)
        if (!reached.count(file) && !mentioned.count(file)) std::printf("explore: script file never reached: %s\n", file.c_str());
    const std::string svg = options.outDir + "/story.svg";
    writeSvg(graph, svg);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("explore: %d path%s played in %.1f s: %d choice window%s (%d seen again and merged), %d ending%s, %d "
                "problem%s%s; story graph: %s\n",
                runs, runs == 1 ? "" : "s", seconds, choiceWindows, choiceWindows == 1 ? "" : "s", merged, endings,
                endings == 1 ? "" : "s", problems, problems == 1 ? "" : "s",
                queue.empty() ? "" : " (stopped at the bound of paths; more were left)", svg.c_str());
    std::fflush(stdout);
    // Succeeds only with no problems and every queued path played.
    return problems == 0 && queue.empty() ? 0 : 1;
}
