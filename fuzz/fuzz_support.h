// Shared ground for the fuzz targets: a quiet console, scratch files, and a
// check that aborts (so libFuzzer keeps the input) with a message.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzsupport {

// The engine logs to standard output; at tens of thousands of runs a second
// that is only noise, and libFuzzer reports on standard error. Set
// EMAKI_FUZZ_VERBOSE=1 to keep it (for replaying one input).
inline void quietConsole()
{
    if (std::getenv("EMAKI_FUZZ_VERBOSE")) return;
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

// Removes the scratch directory at exit, but for libFuzzer's own job logs
// (fuzz-N.log, written to the working directory with -jobs).
inline int removeScratchEntry(const char *path, const struct stat *, int type, struct FTW *where)
{
    std::string_view name(path + where->base);
    if (type == FTW_F && name.substr(0, 5) == "fuzz-" && name.size() > 4 && name.substr(name.size() - 4) == ".log")
        return 0;
    if (type == FTW_DP) rmdir(path);
    else unlink(path);
    return 0;
}

// A directory of this process's own for files the engine is to read; gone
// when the process ends.
inline const std::string &scratchDir()
{
    // The path outlives the string, which static destruction may end first.
    static char path[] = "/tmp/emaki-fuzz-XXXXXX";
    static const std::string dir = [] {
        if (!mkdtemp(path)) std::abort();
        std::atexit([] { nftw(path, removeScratchEntry, 8, FTW_DEPTH | FTW_PHYS); });
        return std::string(path);
    }();
    return dir;
}

inline std::string writeScratchFile(const std::string &name, std::string_view bytes)
{
    std::string path = scratchDir() + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
    return path;
}

[[noreturn]] inline void fail(const std::string &what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void check(bool ok, const std::string &what)
{
    if (!ok) fail(what);
}

} // namespace fuzzsupport
