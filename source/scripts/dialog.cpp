// scripts: dialog functions (dialog box, answers, dialog images).
//
// dialogBox only fills the engine state; the dialog box picks it up in the
// next game frame. Page and choice texts are copied (up to a zero byte), so
// the script's tables may change afterwards.
#include "scripts/dialog.h"

#include "dialogs/dialogbox.h"
#include "scripts/lua.h"
#include "scripts/stateguard.h"
#include "system/abstraction.h"
#include "variables/variables.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The argument error for element index of the list argument arg, which is on
// the top of the stack: "bad argument #1 to 'dialogBox' (pages[2]: string
// expected, got nil)".
int listElementError(lua_State *state, int arg, const char *listName, lua_Integer index)
{
    const char *typeName =
        luaL_getmetafield(state, -1, "__name") == LUA_TSTRING ? lua_tostring(state, -1) : luaL_typename(state, -1);
    return luaL_argerror(state, arg, lua_pushfstring(state, "%s[%I]: string expected, got %s", listName, index, typeName));
}

size_t textBytes(const std::vector<std::string> &list)
{
    size_t bytes = 0;
    for (const std::string &text : list) bytes += text.size();
    return bytes;
}

// The dialog's texts, as the script memory budget counts them.
void countDialogTexts() { scriptTextBytes = textBytes(messageGlobal) + textBytes(choices); }

// Replaces list with the raw elements 1..#t of the table at index arg, each a
// string or a number. The list is replaced (with empty texts) before the
// elements are checked: an element of the wrong type raises an argument error
// naming the list and the element, and leaves the texts not yet read empty.
// The copies count against the script memory budget: a text that would pass
// it empties the list and raises "not enough memory".
void readTextList(lua_State *state, int arg, const char *listName, std::vector<std::string> &list)
{
    luaL_checktype(state, arg, LUA_TTABLE);
    const int length = static_cast<int>(lua_rawlen(state, arg));
    const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
    std::vector<std::string>(count).swap(list);
    countDialogTexts();
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(state, arg, static_cast<lua_Integer>(i) + 1);
        size_t len = 0;
        const char *text = lua_tolstring(state, -1, &len);  // a number becomes its text
        if (text == nullptr) listElementError(state, arg, listName, static_cast<lua_Integer>(i) + 1);
        const size_t bytes = strnlen(text, len);
        // As Lua does before it refuses memory: collect first, garbage counts
        // against the budget until then. Not while the state closes, where a
        // collection can loop for ever.
        if (!scriptMemoryFits(bytes) && !scriptStateClosing(state)) lua_gc(state, LUA_GCCOLLECT, 0);
        if (!scriptMemoryFits(bytes)) {
            std::vector<std::string>().swap(list);
            countDialogTexts();
            char message[200];
            std::snprintf(message, sizeof message,
                          "not enough memory for %s[%zu]: scripts and the texts they give the engine may hold %zu MiB",
                          listName, i + 1, scriptMemoryLimit >> 20);
            raiseEngineError(state, message);
        }
        list[i].assign(text, bytes);
        scriptTextBytes += bytes;
        lua_pop(state, 1);
    }
}

} // namespace

// dialogBox(pages, choices [, choicePage [, typingSpeed]])
int luaL_dialogBox(lua_State *state)
{
    showDialog = true;
    readTextList(state, 1, "pages", messageGlobal);
    readTextList(state, 2, "choices", choices);
    const int argc = lua_gettop(state);
    if (argc >= 3) choicePage = static_cast<int>(static_cast<uint32_t>(luaL_checkinteger(state, 3)));
    if (argc >= 4 && !lua_istable(state, 4)) typingSpeed = static_cast<float>(luaL_checknumber(state, 4));
    return 0;
}

// isDialogExecuted(): the dialog box is open.
int luaL_isDialogExecuted(lua_State *state)
{
    lua_pushboolean(state, showDialog);
    return 1;
}

// getAnswerValue(): the 0-based index of the last selected choice.
int luaL_getAnswerValue(lua_State *state)
{
    lua_pushinteger(state, selectedChoice);
    return 1;
}

// setDialogBoxBackground(path): the panel image of the box, name plate and choices.
int luaL_setDialogBoxBackground(lua_State *state)
{
    size_t len = 0;
    const char *text = checkPath(state, 1, &len);
    setDialogBackground(std::string(text, len));
    return 0;
}

// setDialogEndIndicator(path): the image of the turning end indicator.
int luaL_setDialogBoxEndIndicatorTexture(lua_State *state)
{
    size_t len = 0;
    const char *text = checkPath(state, 1, &len);
    setDialogEndIndicator(std::string(text, len));
    return 0;
}
