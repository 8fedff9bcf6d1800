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
#include <utility>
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
void countDialogTexts(const DialogOpening &opening)
{
    scriptTextBytes = textBytes(opening.pages) + textBytes(opening.labels);
}

// One of the two text lists of a call: the table at index arg, its raw length
// and the bytes its texts will take.
struct TextList {
    int arg;
    const char *name;
    size_t count;
    size_t bytes;
};

// Element i (1-based) of the list as a string on the top of the stack: the raw
// element, or, for a number, its text as Lua writes it, made once while
// checking and kept in the table at index numberTexts.
const char *pushElementText(lua_State *state, const TextList &list, int numberTexts, size_t i, size_t *len)
{
    lua_rawgeti(state, list.arg, static_cast<lua_Integer>(i));
    if (lua_type(state, -1) == LUA_TSTRING) return lua_tolstring(state, -1, len);
    lua_pop(state, 1);
    lua_rawgeti(state, numberTexts, static_cast<lua_Integer>(i) * 2 + (list.arg == 1 ? 0 : 1));
    return lua_tolstring(state, -1, len);
}

// Checks every element of the list at index arg (a string or a number, raw
// access) and adds up the bytes the copies will take (up to a zero byte).
// Numbers get their text now, while an error may still be raised, and keep
// it in the table at numberTexts. Nothing of the engine's changes here.
TextList checkTextList(lua_State *state, int arg, const char *name, int numberTexts)
{
    // The table of number texts stands above the arguments: an argument not
    // passed is told by its index.
    if (arg >= numberTexts) luaL_argerror(state, arg, "table expected, got no value");
    luaL_checktype(state, arg, LUA_TTABLE);
    const int length = static_cast<int>(lua_rawlen(state, arg));
    TextList list{arg, name, length > 0 ? static_cast<size_t>(length) : 0, 0};
    for (size_t i = 1; i <= list.count; ++i) {
        lua_rawgeti(state, arg, static_cast<lua_Integer>(i));
        const int type = lua_type(state, -1);
        if (type == LUA_TNUMBER) {
            lua_tostring(state, -1);  // the pushed copy becomes its text; the table keeps its number
            lua_rawseti(state, numberTexts, static_cast<lua_Integer>(i) * 2 + (arg == 1 ? 0 : 1));
            lua_rawgeti(state, numberTexts, static_cast<lua_Integer>(i) * 2 + (arg == 1 ? 0 : 1));
        } else if (type != LUA_TSTRING) {
            listElementError(state, arg, name, static_cast<lua_Integer>(i));
        }
        size_t len = 0;
        const char *text = lua_tolstring(state, -1, &len);
        list.bytes += strnlen(text, len);
        lua_pop(state, 1);
    }
    return list;
}

// The new texts replace the ones held, so the budget is asked only for what
// they add. Past it, "not enough memory" names the element that crosses it.
// As Lua does before it refuses memory: collect first, garbage counts
// against the budget until then. Not while the state closes, where a
// collection can loop for ever.
void checkTextBudget(lua_State *state, const TextList (&lists)[2], int numberTexts)
{
    const size_t held = scriptTextBytes;
    const auto fits = [&](size_t total) { return total <= held || scriptMemoryFits(total - held); };
    if (fits(lists[0].bytes + lists[1].bytes)) return;
    if (!scriptStateClosing(state)) lua_gc(state, LUA_GCCOLLECT, 0);
    size_t total = 0;
    for (const TextList &list : lists)
        for (size_t i = 1; i <= list.count; ++i) {
            size_t len = 0;
            const char *text = pushElementText(state, list, numberTexts, i, &len);
            total += strnlen(text, len);
            lua_pop(state, 1);
            if (fits(total)) continue;
            char message[200];
            std::snprintf(message, sizeof message,
                          "not enough memory for %s[%zu]: scripts and the texts they give the engine may hold %zu MiB",
                          list.name, i, scriptMemoryLimit >> 20);
            raiseEngineError(state, message);
        }
}

// The copies of a checked list. Raises no Lua error: a failed allocation is a
// C++ exception, which unwinds these copies and becomes a Lua error only then.
std::vector<std::string> copyTextList(lua_State *state, const TextList &list, int numberTexts)
{
    std::vector<std::string> texts(list.count);
    for (size_t i = 1; i <= list.count; ++i) {
        size_t len = 0;
        const char *text = pushElementText(state, list, numberTexts, i, &len);
        texts[i - 1].assign(text, strnlen(text, len));
        lua_pop(state, 1);
    }
    return texts;
}

} // namespace

// dialogBox(pages, choices [, choicePage [, typingSpeed]])
//
// Every argument is checked, and the budget asked, before anything changes: a
// call that fails leaves the dialog as it was (open or closed, with its texts).
int luaL_dialogBox(lua_State *state)
{
    const int argc = lua_gettop(state);
    lua_newtable(state);
    const int numberTexts = lua_gettop(state);
    const TextList lists[2] = {checkTextList(state, 1, "pages", numberTexts),
                               checkTextList(state, 2, "choices", numberTexts)};
    const bool setsPage = argc >= 3;
    const int page = setsPage ? static_cast<int>(static_cast<uint32_t>(luaL_checkinteger(state, 3))) : 0;
    const bool setsSpeed = argc >= 4 && !lua_istable(state, 4);
    const float speed = setsSpeed ? static_cast<float>(luaL_checknumber(state, 4)) : 0.0f;
    checkTextBudget(state, lists, numberTexts);

    DialogOpening opening{copyTextList(state, lists[0], numberTexts), copyTextList(state, lists[1], numberTexts),
                          setsPage, page, setsSpeed, speed};
    countDialogTexts(opening);
    openDialog(std::move(opening));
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
