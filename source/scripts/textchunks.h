// scripts.textchunks: scripts are Lua source text, never precompiled chunks.
//
// Lua 5.3 trusts precompiled (binary) chunks: a damaged one crashes the
// interpreter. The engine loads script files as text only, and a new state's
// own loaders (load, loadfile, dofile and require's Lua searcher) take text
// only as well.
#pragma once

#include <string>

struct lua_State;

// The mode every script chunk is loaded with: text only.
inline constexpr const char *SCRIPT_CHUNK_MODE = "t";

// Replaces load, loadfile, dofile and require's searcher for Lua files in a
// new state with versions that load text only. The standard libraries must be
// open.
void textOnlyChunks(lua_State *L);

// The largest script file the engine reads, whole or as a chunk: far more
// than any real script, and parsing it stays within the time of one call.
inline constexpr unsigned long long MAX_SCRIPT_FILE_BYTES = 128ull << 20;

// Why the script file at path is not read ("the script is larger than 128
// MiB, ..."), or empty text when it may be.
std::string scriptFileSizeProblem(const char *path);

// The log text for a script file that failed to load with message: a binary
// chunk gets a line of its own naming the path, other messages pass as they are.
std::string scriptLoadMessage(const std::string &path, const std::string &message);
