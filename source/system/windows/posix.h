// The POSIX calls the engine makes, for Windows (mingw-w64). The Windows
// build includes this header before every engine source (see
// cmake/WindowsBuild.cmake), so the engine keeps one spelling; dlfcn.h and
// sys/wait.h beside it stand in for the headers Windows lacks. Paths stay
// UTF-8: the program's manifest makes UTF-8 the process's code page.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Flags with no meaning on Windows: a file cannot be a FIFO or a terminal
// there, handles are not inherited by default, and a folder does not open.
#define O_NONBLOCK 0
#define O_NOCTTY 0
#define O_CLOEXEC _O_NOINHERIT
#define O_DIRECTORY 0

// stat with the modification time where POSIX keeps it (whole seconds here).
// The function shares the record's name, as POSIX's stat does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
struct emaki_stat : _stat64 {
    struct timespec st_mtim;
};
int emaki_stat(const char *path, struct emaki_stat *info);
#pragma GCC diagnostic pop
int emaki_fstat(int fd, struct emaki_stat *info);
#define stat emaki_stat
#define fstat emaki_fstat

inline int mkdir(const char *path, int) { return _mkdir(path); }
inline int fsync(int fd) { return _commit(fd); }
// Reads at an offset without moving the file position, as POSIX's does.
ssize_t pread(int fd, void *buffer, size_t count, off_t offset);
// Only asks whether a process is there (signal 0): 0, or -1 with ESRCH.
int kill(pid_t pid, int signal);

void *memrchr(const void *bytes, int c, size_t count);
ssize_t getline(char **line, size_t *capacity, FILE *file);
inline void srandom(unsigned seed) { std::srand(seed); }
inline const char *strsignal(int) { return "a signal"; }
