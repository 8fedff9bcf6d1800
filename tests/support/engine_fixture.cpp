#include "support/engine_fixture.h"

#include "app/shutdown.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

void resetEngineGlobals()
{
    // The script state is closed before the reset, as L belongs to the script host.
    luaClose();
    resetEngine();

    // Start-up values most tests want.
    systemSettings.defaultScreenWidth = 1280;
    systemSettings.defaultScreenHeight = 720;
    systemSettings.screenWidth = 1280;
    systemSettings.screenHeight = 720;
    baseWidth = 1280.0f;
    baseHeight = 720.0f;
    camera = Camera2D{{640, 360}, {640, 360}, 0.0f, 1.0f};
}

std::string captureStdout(const std::function<void()> &fn)
{
    // Flushed first, so output buffered before the call still goes to the real stdout and not into
    // the capture.
    std::fflush(stdout);
    char path[] = "/tmp/emaki-capture-XXXXXX";
    int tmp = mkstemp(path);
    int saved = dup(STDOUT_FILENO);
    dup2(tmp, STDOUT_FILENO);
    fn();
    // Flushed again, so fn's buffered output reaches the temporary file before the descriptor is
    // switched back.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out;
    // The writes left the shared file offset at the end, so it is rewound before reading.
    lseek(tmp, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(tmp, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(tmp);
    unlink(path);
    return out;
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final line feed adds no empty line: "a\nb\n" gives {"a", "b"}, "a\n\nb" gives {"a", "",
    // "b"}, and "" gives none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> logLines(const std::string &text)
{
    // A line shorter than this prefix compares unequal and is dropped; "INFO: ENGINE: hi" yields
    // "hi".
    const std::string prefix = "INFO: ENGINE: ";
    std::vector<std::string> out;
    for (const std::string &line : splitLines(text))
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

void EngineTest::SetUp()
{
    fake::reset();
    resetEngineGlobals();
}

void EngineTest::TearDown()
{
    luaClose();
    if (!dir_.empty()) {
        std::error_code ignored;
        // The error_code overload reports failure instead of throwing, so a folder that can't be
        // removed doesn't fail the test.
        std::filesystem::remove_all(dir_, ignored);
    }
}

lua_State *EngineTest::openState()
{
    luaClose();
    L = newScriptState();
    luaL_openlibs(L);
    // The loader's output is captured and discarded, so it stays out of the test log.
    captureStdout([] { luaL_loader(L); });
    return L;
}

std::string EngineTest::run(const std::string &code)
{
    if (!L) openState();
    // The top is recorded so that an error message left on failure is popped afterwards.
    int top = lua_gettop(L);
    std::string error;
    if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        const char *msg = lua_tostring(L, -1);
        // An error value that is neither string nor number gives null, and an empty message is
        // replaced too, so "" always means success.
        error = msg ? msg : "(non-string error)";
        if (error.empty()) error = "(empty error)";
    }
    lua_settop(L, top);
    return error;
}

std::string EngineTest::runCapture(const std::string &code, std::string *error)
{
    std::string err;
    std::string out = captureStdout([&] { err = run(code); });
    if (error) *error = err;
    return out;
}

std::string EngineTest::quietRun(const std::string &code)
{
    std::string error;
    runCapture(code, &error);
    return error;
}

std::vector<std::string> EngineTest::lua(const std::string &code)
{
    std::string error;
    std::string out = runCapture(code, &error);
    EXPECT_EQ(error, "") << code;
    return logLines(out);
}

std::string EngineTest::dir()
{
    if (dir_.empty()) {
        // Short, because Lua cuts long file names out of its error messages.
        static int count = 0;
        // The process id keeps concurrent test processes apart, and count keeps tests within one
        // process apart.
        dir_ = ::testing::TempDir() + "emaki-" + std::to_string(getpid()) + "-" + std::to_string(++count) + "/";
        // A folder left by an earlier process with the same id would lend
        // this test its files.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        mkdir(dir_.c_str(), 0755);
    }
    return dir_;
}

const char *const EVERY_SETTING = "SCRIPT: game.lua\n"
                                  "MENU_SCRIPT: menu.lua\n"
                                  "TITLE: My Novel\n"
                                  "ICON: icon.png\n"
                                  "DIALOG_END_INDICATOR: circle.png\n"
                                  "DIALOG_BOX: box.png\n"
                                  "FALLBACK_FONT: font.ttf\n"
                                  "DEV_SCREEN_WIDTH: 1280\n"
                                  "DEV_SCREEN_HEIGHT: 720\n"
                                  "SCREEN_WIDTH: 1920\n"
                                  "SCREEN_HEIGHT: 1080\n"
                                  "DEFAULT_FULLSCREEN: false\n";

GameFolder::GameFolder(const std::map<std::string, std::string> &files)
{
    static int serial = 0;
    root = ::testing::TempDir() + "emaki-game-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    for (const auto &[name, content] : files) {
        const std::filesystem::path path = std::filesystem::path(root) / name;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode writes content byte for byte. The temporary stream closes, and so flushes,
        // at the end of the statement.
        std::ofstream(path, std::ios::binary) << content;
    }
}

GameFolder::~GameFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string EngineTest::file(const std::string &name, const std::string &content)
{
    std::string path = dir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}
