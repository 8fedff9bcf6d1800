// What the emaki module gives a game that asks for it: dialog control, key
// names, volumes and the values that last, through the raylib stand-in.
#include "audio/music.h"
#include "audio/volume.h"
#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "player/autoskip.h"
#include "player/backlog.h"
#include "player/lasting.h"
#include "scripts/emaki.h"
#include "support/engine_fixture.h"
#include "system/keynames.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file in binary mode so bytes compare exactly. A missing file yields an empty
// string, because no bytes are extracted from a stream that failed to open.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A successful stat means something exists at the path, file or folder. The tests use it to see
// what flushing wrote, renamed or removed.
bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Sets kind explicitly so the value reads back as an integer. LastingValue's default kind is not
// relied on here.
LastingValue integerValue(long long n)
{
    LastingValue value;
    value.kind = LastingValue::Integer;
    value.integer = n;
    return value;
}

LastingValue booleanValue(bool flag)
{
    LastingValue value;
    value.flag = flag;
    return value;
}

// The fixture points XDG_DATA_HOME into the test folder, so both lasting sets land under dir() +
// "data". folder() is built from the window title set in SetUp.
class PlayerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The old value is kept so TearDown can put it back; the optional tells "unset" apart from
        // "set to empty".
        const char *xdg = std::getenv("XDG_DATA_HOME");
        savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        // The last argument 1 overwrites any value the environment already had.
        setenv("XDG_DATA_HOME", (dir() + "data").c_str(), 1);
        systemSettings.windowTitle = "Test game";
        // Dialog drawing needs a background texture, a circle texture and a font before any frame
        // runs.
        dialogBackgroundTex = fake::newTexture(96, 96);
        circle = fake::newTexture(32, 32);
        textFont = LoadFont("font.ttf");
    }
    void TearDown() override
    {
        resetLastingValues();
        // Restores the exact earlier state: the old value if there was one, otherwise no variable
        // at all.
        if (savedXdg_) setenv("XDG_DATA_HOME", savedXdg_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        EngineTest::TearDown();
    }
    // A state with the module preloaded and required as vn.
    void openWithModule()
    {
        // The module is preloaded before the require, so the require finds it. run returns the
        // error text, or "" on success, and ASSERT_EQ stops the test at once if loading failed.
        openState();
        preloadEmakiModule(L);
        ASSERT_EQ(run("vn = require 'emaki'"), "");
    }
    // One dialog tick. Pressed keys and buttons are then cleared, so a press counts for a single
    // frame. The previous mouse position is set to the current one, so the next frame sees no
    // movement.
    void frame()
    {
        dialogLogic();
        fake::state().keysPressed.clear();
        fake::state().mousePressed.clear();
        fake::state().previousMouse = fake::state().mouse;
    }
    std::string folder() { return dir() + "data/emaki/Test game"; }

private:
    std::optional<std::string> savedXdg_;
};

TEST(KeyNames, NamesGiveRaylibCodesAndUnknownNamesGiveNone)
{
    // Names match regardless of case. Function keys run f1 to f12 with no leading zero, and keypad
    // digits run kp0 to kp9. An embedded NUL, a trailing extra character and the empty name all
    // give KEY_NULL.
    const std::vector<std::pair<std::string, int>> cases = {
        {"enter", KEY_ENTER}, {"Enter", KEY_ENTER}, {"ESCAPE", KEY_ESCAPE}, {"a", KEY_A}, {"Z", KEY_Z},
        {"0", KEY_ZERO}, {"9", KEY_NINE}, {"f1", KEY_F1}, {"F12", KEY_F12}, {"pageup", KEY_PAGE_UP},
        {"leftcontrol", KEY_LEFT_CONTROL}, {"kp5", KEY_KP_5}, {"space", KEY_SPACE},
        {"", KEY_NULL}, {"f0", KEY_NULL}, {"f13", KEY_NULL}, {"f01", KEY_NULL}, {"enterx", KEY_NULL},
        {"aa", KEY_NULL}, {std::string("a\0", 2), KEY_NULL}, {"kp10", KEY_NULL},
    };
    // The name is streamed into the failure message, so a failing case names itself.
    for (const auto &[name, code] : cases) EXPECT_EQ(keyCodeByName(name), code) << name;
}

//----------------------------------------------------------------------------
// The file form of the values
//----------------------------------------------------------------------------

LastingValues sampleValues()
{
    // Builds a table with an integer key holding text, and a text key "nested" holding an inner
    // table whose key is a boolean and whose value is a number. Keys of every kind are encoded
    // this way.
    LastingValue table;
    table.kind = LastingValue::Table;
    LastingValue key, value;
    key.kind = LastingValue::Integer;
    key.integer = 1;
    value.kind = LastingValue::Text;
    value.text = std::string("a\0b\n;:s3:", 9);
    table.keys.push_back(key);
    table.values.push_back(value);
    key.kind = LastingValue::Text;
    key.text = "nested";
    LastingValue inner;
    inner.kind = LastingValue::Table;
    LastingValue number;
    number.kind = LastingValue::Number;
    // 0.1 has no exact binary form, so an exact round trip needs every digit of the double.
    number.number = 0.1;
    LastingValue flag;
    flag.kind = LastingValue::Boolean;
    flag.flag = true;
    inner.keys.push_back(flag);
    inner.values.push_back(number);
    table.keys.push_back(key);
    table.values.push_back(inner);

    LastingValues values;
    values["route"] = table;
    LastingValue big;
    big.kind = LastingValue::Integer;
    big.integer = INT64_MIN;
    values["min"] = big;
    LastingValue huge;
    huge.kind = LastingValue::Number;
    huge.number = -1e308;
    // A name of non-ASCII bytes checks that set names are kept byte for byte.
    values["\xE6\x97\xA5\xE6\x9C\xAC"] = huge;
    return values;
}

// Compares kind first, then only the field that kind uses. Tables are compared pairwise by
// position, so a decoder that reordered keys would fail. Numbers use ==, so a decoded 0.1 must
// match bit for bit.
bool sameValue(const LastingValue &a, const LastingValue &b)
{
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case LastingValue::Boolean: return a.flag == b.flag;
    case LastingValue::Integer: return a.integer == b.integer;
    case LastingValue::Number: return a.number == b.number;
    case LastingValue::Text: return a.text == b.text;
    case LastingValue::Table:
        if (a.keys.size() != b.keys.size()) return false;
        for (size_t i = 0; i < a.keys.size(); ++i)
            if (!sameValue(a.keys[i], b.keys[i]) || !sameValue(a.values[i], b.values[i])) return false;
        return true;
    }
    // Reached only for a kind outside the switch; such values never compare equal.
    return false;
}

TEST(LastingForm, ValuesComeBackExactly)
{
    const LastingValues values = sampleValues();
    LastingValues back;
    std::string why;
    // On failure the decoder's reason is printed.
    ASSERT_TRUE(decodeLastingValues(encodeLastingValues(values), back, why)) << why;
    ASSERT_EQ(back.size(), values.size());
    // at() throws if a name went missing, which also fails the test.
    for (const auto &[name, value] : values) EXPECT_TRUE(sameValue(back.at(name), value)) << name;
}

// Every cut and every changed byte of a file is refused with a reason and
// leaves what the caller holds untouched; a foreign file is named as such.
TEST(LastingForm, DamagedAndForeignFilesAreRefused)
{
    const std::string bytes = encodeLastingValues(sampleValues());
    LastingValues kept;
    kept["mine"] = LastingValue{};
    std::string why;
    // Every strict prefix is tried, from the empty string up to one byte short, so no cut point
    // may decode.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // why is cleared first, so a non-empty reason proves this very call set it.
        why.clear();
        EXPECT_FALSE(decodeLastingValues(bytes.substr(0, cut), kept, why)) << cut;
        EXPECT_FALSE(why.empty());
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        // XOR with 0x20 flips one bit, e.g. 'a' (0x61) becomes 'A' (0x41). Each byte of the
        // header, the checksum and the body is flipped in turn, and every change must be caught.
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        EXPECT_FALSE(decodeLastingValues(changed, kept, why)) << at;
    }
    // Input that does not begin with the values header gets its own reason rather than a "damaged"
    // one.
    EXPECT_FALSE(decodeLastingValues("PK\x03\x04 a zip", kept, why));
    EXPECT_EQ(why, "not an Emaki values file");
    // After all the refused decodes above, kept still has exactly its one entry.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept.count("mine"));
}

// A body that passes its checksum but asks for more than it holds (a hostile
// file) is refused without allocating what it asks for.
TEST(LastingForm, CountsBeyondTheFileAreRefused)
{
    // Each body claims more entries or bytes than actually follow it. For example, "t2:" announces
    // two entries and ends there, and "t1:s99999999999:x" announces a text far longer than its one
    // byte.
    for (const std::string body : {"t999999999999:", "t1:s99999999999:x", "t1:s1:at4000000000:", "t1:s1:ai1", "t2:"}) {
        char header[80];
        // The loop computes the checksum the header carries, so the refusal must come from the
        // counts and not from the checksum check.
        uint64_t hash = 1469598103934665603ULL;
        for (unsigned char c : body) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
        // The header gives the body length in decimal and the checksum as 16 hex digits, ending in
        // a newline.
        std::snprintf(header, sizeof header, "EMAKI-VALUES 1 %zu %016llx\n", body.size(),
                      static_cast<unsigned long long>(hash));
        LastingValues out;
        std::string why;
        // header decays to a pointer, and std::string's operator+ joins it to the body.
        EXPECT_FALSE(decodeLastingValues(header + body, out, why)) << body;
        // rfind with position 0 is a starts-with check: the reason must begin with "damaged".
        EXPECT_EQ(why.rfind("damaged", 0), 0u) << why;
    }
}

TEST(LastingFolder, GameNamesBecomeSafeFolderNames)
{
    // Slashes, backslashes, colons and tabs become underscores. ".." and "" fall back to "game".
    // Surrounding spaces and dots are trimmed. A 300-byte name is cut to 120 bytes, and non-ASCII
    // bytes pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"My Novel", "My Novel"}, {"a/b\\c:d", "a_b_c_d"}, {"..", "game"}, {"", "game"},
        {"\xE5\xA4\x8F", "\xE5\xA4\x8F"}, {" .hidden. ", "hidden"}, {"tab\there", "tab_here"},
        {std::string(300, 'x'), std::string(120, 'x')},
    };
    for (const auto &[id, folder] : cases) EXPECT_EQ(safeFolderName(id), folder) << id;
}

//----------------------------------------------------------------------------
// The two sets on disk
//----------------------------------------------------------------------------

TEST_F(PlayerTest, AtomicWriteReplacesAndFailureKeepsTheOldFile)
{
    // Neither "deep" nor "er" exists yet, so the write must create the missing folders.
    const std::string path = dir() + "deep/er/file";
    std::string why;
    ASSERT_TRUE(writeFileAtomically(path, "one", why)) << why;
    // A second write to the same path replaces the content rather than appending.
    ASSERT_TRUE(writeFileAtomically(path, "two", why)) << why;
    EXPECT_EQ(readFile(path), "two");
    // A file where the folder should be.
    file("blocker", "x");
    // A file named "blocker" stands where a folder is needed, so the write fails. The reason names
    // the path, and the earlier file still reads "two".
    EXPECT_FALSE(writeFileAtomically(dir() + "blocker/file", "three", why));
    EXPECT_NE(why.find("blocker"), std::string::npos) << why;
    EXPECT_EQ(readFile(path), "two");
}

TEST_F(PlayerTest, ValuesAreWrittenOnlyWhenChangedAndReadBack)
{
    // Assigning through lastingValues alone does not mark the set as changed, so the flush that
    // follows writes nothing.
    lastingValues(LastingSet::Playthrough)["n"] = integerValue(7);
    flushLastingValues();
    EXPECT_FALSE(exists(folder() + "/values")) << "unchanged sets are not written";
    lastingValuesChanged(LastingSet::Playthrough);
    // A successful flush prints nothing. Only the playthrough file "values" appears; the untouched
    // persistent set gets no file.
    const std::string out = captureStdout([] { flushLastingValues(); });
    EXPECT_EQ(out, "");
    ASSERT_TRUE(exists(folder() + "/values"));
    EXPECT_FALSE(exists(folder() + "/persistent"));
    // After the reset, the next access reloads from disk, so reading 7 proves the value was
    // written and read back.
    resetLastingValues();
    EXPECT_EQ(lastingValues(LastingSet::Playthrough).at("n").integer, 7);
}

TEST_F(PlayerTest, DamagedFileGivesOneLineAndIsKeptAside)
{
    // mkdir creates one level at a time, so the three folders are made in order.
    mkdir((dir() + "data").c_str(), 0755);
    mkdir((dir() + "data/emaki").c_str(), 0755);
    mkdir(folder().c_str(), 0755);
    // The length in the header matches the five-byte body, but the checksum does not match, as the
    // expected message states. The file therefore fails as damaged rather than as foreign.
    std::ofstream(folder() + "/values") << "EMAKI-VALUES 1 5 0000000000000000\nt0:xx";
    // A leftover temporary file from an interrupted write must be removed when the set loads.
    std::ofstream(folder() + "/values.tmp999999999") << "left by a killed run";
    // The first access loads the set; a damaged file yields an empty set rather than an error.
    const std::string out = captureStdout([] { EXPECT_TRUE(lastingValues(LastingSet::Playthrough).empty()); });
    const auto lines = logLines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(lines[0], "Lasting values: " + folder() + "/values cannot be read (damaged: the contents do not match "
                        "their checksum); the game starts without them, the file is kept as " + folder() +
                        "/values.damaged");
    // The damaged file is renamed aside rather than deleted, and the leftover temporary file is
    // gone.
    EXPECT_TRUE(exists(folder() + "/values.damaged"));
    EXPECT_FALSE(exists(folder() + "/values.tmp999999999"));
}

TEST_F(PlayerTest, UnwritableFolderIsReportedOnceAndTheValuesStayInMemory)
{
    // A file named "data" makes the whole folder path impossible to create.
    file("data", "a file, not a folder");
    const std::string out = captureStdout([] {
        // Three changed flushes still produce a single log line, so a failing disk does not flood
        // the output.
        for (int i = 0; i < 3; ++i) {
            lastingValues(LastingSet::Persistent)["seen"] = booleanValue(true);
            lastingValuesChanged(LastingSet::Persistent);
            flushLastingValues();
        }
    });
    const auto lines = logLines(out);
    ASSERT_EQ(lines.size(), 1u) << out;
    // Only the start is checked, because the system's own error text follows the colon.
    EXPECT_EQ(lines[0].rfind("Lasting values: cannot write " + folder() + "/persistent: ", 0), 0u) << lines[0];
    // The failed writes did not discard the value held in memory.
    EXPECT_TRUE(lastingValues(LastingSet::Persistent).at("seen").flag);
}

//----------------------------------------------------------------------------
// The module's values from Lua
//----------------------------------------------------------------------------

TEST_F(PlayerTest, ModuleKeepsTablesAndGivesCopies)
{
    openWithModule();
    // get returns a copy, so editing it leaves the stored table alone. Integer subtypes survive,
    // and a default is returned for a missing name. Setting nil removes the entry. clearValues
    // empties the playthrough set only; persistent values stay.
    EXPECT_EQ(run(R"(
        vn.set("route", {name = "mia", flags = {true, false}, [2.5] = 3, n = 7})
        local t = vn.get("route")
        assert(t.name == "mia" and t.flags[1] == true and t.flags[2] == false and t[2.5] == 3)
        assert(math.type(t.n) == "integer")
        t.name = "changed"
        assert(vn.get("route").name == "mia", "get gives a copy")
        assert(vn.get("missing") == nil and vn.get("missing", 5) == 5)
        vn.set("route", nil)
        assert(vn.get("route", "gone") == "gone")
        vn.setPersistent("ending", 2)
        vn.set("x", 1)
        vn.clearValues()
        assert(vn.get("x") == nil and vn.getPersistent("ending") == 2)
    )"), "");
}

TEST_F(PlayerTest, ModuleRefusesWhatCannotBeKept)
{
    openWithModule();
    // A table that contains itself is refused as too deep, and a table used as a key is refused.
    // In the last case each level holds the previous level twice, so written out in full the size
    // doubles per level across 40 levels and exceeds the 16 MiB limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vn.set('f', print)", "a function cannot be kept"},
        {"local t = {} t[1] = t vn.set('loop', t)", "tables nested too deep"},
        {"vn.set('k', {[{}] = 1})", "a table key is a table"},
        {"vn.set({}, 1)", "bad argument #1"},
        {"vn.set('big', string.rep('x', 17 * 1024 * 1024))", "larger than 16 MiB"},
        {"local t = {} for i = 1, 40 do t = {t, t} end vn.set('shared', t)", "larger than 16 MiB"},
    };
    for (const auto &[code, error] : cases) EXPECT_NE(run(code).find(error), std::string::npos) << code;
    // Refused sets store nothing under their names.
    EXPECT_EQ(run("assert(vn.get('f') == nil and vn.get('loop') == nil)"), "");
}

//----------------------------------------------------------------------------
// Dialog control
//----------------------------------------------------------------------------

TEST_F(PlayerTest, PageTypedAdvanceAndCloseCountFromOne)
{
    openWithModule();
    // Before any dialog, page() is nil and typed() is false.
    EXPECT_EQ(run("assert(vn.page() == nil and vn.typed() == false)"), "");
    // The fourth argument is characters per second. At 1 per second nothing finishes typing on its
    // own, so advance() first completes the typing and only a second call turns the page.
    EXPECT_EQ(run("vn.dialog({'[Mia] one', 'two'}, nil, nil, 1)"), "");
    // Without choices, choicePage stays -1.
    EXPECT_EQ(choicePage, -1);
    frame();
    EXPECT_EQ(run("local p, n = vn.page() assert(p == 1 and n == 2) assert(not vn.typed())"), "");
    EXPECT_EQ(run("vn.advance() assert(vn.typed()) vn.advance() assert(vn.page() == 2 and not vn.typed())"), "");
    // On the last page, one advance completes the typing and the next closes the dialog, so page()
    // becomes nil and showDialog turns false.
    EXPECT_EQ(run("vn.advance() vn.advance() assert(vn.page() == nil)"), "");
    EXPECT_FALSE(showDialog);
    EXPECT_EQ(run("vn.dialog({'a', 'b'}, {'yes', 'no'}) vn.closeDialog() assert(not isDialogExecuted())"), "");
    // With choices but no choice page given, the choice page is index 1, the last of two pages.
    EXPECT_EQ(choicePage, 1) << "the choice page defaults to the last";
}

TEST_F(PlayerTest, PausedDialogTakesNoKeyClickOrSkip)
{
    openWithModule();
    // pauseDialog with no argument pauses. The 1000 characters per second finish typing within one
    // frame.
    EXPECT_EQ(run("vn.dialog({'one', 'two'}, {'a', 'b'}, 1, 1000) vn.pauseDialog()"), "");
    frame(); // typed in full
    ASSERT_TRUE(textFullyDisplayed);
    // Enter, a left click and a held Control are all offered at once; a paused dialog must ignore
    // every one of them.
    fake::state().keysPressed.insert(KEY_ENTER);
    fake::state().mousePressed.insert(MOUSE_BUTTON_LEFT);
    fake::state().keysDown.insert(KEY_LEFT_CONTROL);
    frame();
    EXPECT_EQ(currentPage, 0);
    fake::state().keysDown.clear();
    EXPECT_EQ(run("assert(vn.dialogPaused()) vn.pauseDialog(false)"), "");
    fake::state().keysPressed.insert(KEY_ENTER);
    frame();
    // After unpausing, a single Enter turns the page.
    EXPECT_EQ(currentPage, 1);
    // On the choice page the arrow keys too wait while paused.
    frame();
    EXPECT_EQ(run("vn.pauseDialog(true)"), "");
    fake::state().keysPressed.insert(KEY_DOWN);
    frame();
    // Down would move the selection, but while paused selectedChoice stays at 0.
    EXPECT_EQ(selectedChoice, 0);
}

// A Japanese character is three bytes: typing counts it as one.
TEST_F(PlayerTest, ModuleDialogTypesCharactersPerSecond)
{
    openWithModule();
    // Twelve bytes in all, at 60 characters per second.
    const std::string kana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88"; // four characters
    EXPECT_EQ(run("vn.dialog({'" + kana + "'}, nil, nil, 60)"), "");
    fake::state().frameTime = 1.0f / 60.0f;
    std::vector<float> progress;
    for (int i = 0; i < 4; ++i) {
        frame();
        progress.push_back(textDisplayProgress);
    }
    // Progress counts bytes: at 1/60 s per frame, one character, or 3 bytes, is added per frame,
    // so four frames reach 12 and the whole text.
    EXPECT_EQ(progress, (std::vector<float>{3, 6, 9, 12}));
    EXPECT_TRUE(textFullyDisplayed);
    // A plain dialogBox afterwards types bytes per frame again.
    EXPECT_EQ(run("dialogBox({'abc'}, {}, -1, 1)"), "");
    // dialogBox resets the rate to 0, which per the comment above means typing by bytes per frame
    // again.
    EXPECT_EQ(dialogCharactersPerSecond, 0.0f);
}

TEST_F(PlayerTest, ModuleArgumentsAreChecked)
{
    openWithModule();
    // A rate of 0 and a NaN rate (0/0) are both refused, so the rate must be a positive number.
    // Unknown key names, unknown volume channels and non-boolean flags are refused with their own
    // messages.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vn.dialog('x')", "bad argument #1"},
        {"vn.dialog({'a'}, nil, nil, 0)", "characters per second"},
        {"vn.dialog({'a'}, nil, nil, 0/0)", "characters per second"},
        {"vn.key('nokey')", "no key is named 'nokey'"},
        {"vn.setVolume('loud', 1)", "\"master\", \"music\", \"sound\" or \"voice\" expected"},
        {"vn.setFullscreen(1)", "boolean expected"},
        {"vn.pauseDialog('yes')", "boolean expected"},
    };
    for (const auto &[code, error] : cases) EXPECT_NE(run(code).find(error), std::string::npos) << code;
}

//----------------------------------------------------------------------------
// Volumes, the wheel, full screen
//----------------------------------------------------------------------------

TEST_F(PlayerTest, VolumesApplyOnlyOnceSetAndToWhatLoadsLater)
{
    // Music loaded before any volume is set gets no SetMusicVolume call at all.
    loadMusic(file("a.mp3", "first").c_str());
    EXPECT_EQ(fake::countCalls("SetMusicVolume"), 0);
    openWithModule();
    EXPECT_EQ(run("vn.setVolume('music', 2) assert(vn.volume('music') == 1) vn.setVolume('music', 0.25)"), "");
    EXPECT_EQ(run("vn.setVolume('master', -1) assert(vn.volume('master') == 0)"), "");
    fake::state().calls.clear();
    loadMusic(file("b.mp3", "second").c_str());
    const auto calls = fake::callsNamed("SetMusicVolume");
    ASSERT_EQ(calls.size(), 1u);
    // Music loaded afterwards gets exactly one call. Its second argument is the music volume 0.25,
    // even though master is 0.
    EXPECT_EQ(calls[0].args, (std::vector<double>{1.0, 0.25}));
    unloadMusic();
}

TEST_F(PlayerTest, WheelAndFullScreen)
{
    openWithModule();
    fake::state().wheel = -2.0f;
    EXPECT_EQ(run("assert(vn.wheel() == -2)"), "");
    // Asking for full screen twice toggles once, because setFullscreen toggles only when the state
    // differs.
    EXPECT_EQ(run("assert(not vn.isFullscreen()) vn.setFullscreen(true) vn.setFullscreen(true) assert(vn.isFullscreen())"),
              "");
    EXPECT_EQ(fake::countCalls("ToggleFullscreen"), 1);
}

} // namespace

namespace {

//----------------------------------------------------------------------------
// Backlog
//----------------------------------------------------------------------------

class BacklogTest : public PlayerTest {
protected:
    // One game frame as the game phase runs it, with the script's part (and
    // auto-advance's, when asked).
    void gameFrame(const std::string &script = "", bool autoAdvance = false)
    {
        // Recorded calls are cleared first, so drawnTexts sees only this frame's drawing.
        fake::state().calls.clear();
        dialogLogic();
        backlogObserve();
        if (!script.empty()) {
            EXPECT_EQ(run(script), "");
        }
        backlogObserve();
        if (autoAdvance) autoAdvanceFrame();
        // The backlog screen runs after the dialog and auto-advance steps. The pressed keys,
        // buttons and wheel are then cleared, so each input counts for one frame.
        backlogScreenFrame();
        fake::state().keysPressed.clear();
        fake::state().mousePressed.clear();
        fake::state().wheel = 0.0f;
    }
    void press(int key)
    {
        fake::state().keysPressed.insert(key);
        gameFrame();
    }
    static std::vector<std::string> drawnTexts()
    {
        std::vector<std::string> out;
        // Keeps only DrawTextEx calls with at least nine recorded args, where arg 8 equals 255 and
        // arg 5 is non-zero; their texts come back in drawing order.
        for (const fake::Call &c : fake::callsNamed("DrawTextEx"))
            if (c.args.size() >= 9 && c.args[8] == 255 && c.args[5] != 0) out.push_back(c.text);
        return out;
    }
};

TEST_F(BacklogTest, RecordsEachPageOnceWithTheAnswerAcrossDialogs)
{
    openWithModule();
    // Page 2 carries the choices, and the fourth argument types each page within a frame.
    EXPECT_EQ(run("vn.dialog({'[Mia] Hello.', 'Which way?', 'Bye.'}, {'Left', 'Right'}, 2, 1000)"), "");
    gameFrame();
    gameFrame();
    press(KEY_ENTER);           // page 2, the question
    gameFrame();
    press(KEY_DOWN);            // Right
    press(KEY_ENTER);           // answered
    fake::state().keysDown.insert(KEY_LEFT_CONTROL);
    gameFrame();                // skipped to the end
    fake::state().keysDown.clear();
    // The same text in a new dialog is recorded again, so the expected list holds "Hello." twice.
    gameFrame("vn.dialog({'[Mia] Hello.'})"); // the same text again, a new dialog
    gameFrame();
    EXPECT_EQ(run(R"(
        local b = vn.backlog()
        local out = {}
        for i, e in ipairs(b) do out[i] = (e.speaker or '-') .. '|' .. e.text .. '|' .. (e.answer or '-') end
        assert(table.concat(out, ';') == 'Mia|Hello.|-;-|Which way?|Right;-|Bye.|-;Mia|Hello.|-', table.concat(out, ';'))
    )"), "");
}

TEST_F(BacklogTest, NothingIsRecordedUntilTheGameAsks)
{
    // The module is never opened here, so a shown dialog is not recorded and no backlog screen is
    // drawn.
    messageGlobal = {"one"};
    showDialog = true;
    gameFrame();
    EXPECT_TRUE(backlog.empty());
    EXPECT_EQ(fake::countCalls("DrawRectangle"), 0);
}

TEST_F(BacklogTest, KeepsTheNewestPagesOnly)
{
    // Five pages more than the limit are added; the five oldest (0 to 4) are dropped, so page 5 is
    // first.
    for (size_t i = 0; i < BACKLOG_PAGES + 5; ++i) addBacklogPage("page " + std::to_string(i));
    ASSERT_EQ(backlog.size(), BACKLOG_PAGES);
    EXPECT_EQ(backlog.front().text, "page 5");
}

// The screen opens with the wheel when the settings ask, draws only the pages
// in view however many there are, scrolls, and closes on Escape or the wheel
// turned down at the newest page; the dialog takes no input meanwhile.
TEST_F(BacklogTest, ScreenShowsWhatIsInViewAndClosesAsAPlayerExpects)
{
    mkdir((dir() + "conf").c_str(), 0755);
    file("conf/settings.conf", "BACKLOG: true\n");
    // The settings file is found relative to the working folder, so the test changes into dir()
    // and moves to "/" at the end.
    ASSERT_EQ(chdir(dir().c_str()), 0);
    for (int i = 0; i < 500; ++i) addBacklogPage("[Mia] line " + std::to_string(i));
    messageGlobal = {"beneath"};
    showDialog = true;
    // A wheel turned up opens the screen, which the settings file allows.
    fake::state().wheel = 1.0f;
    gameFrame();
    ASSERT_TRUE(backlogShowing());
    // While the screen shows, the dialog's input is paused.
    EXPECT_TRUE(dialogInputPaused);
    std::vector<std::string> texts = drawnTexts();
    ASSERT_FALSE(texts.empty());
    // The dialog beneath, then the newest page first, upwards.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "beneath");
    EXPECT_EQ(texts[1], "Mia");
    EXPECT_EQ(texts[2], "line 499");
    // Out of 500 pages, fewer than 40 texts are drawn, so pages outside the view are skipped.
    EXPECT_LT(texts.size(), 40u) << "only the pages in view are drawn";
    press(KEY_ENTER);
    EXPECT_TRUE(showDialog);
    EXPECT_EQ(currentPage, 0) << "the dialog beneath takes no Enter";
    // A thousand Page Up presses are far more than 500 pages need, so the view must stop at the
    // oldest page.
    for (int i = 0; i < 1000; ++i) press(KEY_PAGE_UP);
    texts = drawnTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "line 0") << "Page Up reaches the oldest page";
    press(KEY_ESCAPE);
    EXPECT_FALSE(backlogShowing());
    EXPECT_FALSE(dialogInputPaused);
    // Page Up also opens the screen, not only the wheel.
    fake::state().keysPressed.insert(KEY_PAGE_UP);
    gameFrame();
    ASSERT_TRUE(backlogShowing());
    fake::state().wheel = -1.0f;
    gameFrame();
    EXPECT_FALSE(backlogShowing()) << "the wheel down at the newest page closes it";
    ASSERT_EQ(chdir("/"), 0);
}

} // namespace

namespace {

//----------------------------------------------------------------------------
// Auto and skip
//----------------------------------------------------------------------------

class AutoSkipTest : public BacklogTest {
protected:
    // Runs a game frame with the auto-advance step included.
    void frameWith(const std::string &script = "") { gameFrame(script, true); }
    // Frames until the page changes (at most limit).
    int framesOnPage(int limit = 1000)
    {
        const int page = currentPage;
        int frames = 0;
        // Returns the number of frames until the page changes or the dialog closes. A result equal
        // to limit means the page never moved.
        while (currentPage == page && showDialog && frames < limit) {
            frameWith();
            ++frames;
        }
        return frames;
    }
};

bool voicePlays = false;

TEST_F(AutoSkipTest, AutoWaitsTheBasePlusEachCharacterOrTheVoice)
{
    openWithModule();
    fake::state().frameTime = 0.01f;
    // The base delay is 0.5 s and each character adds 0.1 s.
    EXPECT_EQ(run("vn.setAutoDelay(0.5, 0.1) vn.dialog({'[Mia] abcde', 'Which?', 'end'}, {'x', 'y'}, 2, 1000)"), "");
    frameWith();
    EXPECT_EQ(framesOnPage(), 1000) << "auto is off";
    EXPECT_EQ(run("vn.setAuto(true) vn.closeDialog() vn.dialog({'[Mia] abcde', 'Which?', 'end'}, {'x', 'y'}, 2, 1000)"), "");
    // 0.5 s + 5 characters x 0.1 s: 100 frames of 10 ms once typed (the first).
    EXPECT_NEAR(framesOnPage(), 101, 2);
    EXPECT_EQ(currentPage, 1);
    // Auto never answers a question: the choice page waits for all 300 frames.
    EXPECT_EQ(framesOnPage(300), 300) << "the question page waits for an answer";
    fake::state().keysPressed.insert(KEY_ENTER);
    frameWith();
    ASSERT_EQ(currentPage, 2);
    // With a voice playing it waits for its end, then the base delay.
    voicePlays = true;
    autoVoicePlaying = [] { return voicePlays; };
    // While the voice plays, 300 frames pass without a page turn.
    for (int i = 0; i < 300; ++i) frameWith();
    EXPECT_EQ(currentPage, 2);
    voicePlays = false;
    // Once the voice ends, only the 0.5 s base remains, i.e. 50 frames of 10 ms. The last page
    // then closes the dialog.
    EXPECT_NEAR(framesOnPage(), 50, 2);
    EXPECT_FALSE(showDialog);
}

// The frame in which auto is switched on (or a page is typed out) does not
// count towards the delay: one slow frame would turn the page at once.
TEST_F(AutoSkipTest, TheDelayStartsWhenAutoIsSwitchedOn)
{
    openWithModule();
    fake::state().frameTime = 0.01f;
    // A 0.3 s base with no time per character gives 30 frames of 10 ms.
    EXPECT_EQ(run("vn.setAutoDelay(0.3, 0) vn.dialog({'one', 'two'}, nil, nil, 1000)"), "");
    for (int i = 0; i < 5; ++i) frameWith();
    // This 2 s frame is longer than the whole delay, yet it must not count.
    fake::state().frameTime = 2.0f; // a slow frame, as on a busy machine
    frameWith("vn.setAuto(true)");
    EXPECT_EQ(currentPage, 0) << "the time before auto was on turned the page";
    fake::state().frameTime = 0.01f;
    EXPECT_NEAR(framesOnPage(), 30, 2);
    EXPECT_EQ(currentPage, 1);
}

TEST_F(AutoSkipTest, PausedDialogIsNotAdvanced)
{
    openWithModule();
    // Even a zero delay does not turn a paused page; the first frame after unpausing does.
    EXPECT_EQ(run("vn.setAuto(true) vn.setAutoDelay(0, 0) vn.dialog({'a', 'b'}, nil, nil, 1000) vn.pauseDialog()"), "");
    for (int i = 0; i < 10; ++i) frameWith();
    EXPECT_EQ(currentPage, 0);
    EXPECT_EQ(run("vn.pauseDialog(false)"), "");
    frameWith();
    EXPECT_EQ(currentPage, 1);
}

// Held Control goes through read pages and stays on the first unread one
// until the player moves on; without the game asking it skips them all.
TEST_F(AutoSkipTest, SkipStopsAtTheFirstUnreadPageWhenAsked)
{
    openWithModule();
    // Pages count as read by their text, so the same text in any dialog counts.
    markPageRead("one");
    markPageRead("two");
    fake::state().keysDown.insert(KEY_LEFT_CONTROL);
    EXPECT_EQ(run("vn.dialog({'one', 'two', 'three', 'four'}, nil, nil, 1000)"), "");
    for (int i = 0; i < 10; ++i) frameWith();
    EXPECT_FALSE(showDialog) << "by default Control skips every page";

    // With skipping of unread pages switched off, Control stops at "five", index 2, the first page
    // not marked read.
    EXPECT_EQ(run("vn.setSkipUnread(false) vn.dialog({'one', 'two', 'five', 'six'}, nil, nil, 1000)"), "");
    for (int i = 0; i < 10; ++i) frameWith();
    EXPECT_EQ(currentPage, 2);
    EXPECT_EQ(run("assert(not vn.wasRead())"), "");
    fake::state().keysDown.clear();
    // Enter moves on to "six", which is also unread, so Control halts there again.
    fake::state().keysPressed.insert(KEY_ENTER);
    frameWith();
    EXPECT_EQ(currentPage, 3);
    fake::state().keysDown.insert(KEY_LEFT_CONTROL);
    for (int i = 0; i < 10; ++i) frameWith();
    EXPECT_EQ(currentPage, 3) << "six was never read either";
    fake::state().keysDown.clear();
    // "five" and "six" were shown above and now count as read, so the reopened dialog skips
    // through to the end.
    EXPECT_EQ(run("vn.closeDialog() vn.dialog({'one', 'two', 'five', 'six'}, nil, nil, 1000)"), "");
    frameWith();
    EXPECT_EQ(run("assert(vn.wasRead())"), "");
    fake::state().keysDown.insert(KEY_LEFT_CONTROL);
    for (int i = 0; i < 10; ++i) frameWith();
    EXPECT_FALSE(showDialog) << "once read, all of it skips";
    fake::state().keysDown.clear();
}

} // namespace

namespace {

//----------------------------------------------------------------------------
// Voice per page
//----------------------------------------------------------------------------

// Each page's voice starts with the page and stops with it, at the voice
// volume; auto waits for it; the backlog keeps it; nothing is left held.
TEST_F(AutoSkipTest, EachPagePlaysItsVoiceAndAutoWaitsForIt)
{
    openWithModule();
    fake::state().frameTime = 0.01f;
    // In the voice list, false means the second page has none; each entry belongs to the page at
    // the same position.
    EXPECT_EQ(run("vn.setVolume('voice', 0.5) vn.setAuto(true) vn.setAutoDelay(0.2, 0)"
                  "vn.dialog({'a', 'b', 'c'}, nil, nil, 1000, {'v1.ogg', false, 'v3.ogg'})"),
              "");
    frameWith();
    std::vector<fake::Call> loads = fake::callsNamed("LoadSound");
    ASSERT_EQ(loads.size(), 1u);
    // Only the first page's voice is loaded in the first frame, and its volume is set from the
    // voice volume, 0.5.
    EXPECT_EQ(loads[0].text, "v1.ogg");
    const auto volume = fake::callsNamed("SetSoundVolume");
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_EQ(volume[0].args[1], 0.5);
    for (int i = 0; i < 100; ++i) frameWith();
    EXPECT_EQ(currentPage, 0) << "auto waits while the voice plays";
    // Emptying the playing sounds ends the voice; after that only the 0.2 s base delay, 20 frames,
    // remains.
    fake::state().playingSounds.clear(); // the voice ends
    EXPECT_NEAR(framesOnPage(), 20, 2);
    frameWith(); // page b shows, typed
    // Page b has no voice, so v1's sound is released and no sound stays loaded.
    EXPECT_EQ(fake::state().liveSounds.size(), 0u) << "page b has no voice: v1 is released";
    fake::state().keysPressed.insert(KEY_ENTER);
    frameWith();
    EXPECT_EQ(currentPage, 2);
    EXPECT_EQ(fake::state().liveSounds.size(), 1u);
    EXPECT_EQ(run("vn.closeDialog()"), "");
    frameWith();
    // Closing the dialog releases the voice of page c.
    EXPECT_EQ(fake::state().liveSounds.size(), 0u) << "closing the dialog stops its voice";
    EXPECT_EQ(run(R"(
        local b = vn.backlog()
        assert(b[1].voice == 'v1.ogg' and b[2].voice == nil and b[3].voice == 'v3.ogg')
        vn.playVoice(b[1].voice) assert(vn.voicePlaying()) vn.stopVoice() assert(not vn.voicePlaying())
    )"), "");
    // A voice entry must be a path or false; a function is refused with its position in the list.
    EXPECT_NE(run("vn.dialog({'a'}, nil, nil, 10, {print})").find("voices[1]: path or false expected, got function"),
              std::string::npos);
    // No sound was released twice or released without being loaded.
    EXPECT_EQ(fake::state().badReleases, 0);
}

} // namespace
