// dlfcn.h for Windows: the engine looks up GLFW's functions by name; GLFW is
// linked into the program there, and platform_windows.cpp names them.
#pragma once

#include "system/platform.h"

#define RTLD_DEFAULT nullptr

inline void *dlsym(void *, const char *name) { return windowSystemFunction(name); }
