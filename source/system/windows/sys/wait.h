// sys/wait.h for Windows: there is no fork, so the author tools that run a
// play-through in a child process report that they could not start one.
#pragma once

#include <cerrno>
#include <sys/types.h>

inline pid_t fork() { errno = ENOSYS; return -1; }
inline pid_t waitpid(pid_t, int *, int) { errno = ECHILD; return -1; }
#define WIFEXITED(status) (((status) & 0x7f) == 0)
#define WEXITSTATUS(status) (((status) >> 8) & 0xff)
#define WIFSIGNALED(status) (((status) & 0x7f) != 0 && ((status) & 0x7f) != 0x7f)
#define WTERMSIG(status) ((status) & 0x7f)
