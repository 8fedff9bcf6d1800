#include "support/engine_fixture.h"
#include "system/config.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsTest : public EngineTest {
protected:
    // In the test's own folder: ctest runs the tests of this fixture side by side.
    std::string path = dir() + "settings.conf";
    void write(const std::string &content) { file("settings.conf", content); }
    std::string value(const std::string &name)
    {
        std::string v;
        captureStdout([&] { v = parseConf(name, path); });
        return v;
    }
    // Reads the file as start-up does; the settings error's message ("" when
    // none came) and, into *log, what it printed.
    std::string loadError(std::string *log = nullptr)
    {
        std::string message;
        const std::string out = captureStdout([&] {
            try {
                loadSettingsFromConfigFile(path);
            } catch (const SettingsError &e) {
                message = e.what();
            }
        });
        if (log) *log = out;
        return message;
    }
};

TEST_F(SettingsTest, ReadsEveryKeyAndLogsEachInTableOrder)
{
    write(EVERY_SETTING);
    SystemSettings s;
    std::string out = captureStdout([&] { s = loadSettingsFromConfigFile(path); });
    EXPECT_EQ(s.scriptPath, "game.lua");
    EXPECT_EQ(s.menuScriptPath, "menu.lua");
    EXPECT_EQ(s.windowTitle, "My Novel");
    EXPECT_EQ(s.iconPath, "icon.png");
    EXPECT_EQ(s.dialogBoxEndIndicator, "circle.png");
    EXPECT_EQ(s.dialogBoxBackground, "box.png");
    EXPECT_EQ(s.fallbackFont, "font.ttf");
    EXPECT_EQ(s.defaultScreenWidth, 1280);
    EXPECT_EQ(s.defaultScreenHeight, 720);
    EXPECT_EQ(s.screenWidth, 1920);
    EXPECT_EQ(s.screenHeight, 1080);
    EXPECT_FALSE(s.defaultFullscreen);
    std::vector<std::string> expected = {
        "Value for script: game.lua", "Value for menu_script: menu.lua", "Value for title: My Novel",
        "Value for icon: icon.png", "Value for dialog_end_indicator: circle.png", "Value for dialog_box: box.png",
        "Value for fallback_font: font.ttf", "Value for default_screen_width: 1280",
        "Value for default_screen_height: 720", "Value for screen_width: 1920", "Value for screen_height: 1080",
        "Value for default_fullscreen: false"};
    EXPECT_EQ(logLines(out), expected);
}

TEST_F(SettingsTest, LineRules)
{
    struct Row {
        const char *file;
        const char *name;
        const char *expected;
    };
    Row rows[] = {
        {"   TITLE:   A  long   title \t \n", "title", "A  long   title"},
        {"TITLE:\n", "title", ""},
        {"title: lower\n", "title", ""},
        {"TITLE : spaced colon\n", "title", ""},
        {"SCRIPT: game.lua # not a comment\n", "script", "game.lua # not a comment"},
        {"SCREEN_WIDTH: 800\nSCREEN_WIDTH: 1024\n", "screen_width", "800"},
        {"\xEF\xBB\xBFTITLE: bom\n", "title", ""},
        {"X: 1\r\nTITLE: crlf\r\n", "title", "crlf"},
        {"TITLE: no line feed at end", "title", "no line feed at end"},
        {"TITLE: \"quoted\"\n", "title", "\"quoted\""},
        {"# TITLE: commented\nTITLE: real\n", "title", "real"},
        {"DEV_SCREEN_WIDTH: 1280\n", "screen_width", ""},
        {"\xC2\xA0TITLE: nbsp \xE3\x80\x80\n", "title", "nbsp"},
        {"TITLE: x\n", "no_such_setting", ""},
    };
    for (const Row &row : rows) {
        write(row.file);
        EXPECT_EQ(value(row.name), row.expected) << row.file;
    }
}

TEST_F(SettingsTest, StrictConversions)
{
    struct IntRow {
        const char *text;
        bool ok;
        int value;
    };
    IntRow ints[] = {{"1280", true, 1280}, {"+42", true, 42},          {"-7", true, -7},
                     {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
                     {"2147483648", false, 0}, {"99999999999999999999", false, 0}, {"", false, 0},
                     {"12px", false, 0},       {"0x10", false, 0},     {"1 000", false, 0},
                     {"+", false, 0},          {"--1", false, 0}};
    for (const IntRow &row : ints) {
        int v = 0;
        EXPECT_EQ(parseSettingInt(row.text, v), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(v, row.value) << row.text;
        }
    }
    struct BoolRow {
        const char *text;
        bool ok;
        bool value;
    };
    BoolRow bools[] = {{"true", true, true}, {"TRUE", true, true}, {"False", true, false}, {"fAlSe", true, false},
                       {"1", false, false},  {"yes", false, false}, {"", false, false},   {"true!", false, false}};
    for (const BoolRow &row : bools) {
        bool v = false;
        EXPECT_EQ(parseSettingBool(row.text, v), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(v, row.value) << row.text;
        }
    }
}

TEST_F(SettingsTest, InvalidNumberStopsAtThatSettingAndNamesIt)
{
    std::string file = EVERY_SETTING;
    file.replace(file.find("SCREEN_WIDTH: 1920"), 18, "SCREEN_WIDTH: 19z0");
    write(file);
    std::string out;
    const std::string message = loadError(&out);
    EXPECT_NE(message.find("screen_width"), std::string::npos) << message;
    EXPECT_NE(message.find("19z0"), std::string::npos) << message;
    // The settings after the failing one are not read.
    EXPECT_EQ(out.find("Value for screen_height"), std::string::npos);
}

// Sizes of 0 or below gave an infinite or negative scale and a window laid
// out for nothing, huge windows ended in Xlib; a path holding a NUL byte
// names no file. Each stops start-up with the settings error naming the
// setting. The design size is only a coordinate system: any size from 1 up.
TEST_F(SettingsTest, SizesOutOfRangeAndPathsHoldingANulByteStopStartUp)
{
    struct Row {
        std::string from, to, message, expected;
    };
    const std::string window = "; expected a whole number such as 1280, from 1 to 16384";
    const std::string design = "; expected a whole number such as 1280, from 1 up";
    const std::string file = " holds a NUL byte; expected a file path";
    const Row rows[] = {
        {"DEV_SCREEN_WIDTH: 1280", "DEV_SCREEN_WIDTH: 0", "default_screen_width (DEV_SCREEN_WIDTH:)", design},
        {"DEV_SCREEN_HEIGHT: 720", "DEV_SCREEN_HEIGHT: -720", "default_screen_height (DEV_SCREEN_HEIGHT:)", design},
        {"SCREEN_WIDTH: 1920", "SCREEN_WIDTH: 0", "screen_width (SCREEN_WIDTH:)", window},
        {"SCREEN_HEIGHT: 1080", "SCREEN_HEIGHT: 100000", "screen_height (SCREEN_HEIGHT:)", window},
        {"SCREEN_WIDTH: 1920", "SCREEN_WIDTH: 16385", "screen_width (SCREEN_WIDTH:)", window},
        {"ICON: icon.png", std::string("ICON: icon.png\0.txt", 20), "icon (ICON:)", file},
        {"SCRIPT: game.lua", std::string("SCRIPT: a\0", 10), "script (SCRIPT:)", file},
    };
    for (const Row &row : rows) {
        std::string text = EVERY_SETTING;
        text.replace(text.find(row.from), row.from.size(), row.to);
        write(text);
        const std::string message = loadError();
        EXPECT_NE(message.find("invalid setting " + row.message), std::string::npos) << row.to << ": " << message;
        EXPECT_NE(message.find(row.expected), std::string::npos) << message;
    }
    std::string text = EVERY_SETTING;
    text.replace(text.find("SCREEN_WIDTH: 1920"), 18, "SCREEN_WIDTH: 16384");
    text.replace(text.find("DEV_SCREEN_HEIGHT: 720"), 22, "DEV_SCREEN_HEIGHT: 1");
    text.replace(text.find("DEV_SCREEN_WIDTH: 1280"), 22, "DEV_SCREEN_WIDTH: 2147483647");
    write(text);
    SystemSettings s;
    captureStdout([&] { s = loadSettingsFromConfigFile(path); });
    EXPECT_EQ(s.screenWidth, 16384);
    EXPECT_EQ(s.defaultScreenHeight, 1);
    EXPECT_EQ(s.defaultScreenWidth, 2147483647);
}

// A byte-order mark hides the first line's key (the mark is not white
// space); start-up says so, and so does the error of a number it hides.
TEST_F(SettingsTest, AByteOrderMarkThatHidesAKeyIsNamed)
{
    const std::string bom = "\xEF\xBB\xBF";
    write(bom + EVERY_SETTING);
    SystemSettings s;
    std::string out = captureStdout([&] { s = loadSettingsFromConfigFile(path); });
    EXPECT_EQ(s.scriptPath, "");
    EXPECT_EQ(s.menuScriptPath, "menu.lua");
    EXPECT_EQ(logLines(out).at(0), "Settings file " + path +
                                       " begins with a UTF-8 byte-order mark, which hides its first line's SCRIPT: "
                                       "from the engine: save the file without the mark");

    std::string text = EVERY_SETTING;
    text.erase(text.find("DEV_SCREEN_WIDTH: 1280\n"), 23);
    write(bom + "DEV_SCREEN_WIDTH: 1280\n" + text);
    const std::string message = loadError();
    EXPECT_NE(message.find("missing or empty value (the file begins with a UTF-8 byte-order mark, which hides the "
                           "DEV_SCREEN_WIDTH: on its first line: save the file without the mark)"),
              std::string::npos)
        << message;

    // A mark in front of a line that is no key hides nothing: no line.
    write(bom + "# my game\n" + EVERY_SETTING);
    out = captureStdout([&] { s = loadSettingsFromConfigFile(path); });
    EXPECT_EQ(s.scriptPath, "game.lua");
    EXPECT_EQ(logLines(out).at(0), "Value for script: game.lua");
}

// A FIFO in the file's place waited for a writer for ever; a 64 MB line took
// seconds per setting. Only a regular file is read, a line at a time (a line
// of a megabyte is as long as any to the reader, and keeps the test quick).
TEST_F(SettingsTest, OnlyARegularFileIsReadAndALongLineIsPassedOverQuickly)
{
    write(std::string("# ") + std::string(1 << 20, 'x') + "\n" + EVERY_SETTING);
    SystemSettings s;
    captureStdout([&] { s = loadSettingsFromConfigFile(path); });
    EXPECT_EQ(s.scriptPath, "game.lua");
    EXPECT_EQ(s.defaultFullscreen, false);
    EXPECT_EQ(s.screenHeight, 1080);

    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string out;
    const std::string message = loadError(&out);
    EXPECT_NE(logLines(out).at(0).find("' (mode rb): not a regular file"), std::string::npos) << out;
    EXPECT_NE(message.find("the file cannot be read (not a regular file)"), std::string::npos) << message;
}

TEST_F(SettingsTest, MissingFileLogsEachAttemptThenFailsOnTheFirstNumber)
{
    std::remove(path.c_str());
    std::string out;
    const std::string message = loadError(&out);
    std::vector<std::string> lines = logLines(out);
    ASSERT_EQ(lines.size(), 8u);  // seven texts and the first int
    EXPECT_NE(lines[0].find(path), std::string::npos);
    EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos);
    EXPECT_NE(message.find("default_screen_width"), std::string::npos);
    EXPECT_NE(message.find("the file cannot be read (No such file or directory)"), std::string::npos) << message;
}

} // namespace
