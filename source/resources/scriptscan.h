// resources.scriptscan: the string literals of a Lua script, read without Lua.
//
// Image prediction looks at the text of a script before it runs: every
// string literal (short strings with their escapes, long strings of any
// level) whose text ends in an image extension names a file the script may
// load. Comments are skipped. Names put together at run time ("bg" .. n ..
// ".png") are not literals and are not found; a malformed literal ends the
// scan, as Lua would refuse the file anyway.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every string literal of the source, decoded as Lua decodes it, in order.
std::vector<std::string> luaStringLiterals(std::string_view source);

// True when the text ends in the extension of an image kind raylib decodes
// (".png", ".jpg", ".qoi", ...), in any case.
bool namesImageFile(std::string_view text);

// The literals that name images, each once, in order of first appearance;
// no more than budget bytes of them (names and their records): the rest are
// left out.
std::vector<std::string> predictedImageNames(std::string_view source, size_t budget = SIZE_MAX);
