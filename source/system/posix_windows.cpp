// The POSIX calls of system/windows/posix.h, on Windows' own.
#include <windows.h>

#include <cstdlib>

namespace {

// The 64-bit stat gives the modification time in whole seconds only. st_mtim is filled from it
// with zero nanoseconds for code that reads st_mtim.
void fillTimes(struct emaki_stat *info)
{
    info->st_mtim.tv_sec = static_cast<time_t>(info->st_mtime);
    info->st_mtim.tv_nsec = 0;
}

} // namespace

int emaki_stat(const char *path, struct emaki_stat *info)
{
    if (_stat64(path, info) != 0) return -1;
    fillTimes(info);
    return 0;
}

int emaki_fstat(int fd, struct emaki_stat *info)
{
    if (_fstat64(fd, info) != 0) return -1;
    fillTimes(info);
    return 0;
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    // The C runtime descriptor is turned into the Windows handle that ReadFile needs.
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OVERLAPPED at = {};
    // The 64-bit offset is split into the OVERLAPPED structure's low and high 32-bit halves.
    at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD read = 0;
    // The request is capped at 0x7fffffff bytes so it fits in a DWORD and the result in ssize_t. A
    // larger count gives a short read.
    const DWORD want = count > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(count);
    if (!ReadFile(file, buffer, want, &read, &at)) {
        // Reading at or past the end reports ERROR_HANDLE_EOF, which maps to POSIX's 0 for end of
        // file.
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(read);
}

int kill(pid_t pid, int signal)
{
    // Only signal 0, the check for whether a process exists, is supported.
    if (signal != 0) {
        errno = EINVAL;
        return -1;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // Denied access means the process exists but is not ours, which POSIX reports as EPERM.
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EPERM : ESRCH;
        return -1;
    }
    DWORD code = 0;
    // A process that has exited can still be opened while handles to it remain, so the exit code
    // decides whether it runs.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    if (running) return 0;
    errno = ESRCH;
    return -1;
}

void *memrchr(const void *bytes, int c, size_t count)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    // The scan runs from the last byte backwards. A count of 0 gives nullptr.
    while (count > 0) {
        --count;
        if (p[count] == static_cast<unsigned char>(c)) return const_cast<unsigned char *>(p + count);
    }
    return nullptr;
}

ssize_t getline(char **line, size_t *capacity, FILE *file)
{
    if (line == nullptr || capacity == nullptr || file == nullptr) {
        errno = EINVAL;
        return -1;
    }
    size_t length = 0;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            // End of file with nothing read gives -1. A last line without a newline is still
            // returned.
            if (length == 0) return -1;
            break;
        }
        // The +2 leaves room for this byte and the closing NUL. A null or small buffer grows to
        // 128 bytes, and a larger one doubles.
        if (length + 2 > *capacity || *line == nullptr) {
            const size_t grown = *capacity < 64 ? 128 : *capacity * 2;
            char *bigger = static_cast<char *>(std::realloc(*line, grown));
            if (bigger == nullptr) {
                errno = ENOMEM;
                return -1;
            }
            *line = bigger;
            *capacity = grown;
        }
        (*line)[length++] = static_cast<char>(c);
        // The newline stays in the line, as POSIX getline keeps it.
        if (c == '\n') break;
    }
    (*line)[length] = '\0';
    return static_cast<ssize_t>(length);
}

// rename that replaces an existing file, as POSIX's does (the C library's
// refuses): the program links it in place of rename (-Wl,--wrap=rename), so
// a file written beside its old copy replaces it.
extern "C" int __wrap_rename(const char *from, const char *to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    // Errors other than a missing file, a missing path or denied access all become EIO.
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    default: errno = EIO; break;
    }
    return -1;
}
