// Save slots: the file form read back exactly and read defensively, and a
// scene saved and put back through the module, with the raylib stand-in.
#include "dialogs/dialogbox.h"
#include "graphics/layers.h"
#include "player/lasting.h"
#include "player/saves.h"
#include "scripts/emaki.h"
#include "support/engine_fixture.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The sample gives each field a value that is hard to encode: a checkpoint with a newline and text
// that looks like a length prefix, a NaN zoom, a path with a space, empty pages and voices, and a
// thumbnail with a NUL byte.
SaveRecord sampleSave()
{
    SaveRecord save;
    save.time = 1766000000;
    save.script = "chapter 2.lua";
    // The explicit length keeps 19 of the literal's 20 bytes, so the checkpoint ends in "s3:".
    save.checkpoint = std::string("after\nthe storm s3:x", 19);
    LastingValue score;
    score.kind = LastingValue::Integer;
    score.integer = 7;
    save.values["score"] = score;
    save.camera = Camera2D{{640, 360}, {700.25f, 380.5f}, 0, 1.25f};
    // NaN never equals itself, so the round trip can only be checked with isnan.
    save.oldCamera = Camera2D{{640, 360}, {640, 360}, 0, NAN};
    save.cameraTargetX = 700;
    save.cameraMoving = true;
    SavedLayerSlot slot;
    slot.index = 2;
    slot.path = "assets/a b.png";
    slot.x = 0.1f;
    slot.scaleFactor = 1.5f;
    slot.color = Color{255, 200, 0, 128};
    slot.shown = true;
    slot.alpha = 0.5f;
    save.backgrounds.push_back(slot);
    // push_back stores a copy, so the same slot is reused with index 0 for the character list.
    slot.index = 0;
    save.characters.push_back(slot);
    save.musicPath = "music.ogg";
    save.musicPlaying = true;
    save.musicSeconds = 12.5f;
    save.dialogOpen = true;
    save.pages = {"[Mia] one", "two\nlines", ""};
    save.choices = {"Left", "Right"};
    save.voices = {"v1.wav", "", ""};
    save.page = 1;
    save.choicePage = 2;
    save.selected = 1;
    save.typingSpeed = 0.6f;
    save.charactersPerSecond = 40;
    save.progress = 3;
    save.thumbnailWidth = 4;
    save.thumbnailHeight = 2;
    // Without the explicit length of 11, the const char* constructor would stop at the embedded
    // NUL.
    save.thumbnail = std::string("\x89PNG\n\0 end\n", 11);
    return save;
}

// 64-bit FNV-1a: each byte is xored into the hash, then the hash is multiplied, wrapping modulo
// 2^64.
uint64_t fnv1a(std::string_view bytes)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

// A body behind a header that fits it: what the parser sees past the checksum.
std::string withHeader(const std::string &body)
{
    char header[80];
    // The header is the magic word, version 1, the body length and the 16-hex-digit hash. PRIx64
    // prints a uint64_t portably, and 80 bytes holds the fixed text plus up to 20 digits of
    // length.
    std::snprintf(header, sizeof header, "EMAKI-SAVE 1 %zu %016" PRIx64 "\n", body.size(), fnv1a(body));
    return header + body;
}

TEST(SaveFile, ReadsBackWhatItWrote)
{
    const SaveRecord save = sampleSave();
    const std::string bytes = encodeSave(save);
    SaveRecord back;
    std::string why;
    ASSERT_TRUE(decodeSave(bytes, back, why)) << why;
    // Re-encoding the decoded record gives the same bytes, which shows every field survives the
    // trip, not only the ones checked below.
    EXPECT_EQ(encodeSave(back), bytes);
    EXPECT_EQ(back.checkpoint, save.checkpoint);
    EXPECT_EQ(back.thumbnail, save.thumbnail);
    EXPECT_EQ(back.camera.target.x, 700.25f);
    EXPECT_TRUE(std::isnan(back.oldCamera.zoom));
    EXPECT_EQ(back.backgrounds.at(0).path, "assets/a b.png");
    EXPECT_EQ(back.pages.at(1), "two\nlines");
    EXPECT_EQ(back.values.at("score").integer, 7);

    // The listing reads the head of the file only, and still the checksum.
    SaveRecord head;
    // With the fourth argument true, only the head is filled in: script and time come back and
    // pages stay empty.
    ASSERT_TRUE(decodeSave(bytes, head, why, true));
    EXPECT_EQ(head.script, save.script);
    EXPECT_EQ(head.time, save.time);
    EXPECT_TRUE(head.pages.empty());
}

// Each prefix shorter than the whole file and each single-byte change must be refused.
TEST(SaveFile, EveryCutAndEveryChangedByteIsRefused)
{
    const std::string bytes = encodeSave(sampleSave());
    SaveRecord untouched;
    untouched.script = "kept";
    std::string why;
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(decodeSave(std::string_view(bytes).substr(0, n), untouched, why)) << n;
        std::string changed = bytes;
        // Xor with 0x20 always changes the byte, so every position gets tested with a real change.
        changed[n] = static_cast<char>(changed[n] ^ 0x20);
        EXPECT_FALSE(decodeSave(changed, untouched, why)) << n;
    }
    // After every refusal the output record still holds its earlier script, so a failed decode
    // left it as it was.
    EXPECT_EQ(untouched.script, "kept");
}

TEST(SaveFile, BodiesThatPassTheChecksumAreStillCheckedRecordByRecord)
{
    // The head is 38 bytes long, and each reported offset points just past the offending token.
    // For example, "shader" ends at 38 + 6 = 44, and "background 70000" ends at 38 + 16 = 54.
    const std::string head = "time 1\nscript s5:a.lua\ncheckpoint s0:\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "damaged: records missing"},
        {head, "damaged: records missing"},
        {head + "end\nextra", "damaged: records missing"},
        {head + "page s1:x\nend\n", "damaged: a page without a dialog at byte 42"},
        {head + "dialog 3 -1 0 1 0 0 1\npage s1:x\nend\n", "damaged: the dialog's page is not one of its pages"},
        {head + "dialog 0 -1 5 1 0 0 1\npage s1:x\nchoice s1:y\nend\n",
         "damaged: the dialog's page is not one of its pages"},
        {head + "background 70000 0 0 0 0 1 0 0 0 0 1 1 9 s1:x\nend\n", "damaged: bad integer at byte 54"},
        {head + "background 1 0 0 0 0 1 0 0 0 256 1 1 9 s1:x\nend\n", "damaged: bad integer at byte 70"},
        {head + "music 1 x s1:m\nend\n", "damaged: bad number at byte 47"},
        {head + "music 1 0 s99999999999:m\nend\n", "damaged: bad text length at byte 49"},
        {head + "thumbnail 4 2 99999\nx\nend\n", "damaged: bad integer at byte 57"},
        {head + "thumbnail 4000 2 1\nx\nend\n", "damaged: bad integer at byte 52"},
        {head + "values 3\nabc\nend\n", "damaged: values not an Emaki values file at byte 50"},
        {head + "camera 1 2 3\nend\n", "damaged: field missing at byte 50"},
        {head + "camera 1 2 3 4 5 6 7\nend\n", "damaged: a field too many at byte 56"},
        {head + "shader s1:x\nend\n", "damaged: unknown record 'shader' at byte 44"},
        {"time 1 \nscript s0:\nend\n", "damaged: a field too many at byte 6"},
    };
    // withHeader supplies a correct checksum, so every case gets past the checksum to the
    // record-by-record checks.
    for (const auto &[body, expected] : cases) {
        SaveRecord out;
        std::string why;
        EXPECT_FALSE(decodeSave(withHeader(body), out, why)) << body;
        EXPECT_EQ(why, expected) << body;
    }
    // These headers are judged before any checksum: another magic word is "not an Emaki save",
    // version 2 is reported as newer, and version 0, a missing newline, a negative length or a
    // non-hex digit are all a bad header.
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"PK\x03\x04", "not an Emaki save"},
        {"EMAKI-VALUES 1 0 0000000000000000\n", "not an Emaki save"},
        {"EMAKI-SAVE 2 0 0000000000000000\n", "made by a newer Emaki (save version 2)"},
        {"EMAKI-SAVE 0 0 0000000000000000\n", "damaged: bad header"},
        {"EMAKI-SAVE 1 0 0000000000000000", "damaged: bad header"},
        {"EMAKI-SAVE 1 -1 0000000000000000\n", "damaged: bad header"},
        {"EMAKI-SAVE 1 0 000000000000000G\n", "damaged: bad header"},
    };
    for (const auto &[bytes, expected] : headers) {
        SaveRecord out;
        std::string why;
        EXPECT_FALSE(decodeSave(bytes, out, why)) << bytes;
        EXPECT_EQ(why, expected) << bytes;
    }
}

TEST(SaveFile, SlotNames)
{
    // A 32-character name is accepted and a 33-character one is refused.
    for (const char *good : {"1", "12", "quick", "auto-2", "A_b", "abcdefghijklmnopqrstuvwxyz012345"})
        EXPECT_TRUE(validSlotName(good)) << good;
    // The cases show that a name starting with a digit must be a plain number from 1 ("0", "01"
    // and "1a" all fail), and that a non-ASCII letter is refused.
    for (const char *bad : {"", "0", "01", "1a", "a b", "../x", "a/b", ".", "abcdefghijklmnopqrstuvwxyz0123456", "é"})
        EXPECT_FALSE(validSlotName(bad)) << bad;
}

//----------------------------------------------------------------------------
// A scene saved and put back
//----------------------------------------------------------------------------

class SavesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The previous value is kept, so TearDown can put it back or unset it.
        const char *xdg = std::getenv("XDG_DATA_HOME");
        savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        // Saves go under XDG_DATA_HOME, so pointing it into the test folder keeps the saves there;
        // the final 1 overwrites any existing value.
        setenv("XDG_DATA_HOME", (dir() + "data").c_str(), 1);
        systemSettings.windowTitle = "Saves test";
        openState();
        preloadEmakiModule(L);
        // The module is preloaded before the require, which is why openState has to come first.
        ASSERT_EQ(run("vn = require 'emaki'"), "");
        currentGameState = GAME_STATE_GAME;
        luaExec = "chapter.lua";
    }
    void TearDown() override
    {
        // Saves and lasting values are reset before the variable is restored, so nothing from this
        // test reaches the next one.
        resetSaves();
        resetLastingValues();
        if (savedXdg_) setenv("XDG_DATA_HOME", savedXdg_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        EngineTest::TearDown();
    }

    // What a chunk printed (the engine's log lines left out).
    std::vector<std::string> printed(const std::string &code)
    {
        std::string error;
        std::vector<std::string> lines;
        for (const std::string &line : splitLines(runCapture(code, &error)))
            if (line.rfind("INFO: ", 0) != 0) lines.push_back(line);
        EXPECT_EQ(error, "") << code;
        return lines;
    }

private:
    // nullopt records that the variable was unset, which is different from set to an empty string.
    std::optional<std::string> savedXdg_;
};

TEST_F(SavesTest, ASceneSavedIsPutBackAfterTheScriptsTopLevel)
{
    ASSERT_EQ(run("loadBackground('bg.png', 1) drawBackground(100, 200, 2, 1)"
                  "loadCharacter('mia.png', 0) drawCharacter(300, 400, 1.5, 0, {r = 10, g = 20, b = 30})"
                  "dialogBox({'one', 'two'}, {'a', 'b'}, 1, 3)"
                  "vn.set('score', 7) vn.setCheckpoint('cp')"),
              "");
    // These values are set directly on engine state, so the save captures more than the script
    // calls above set.
    backgroundTextures[1].alpha = 1.0f;
    currentPage = 1;
    selectedChoice = 1;
    ASSERT_EQ(run("assert(vn.save(3))"), "");
    savesFrameEnd();
    finishSaveWrites();
    // The date string is expected to be 16 characters long.
    EXPECT_EQ(printed("for _, s in ipairs(vn.saves()) do print(s.slot, s.script, s.checkpoint, #s.date) end"),
              std::vector<std::string>{"3\tchapter.lua\tcp\t16"});

    // Another scene, then the load: the script's top level runs with the
    // checkpoint and values, then the saved scene replaces what it set up.
    ASSERT_EQ(run("dialogBox({'other'}, {}, -1) unloadBackground(1) vn.set('score', 1) vn.setCheckpoint(nil)"), "");
    ASSERT_EQ(run("assert(vn.load(3))"), "");
    std::string script;
    // Loading does not restore anything at once: loadChainDue names the script to start, and the
    // test starts it itself.
    ASSERT_TRUE(loadChainDue(script));
    EXPECT_EQ(script, "chapter.lua");
    beginGameScript("chapter.lua");
    EXPECT_EQ(printed("print(vn.checkpoint(), vn.get('score'))"), std::vector<std::string>{"cp\t7"});
    // Only after the top level ends does the saved scene replace what the top level set up.
    endGameScriptStart();

    // Two background slots exist because the saved background used index 1.
    ASSERT_EQ(backgroundTextures.size(), 2u);
    const TextureEngine &bg = backgroundTextures[1];
    EXPECT_NE(bg.texture.id, 0u);
    EXPECT_EQ(bg.source, "bg.png");
    EXPECT_EQ(bg.x, 100.0f);
    EXPECT_EQ(bg.scale, 2.0f);
    EXPECT_EQ(bg.alpha, 1.0f);
    EXPECT_TRUE(bg.drawTexture);
    const TextureEngine &mia = characterTextures.at(0);
    EXPECT_EQ(mia.source, "mia.png");
    EXPECT_EQ(mia.y, 400.0f);
    EXPECT_EQ(mia.color.g, 20);
    EXPECT_TRUE(showDialog);
    EXPECT_EQ(messageGlobal, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(currentPage, 1);
    EXPECT_EQ(selectedChoice, 1);
    EXPECT_EQ(choicePage, 1);

    // The next script started by loadScript has no checkpoint.
    beginGameScript("next.lua");
    // A checkpoint belongs to the loaded script only, so the next script starts with nil.
    EXPECT_EQ(printed("print(vn.checkpoint())"), std::vector<std::string>{"nil"});
}

TEST_F(SavesTest, ArgumentsAndRefusals)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vn.save(0)", "bad argument #1 to 'save' (slot number from 1 expected)"},
        {"vn.save(1.5)", "bad argument #1 to 'save' (slot number from 1 expected)"},
        {"vn.save('../x')", "bad argument #1 to 'save' (slot number, or name of 1 to 32 letters, digits, '-' or '_' "
                            "expected)"},
        {"vn.save(1, {})", "bad argument #2 to 'save' (string expected, got table)"},
        {"vn.load()", "bad argument #1 to 'load' (string expected, got no value)"},
        {"vn.setCheckpoint(string.rep('x', 1025))",
         "bad argument #1 to 'setCheckpoint' (checkpoint names take 1024 bytes at most)"},
    };
    // Errors carry a position prefix, so the test only looks for the expected text inside them.
    for (const auto &[code, error] : cases) EXPECT_NE(run(code).find(error), std::string::npos) << code;
    // An empty slot is not a Lua error: load returns false and a message.
    EXPECT_EQ(printed("print(vn.load(4))"), std::vector<std::string>{"false\tslot 4 is empty"});
    // On the title screen, save refuses with false and a reason rather than raising an error.
    currentGameState = GAME_STATE_MENU;
    EXPECT_EQ(printed("print(vn.save(1))"),
              std::vector<std::string>{"false\tsaves are made while the game plays, not on the title screen"});
}

} // namespace
