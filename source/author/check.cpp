// author.check: emaki --check.
//
// Sections: reading Lua's compiled form, what a script tells, the settings,
// the whole game, the report.
#include "author/check.h"

#include "player/lasting.h"
#include "player/saves.h"
#include "resources/filecheck.h"
#include "scripts/lua.h"
#include "scripts/textchunks.h"
#include "system/config.h"
#include "system/keynames.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

//----------------------------------------------------------------------------
// Lua 5.3's compiled form
//----------------------------------------------------------------------------
//
// lua_dump writes a function as the Lua 5.3 loader reads it: a header, then
// each function with its code, constants, upvalues, nested functions and
// debug information (line of each instruction, upvalue names). A global is
// an access to the upvalue _ENV with a constant key: GETTABUP reads one,
// SETTABUP assigns one.

namespace {

// The opcodes of Lua 5.3 this reader looks at (lopcodes.h is not installed).
enum : unsigned {
    // These are Lua 5.3's opcode numbers. literalCall and collectFacts test the ranges
    // OP_ADD..OP_SHR, OP_ADD..OP_CONCAT and OP_EQ..OP_LE, so they rely on this numeric order, and
    // only the ends of those ranges need names here.
    OP_MOVE = 0, OP_LOADK = 1, OP_LOADKX = 2, OP_LOADBOOL = 3, OP_LOADNIL = 4, OP_GETUPVAL = 5, OP_GETTABUP = 6,
    OP_GETTABLE = 7, OP_SETTABUP = 8, OP_SETUPVAL = 9, OP_SETTABLE = 10, OP_NEWTABLE = 11, OP_SELF = 12, OP_ADD = 13,
    OP_SHR = 24, OP_UNM = 25, OP_CONCAT = 29, OP_EQ = 31, OP_LE = 33, OP_CALL = 36, OP_SETLIST = 43, OP_CLOSURE = 44,
    OP_EXTRAARG = 46,
};
// An RK operand (B or C) with this bit set names a constant, whose index is in the low bits.
// Without the bit it names a register. So operand 259 is constant 3, and operand 3 is register 3.
constexpr unsigned RK_CONSTANT = 1u << 8;

// Every field is decoded from each instruction. Which fields mean anything depends on op.
struct Instruction {
    unsigned op, a, b, c, bx, ax;
};

Instruction decode(uint32_t i)
{
    // op is the low 6 bits, A the next 8, C the 9 bits from bit 14, and B the 9 bits from bit 23.
    // Bx covers C and B together, and Ax everything above op. For i = (1<<23)|(2<<14)|(5<<6)|6
    // this gives op 6, a 5, c 2, b 1 and bx 514.
    return {i & 0x3Fu, (i >> 6) & 0xFFu, (i >> 23) & 0x1FFu, (i >> 14) & 0x1FFu, i >> 14, i >> 6};
}

// isString and text serve the string scans of collectFacts. value serves literalCall's tracking of
// call arguments.
struct Constant {
    bool isString = false;
    std::string text;
    LiteralValue value; // what loading it into a register gives
};

// One function as read from the dump. lines[pc] is the source line of code[pc]. upvalueNames is
// what isEnv needs. Both are filled only because analyseScript dumps without stripping.
struct Function {
    std::vector<uint32_t> code;
    std::vector<Constant> constants;
    std::vector<int> lines;
    std::vector<std::string> upvalueNames;
    std::vector<Function> nested;
};

// Reads the dump front to back. Every read goes through need, which sets ok false at the first
// short read, and ok then stays false. Later reads return zeros or empty text, so callers test ok
// once at the end. data is a reference: the reader must not outlive the string it reads.
struct DumpReader {
    const std::string &data;
    size_t at = 0;
    // Defaults only. header() replaces them before function() reads anything.
    size_t intSize = 4, sizeSize = 8, instructionSize = 4, integerSize = 8, numberSize = 8;
    bool ok = true;

    bool need(size_t n)
    {
        // Written as size minus position rather than at + n, so a huge n taken from the dump
        // cannot overflow. at never passes data.size(), because it only moves after a successful
        // need.
        if (!ok || data.size() - at < n) ok = false;
        return ok;
    }
    uint64_t unsignedOf(size_t n)
    {
        if (!need(n)) return 0;
        uint64_t v = 0; // the dump is in the machine's own byte order: little-endian here
        // Byte k goes to bits 8k and up. The bytes 01 02 give 0x0201, that is 513.
        for (size_t k = 0; k < n; k++) v |= uint64_t(static_cast<unsigned char>(data[at + k])) << (8 * k);
        at += n;
        return v;
    }
    unsigned byte() { return static_cast<unsigned>(unsignedOf(1)); }
    // Sign-extends from 32 bits. header() accepts only intSize 4.
    int integer() { return static_cast<int>(static_cast<int32_t>(unsignedOf(intSize))); }
    // A count is never negative nor more than the bytes left.
    size_t count()
    {
        int n = integer();
        // Every counted item takes at least one byte of the dump. A count above the bytes left
        // cannot be real, and rejecting it keeps a corrupt count from driving a loop of billions
        // of pushes.
        if (n < 0 || static_cast<size_t>(n) > data.size() - at) ok = false;
        return ok ? static_cast<size_t>(n) : 0;
    }
    std::string string()
    {
        // The stored size is the length plus one. A size byte of 0xFF is followed by the full
        // length in sizeSize bytes. 0 means no string. Size 4 gives three bytes of text, with no
        // terminator in the dump.
        uint64_t size = byte();
        if (size == 0xFF) size = unsignedOf(sizeSize);
        // An absent string and a failed read both give empty text. For source names and local
        // names, which are only passed over, the difference does not matter.
        if (size == 0 || !need(size - 1)) return {};
        std::string s = data.substr(at, size - 1);
        at += size - 1;
        return s;
    }
    void skip(size_t n)
    {
        if (need(n)) at += n;
    }

    bool header()
    {
        // signature 4, version, format, LUAC_DATA 6, five sizes, a test integer and number
        if (!need(17) || data.compare(0, 4, "\x1bLua") != 0 || static_cast<unsigned char>(data[4]) != 0x53) return false;
        // Jumps past the signature, version, format byte and the six LUAC_DATA bytes to the five
        // size bytes; need(17) above covers them.
        at = 12;
        intSize = byte(), sizeSize = byte(), instructionSize = byte(), integerSize = byte(), numberSize = byte();
        // integer() and decode() handle only 4-byte ints and instructions. The other sizes must
        // fit unsignedOf's 64-bit reads.
        if (intSize != 4 || instructionSize != 4 || sizeSize > 8 || integerSize > 8 || numberSize > 8) return false;
        // The test integer and number are passed over, not compared. The little-endian reading is
        // taken as given.
        skip(integerSize + numberSize);
        byte(); // upvalues of the main function
        return ok;
    }

    // Reads one function in the dump's field order, recursing into nested functions. A depth above
    // 200 sets ok false, so a corrupt or deeply nested dump cannot exhaust the stack.
    Function function(int depth)
    {
        Function f;
        if (depth > 200) {
            ok = false;
            return f;
        }
        string();          // source
        integer();         // first line
        integer();         // last line
        skip(3);           // parameters, vararg, stack size
        size_t n = count();
        // Four bytes each, matching the instruction size that header() required.
        for (size_t k = 0; k < n && ok; k++) f.code.push_back(static_cast<uint32_t>(unsignedOf(4)));
        n = count();
        for (size_t k = 0; k < n && ok; k++) {
            Constant c;
            // A tag byte picks the constant's kind. Any tag not listed sets ok false, and reading
            // stops rather than misreading what follows.
            switch (byte()) {
            case 0: c.value.kind = LiteralValue::Kind::Nil; break;
            // The boolean's value byte is passed over: checkCall only needs to know that an
            // argument is a boolean, not which one.
            case 1: c.value.kind = LiteralValue::Kind::Boolean; skip(1); break;
            case 3: {
                const uint64_t bits = unsignedOf(numberSize);
                double number = 0;
                // Only a number of exactly double size is reinterpreted. Any other numberSize
                // still consumes its bytes but leaves 0.
                if (numberSize == sizeof number) std::memcpy(&number, &bits, sizeof number);
                c.value.kind = LiteralValue::Kind::Number;
                c.value.number = number;
                break;
            }
            case 19:
                c.value.kind = LiteralValue::Kind::Number;
                c.value.integer = true;
                // Read unsigned, then taken as signed 64-bit. Values beyond 2^53 lose precision in
                // the double.
                c.value.number = static_cast<double>(static_cast<int64_t>(unsignedOf(integerSize)));
                break;
            case 4: case 20:
                c.isString = true;
                c.text = string();
                c.value.kind = LiteralValue::Kind::String;
                c.value.text = c.text;
                break;
            default: ok = false;
            }
            f.constants.push_back(std::move(c));
        }
        n = count();
        // Each upvalue description is two bytes; only the names, read further down, are kept.
        skip(2 * n); // upvalues: in stack, index
        n = count();
        for (size_t k = 0; k < n && ok; k++) f.nested.push_back(function(depth + 1));
        n = count();
        // One line per instruction. lineAt in collectFacts still guards against a shorter list.
        for (size_t k = 0; k < n && ok; k++) f.lines.push_back(integer());
        n = count();
        for (size_t k = 0; k < n && ok; k++) {
            string();
            // A local variable's name is followed by its start and end pc, two ints that no check
            // uses.
            skip(2 * intSize);
        }
        n = count();
        // isEnv uses these names to tell _ENV, and therefore globals, apart from other upvalues.
        for (size_t k = 0; k < n && ok; k++) f.upvalueNames.push_back(string());
        return f;
    }
};

int dumpWriter(lua_State *, const void *p, size_t size, void *out)
{
    // lua_dump's writer callback: each chunk is appended to the std::string passed as out.
    // Returning 0 lets the dump go on.
    static_cast<std::string *>(out)->append(static_cast<const char *>(p), size);
    return 0;
}

// The text of constant k when it is a string, else nullptr.
const std::string *stringConstant(const Function &f, unsigned k)
{
    return k < f.constants.size() && f.constants[k].isString ? &f.constants[k].text : nullptr;
}

const std::string *rkString(const Function &f, unsigned operand)
{
    // A register operand gives nullptr, and so does a constant that is not a string.
    return (operand & RK_CONSTANT) ? stringConstant(f, operand & ~RK_CONSTANT) : nullptr;
}

bool isEnv(const Function &f, unsigned upvalue)
{
    // Without debug names no upvalue counts as _ENV, and no global would be found.
    return upvalue < f.upvalueNames.size() && f.upvalueNames[upvalue] == "_ENV";
}

LiteralValue literal(LiteralValue::Kind kind)
{
    LiteralValue value;
    value.kind = kind;
    return value;
}

// The literal a constant operand names (Unknown for a register).
LiteralValue constantValue(const Function &f, unsigned k)
{
    return k < f.constants.size() ? f.constants[k].value : LiteralValue{};
}

// The call of the global function loaded into register base at pc: the
// arguments as literals where the code between the two is straight-line
// (no jumps: a literal chosen by a condition is not known). Nothing for a
// call with a variable argument count.
bool literalCall(const Function &f, size_t pc, unsigned base, CallFacts &call)
{
    // Registers known to hold a literal. A register absent from the map holds an unknown value.
    std::map<unsigned, LiteralValue> registers;
    // Forgets every register from first upward. A call's results and SETLIST's consumed items
    // overwrite them.
    auto unknownFrom = [&](unsigned first) {
        for (auto it = registers.lower_bound(first); it != registers.end();) it = registers.erase(it);
    };
    // Follows at most 4096 instructions after the function is loaded while looking for its CALL.
    for (size_t at = pc + 1; at < f.code.size() && at < pc + 4096; at++) {
        const Instruction in = decode(f.code[at]);
        // The call of the function loaded into base. B is the argument count plus one, so B = 3
        // means the two arguments sit in base+1 and base+2. B = 0 takes its count from a preceding
        // call or vararg, which is unknown here.
        if (in.op == OP_CALL && in.a == base) {
            if (in.b == 0) return false;
            for (unsigned k = 1; k < in.b; k++) {
                auto found = registers.find(base + k);
                call.args.push_back(found == registers.end() ? LiteralValue{} : found->second);
            }
            return true;
        }
        // An instruction whose target is at or below base may overwrite the loaded function, so
        // the call can no longer be tied to it. The four store instructions use A as a source or a
        // table, not as a target, and are let through.
        if (in.a <= base && in.op != OP_SETTABUP && in.op != OP_SETUPVAL && in.op != OP_SETTABLE && in.op != OP_SETLIST)
            return false;
        switch (in.op) {
        case OP_LOADK: registers[in.a] = constantValue(f, in.bx); break;
        case OP_LOADKX:
            if (at + 1 >= f.code.size()) return false;
            registers[in.a] = constantValue(f, decode(f.code[at + 1]).ax);
            at++;
            break;
        case OP_LOADBOOL:
            if (in.c != 0) return false; // skips the next instruction: a comparison's result
            registers[in.a] = literal(LiteralValue::Kind::Boolean);
            break;
        case OP_LOADNIL:
            // LOADNIL fills A through A+B: A 3 with B 1 marks registers 3 and 4 as nil.
            for (unsigned r = in.a; r <= in.a + in.b; r++) registers[r] = literal(LiteralValue::Kind::Nil);
            break;
        case OP_NEWTABLE: registers[in.a] = literal(LiteralValue::Kind::Table); break;
        // Builds up a table literal. A constant string key is recorded, which is how checkCall
        // finds the a of a colour table. Any other key counts as a list item.
        case OP_SETTABLE: {
            auto table = registers.find(in.a);
            const std::string *key = rkString(f, in.b);
            if (table != registers.end() && table->second.kind == LiteralValue::Kind::Table) {
                if (key) table->second.keys.push_back(*key);
                else table->second.listItems = true;
            }
            break;
        }
        // SETLIST stores the registers above A into the table as list items. Those registers are
        // free afterwards, so their values are forgotten.
        case OP_SETLIST: {
            auto table = registers.find(in.a);
            if (table != registers.end()) table->second.listItems = true;
            unknownFrom(in.a + 1);
            break;
        }
        // An inner call's results overwrite A and everything above it.
        case OP_CALL: unknownFrom(in.a); break;
        // Stores into tables and upvalues change no register.
        case OP_SETTABUP: case OP_SETUPVAL: break;
        // These put values that are not literals into A, so A becomes unknown.
        case OP_MOVE: case OP_GETUPVAL: case OP_GETTABUP: case OP_GETTABLE: case OP_CLOSURE: case OP_CONCAT:
            registers.erase(in.a);
            break;
        case OP_SELF: registers.erase(in.a); registers.erase(in.a + 1); break;
        default:
            // OP_CONCAT ends this range but is handled above. Everything else in the range writes
            // a computed value to A.
            if (in.op >= OP_ADD && in.op <= OP_CONCAT) {
                registers.erase(in.a); // arithmetic, unary minus, not, length
                break;
            }
            return false; // a jump, a test, a loop, a return, varargs
        }
    }
    // No matching call within reach: the call is not recorded with literal arguments.
    return false;
}

// Walks every instruction of f, then each nested function. It records global reads and
// assignments, calls with literal arguments, loadScript, loadAnimationUI and include targets, and
// every string constant. seenStrings is shared across the whole tree, so each distinct string is
// listed once per script, with the line where it was first seen.
void collectFacts(const Function &f, ScriptFacts &facts, std::set<std::string> &seenStrings)
{
    auto lineAt = [&](size_t pc) { return pc < f.lines.size() ? f.lines[pc] : 0; };
    auto noteString = [&](const std::string *s, size_t pc) {
        if (s && seenStrings.insert(*s).second) facts.strings.emplace_back(*s, lineAt(pc));
    };
    for (size_t pc = 0; pc < f.code.size(); pc++) {
        const Instruction in = decode(f.code[pc]);
        switch (in.op) {
        case OP_LOADK: noteString(stringConstant(f, in.bx), pc); break;
        case OP_LOADKX:
            // LOADKX takes its constant index from the Ax of the EXTRAARG that follows it.
            if (pc + 1 < f.code.size() && decode(f.code[pc + 1]).op == OP_EXTRAARG)
                noteString(stringConstant(f, decode(f.code[pc + 1]).ax), pc);
            break;
        case OP_GETTABUP: {
            const std::string *name = rkString(f, in.c);
            // A read through another upvalue, or with a register key, is a table access and not a
            // global. Its constant key, if any, is still noted as a string.
            if (!name || !isEnv(f, in.b)) {
                noteString(rkString(f, in.c), pc);
                break;
            }
            // Every read is recorded, not only the first. checkScript reports each name once.
            facts.reads.emplace_back(*name, lineAt(pc));
            CallFacts call{*name, lineAt(pc), {}};
            if (literalCall(f, pc, in.a, call)) facts.calls.push_back(std::move(call));
            // name("literal"): the literal is loaded into the next register.
            if (pc + 1 < f.code.size()) {
                const Instruction next = decode(f.code[pc + 1]);
                const std::string *arg = next.op == OP_LOADK && next.a == in.a + 1 ? stringConstant(f, next.bx) : nullptr;
                if (arg && *name == "loadScript") facts.scriptLoads.emplace_back(*arg, lineAt(pc + 1));
                if (arg && *name == "loadAnimationUI" && pc + 2 < f.code.size()) {
                    const Instruction third = decode(f.code[pc + 2]);
                    const std::string *base =
                        third.op == OP_LOADK && third.a == in.a + 2 ? stringConstant(f, third.bx) : nullptr;
                    // The animation is checked by its first frame: folder "ui" and base "spin"
                    // give ui/spin-001.png.
                    if (base) facts.animations.emplace_back(*arg + "/" + *base + "-001.png", lineAt(pc + 1));
                }
                if (arg && (*name == "dofile" || *name == "loadfile")) facts.includes.push_back(*arg);
                if (arg && *name == "require") {
                    // A module name uses dots as separators: "lib.util" becomes lib/util.lua.
                    // factsOf later reads it relative to the game folder.
                    std::string file = *arg;
                    std::replace(file.begin(), file.end(), '.', '/');
                    facts.includes.push_back(file + ".lua");
                }
            }
            break;
        }
        case OP_SETTABUP:
            // A global assignment records the name. A constant string used as the stored value is
            // noted either way.
            if (isEnv(f, in.a) && rkString(f, in.b)) facts.assigned.push_back(*rkString(f, in.b));
            else noteString(rkString(f, in.b), pc);
            noteString(rkString(f, in.c), pc);
            break;
        case OP_GETTABLE:
        case OP_SELF: noteString(rkString(f, in.c), pc); break;
        case OP_SETTABLE:
            noteString(rkString(f, in.b), pc);
            noteString(rkString(f, in.c), pc);
            break;
        default:
            // Instructions from OP_ADD to OP_SHR and from OP_EQ to OP_LE take RK operands in B and
            // C, so constant strings used there are noted as well.
            if ((in.op >= OP_ADD && in.op <= OP_SHR) || (in.op >= OP_EQ && in.op <= OP_LE)) {
                noteString(rkString(f, in.b), pc);
                noteString(rkString(f, in.c), pc);
            }
        }
    }
    // Recursion shares facts and seenStrings, so nested functions add to the same lists.
    for (const Function &inner : f.nested) collectFacts(inner, facts, seenStrings);
}

} // namespace

//----------------------------------------------------------------------------
// What a script tells
//----------------------------------------------------------------------------

namespace {

// A script's text as the engine's loader compiles it: Lua's file loader
// passes over a UTF-8 byte-order mark and a first line beginning with '#'
// (a "#!" line), keeping the line feed so that line numbers stay right.
std::string_view compiledText(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (!text.empty() && text[0] == '#') {
        const size_t end = text.find('\n');
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    return text;
}

} // namespace

ScriptFacts analyseScript(const std::string &fileText)
{
    const std::string_view text = compiledText(fileText);
    ScriptFacts facts;
    // A fresh state per script, used only to compile: nothing in the script runs.
    lua_State *state = luaL_newstate();
    if (!state) {
        facts.compiles = false;
        facts.error = "not enough memory to compile";
        return facts;
    }
    // "=?" as chunk name: the compiler's messages then read "?:LINE: message".
    if (luaL_loadbufferx(state, text.data(), text.size(), "=?", "t") != LUA_OK) {
        facts.compiles = false;
        const char *message = lua_tostring(state, -1);
        std::string error = message ? message : "";
        int line = 0;
        // "?:12: unexpected symbol" gives errorLine 12 and the error "unexpected symbol". A
        // message in any other form is kept whole, and errorLine is left untouched.
        size_t at = error.rfind("?:", 0) == 0 ? 2 : std::string::npos;
        if (at != std::string::npos) {
            size_t end = at;
            while (end < error.size() && std::isdigit(static_cast<unsigned char>(error[end]))) line = line * 10 + (error[end++] - '0');
            if (end > at && error.compare(end, 2, ": ") == 0) {
                facts.errorLine = line;
                error = error.substr(end + 2);
            }
        }
        facts.error = error;
        lua_close(state);
        return facts;
    }
    std::string dump;
    // Strip 0 keeps the line information and upvalue names that collectFacts needs.
    lua_dump(state, dumpWriter, &dump, 0);
    lua_close(state);

    DumpReader reader{dump};
    // A dump the reader does not accept gives facts with no findings: no reads, calls or strings
    // are reported for the script.
    if (!reader.header()) return facts;
    const Function main = reader.function(0);
    // A failure part-way through drops everything read so far. Partial facts are never used.
    if (!reader.ok) return facts;
    std::set<std::string> seenStrings;
    collectFacts(main, facts, seenStrings);
    return facts;
}

namespace {

//----------------------------------------------------------------------------
// Files
//----------------------------------------------------------------------------

enum class Kind { None, Script, Image, Font, Sound, Video };

// By extension, the way raylib and libVLC choose their readers.
Kind kindOf(const std::string &path)
{
    static const std::map<std::string, Kind> kinds = {
        {"lua", Kind::Script},
        {"png", Kind::Image}, {"bmp", Kind::Image}, {"tga", Kind::Image}, {"jpg", Kind::Image},
        {"jpeg", Kind::Image}, {"gif", Kind::Image}, {"qoi", Kind::Image}, {"psd", Kind::Image},
        {"dds", Kind::Image}, {"hdr", Kind::Image}, {"pic", Kind::Image}, {"pnm", Kind::Image},
        {"ppm", Kind::Image}, {"pgm", Kind::Image}, {"ktx", Kind::Image}, {"ktx2", Kind::Image},
        {"ttf", Kind::Font}, {"otf", Kind::Font}, {"fnt", Kind::Font},
        {"wav", Kind::Sound}, {"ogg", Kind::Sound}, {"mp3", Kind::Sound}, {"qoa", Kind::Sound},
        {"flac", Kind::Sound}, {"xm", Kind::Sound}, {"mod", Kind::Sound},
        {"mp4", Kind::Video}, {"m4v", Kind::Video}, {"webm", Kind::Video}, {"mkv", Kind::Video},
        {"avi", Kind::Video}, {"mov", Kind::Video}, {"ogv", Kind::Video}, {"mpg", Kind::Video},
        {"mpeg", Kind::Video},
    };
    // A dot before the last slash belongs to a folder name: "v1.2/readme" has no extension.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Kind::None;
    std::string extension = path.substr(dot + 1);
    // Extensions are compared lower-cased, so "BG.PNG" is an image.
    for (char &ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto found = kinds.find(extension);
    return found == kinds.end() ? Kind::None : found->second;
}

// Tracker modules by extension: the browser's raylib reads none of them.
bool isTrackerModule(const std::string &path)
{
    static const std::set<std::string> trackers = {"xm", "mod", "it", "s3m", "mptm", "mtm", "669", "umx"};
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = path.substr(dot + 1);
    for (char &ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return trackers.count(extension) > 0;
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Script: return "script";
    case Kind::Image: return "image";
    case Kind::Font: return "font";
    case Kind::Sound: return "sound";
    case Kind::Video: return "video";
    case Kind::None: break;
    }
    // None, and any value not named above, reads as "file".
    return "file";
}

// A literal that is a whole path to a file (not a pattern, not the tail of a
// path built by concatenation, not a message that happens to end in ".lua").
bool looksLikeFilePath(const std::string &s)
{
    // The extension must be one kindOf knows, which by itself rules out most prose.
    if (s.empty() || s.size() > 4096 || kindOf(s) == Kind::None) return false;
    for (unsigned char ch : s) {
        // Control characters, % (Lua patterns, format strings), spaces and glob characters mark
        // text that is not a plain path.
        if (ch < 0x20 || ch == '%' || ch == ' ' || ch == '*' || ch == '?') return false;
    }
    if (s.find("://") != std::string::npos) return false;
    const size_t slash = s.rfind('/');
    const std::string base = slash == std::string::npos ? s : s.substr(slash + 1);
    // A name starting with a dot is refused. This covers ".png" appended to a name built at run
    // time, and "sprites/.png".
    return !base.empty() && base[0] != '.';
}

std::string joinPath(const std::string &root, const std::string &path)
{
    // An absolute path is kept as it is. A root of "" or "." adds nothing. Otherwise exactly one
    // slash joins the two: ("game", "a.lua") and ("game/", "a.lua") both give game/a.lua.
    if (!path.empty() && path[0] == '/') return path;
    if (root.empty() || root == ".") return path;
    return root.back() == '/' ? root + path : root + "/" + path;
}

// The file that path names when letters are compared without case, or empty
// text: "Bg/Red.PNG" for "bg/red.png". Names on disk are case-sensitive, and
// a game made on a system that ignores case often differs only in that.
std::string sameButForCase(const std::string &root, const std::string &path)
{
    auto lower = [](std::string text) {
        for (char &ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    };
    // found is built part by part, relative to root, or from / for an absolute path.
    fs::path found = path.empty() || path[0] != '/' ? fs::path() : fs::path("/");
    std::error_code ec;
    for (const fs::path &part : fs::path(path).relative_path()) {
        const std::string name = part.string();
        const fs::path here = joinPath(root, found.string());
        // A part that exists as written is kept; "." and ".." are taken as written.
        if (name == "." || name == ".." || fs::exists(here / name, ec)) {
            found /= name;
            continue;
        }
        std::string match;
        // Takes the first entry whose name matches ignoring case. When several do, the winner
        // depends on the order the directory is listed in.
        for (fs::directory_iterator it(here.empty() ? fs::path(".") : here, ec), end; !ec && it != end; it.increment(ec)) {
            if (lower(it->path().filename().string()) == lower(name)) {
                match = it->path().filename().string();
                break;
            }
        }
        // No entry matches this part, so the path has no twin that differs only in case.
        if (match.empty()) return {};
        found /= match;
    }
    // Only a regular file counts: a folder with a matching name gives empty text.
    return fs::is_regular_file(joinPath(root, found.string()), ec) ? found.string() : std::string();
}

// "does not exist", "is a folder, not a file" or empty for a file that exists.
std::string fileProblem(const std::string &root, const std::string &path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(joinPath(root, path), ec);
    // An error reading the status counts as absence, and the case-insensitive search is then
    // tried.
    if (ec || !fs::exists(status)) {
        const std::string other = sameButForCase(root, path);
        if (!other.empty()) return "does not exist (" + other + " does: names are case-sensitive)";
        return "does not exist";
    }
    if (fs::is_directory(status)) return "is a folder, not a file";
    return {};
}

bool readWholeFile(const std::string &path, std::string &out)
{
    try {
        // Binary mode keeps the bytes as they are on disk, line endings and any byte-order mark
        // included.
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream text;
        text << in.rdbuf();
        out = text.str();
        return !in.bad();
    } catch (const std::exception &) {
        return false; // out of memory: not read
    }
}

// The verdict of the engine's own check for a media file, or empty text.
std::string mediaProblem(Kind kind, const std::string &fullPath)
{
    std::error_code ec;
    // An empty media file is reported on its own. Videos and other kinds not in the switch below
    // get only this check.
    if (kind != Kind::None && kind != Kind::Script && fs::is_regular_file(fullPath, ec) && fs::file_size(fullPath, ec) == 0)
        return std::string("this ") + kindName(kind) + " file is empty";
    FileCheck check;
    switch (kind) {
    case Kind::Image: check = checkImageFile(fullPath); break;
    case Kind::Font: check = checkFontFile(fullPath); break;
    case Kind::Sound: check = checkSoundFile(fullPath); break;
    default: return {};
    }
    if (check.verdict == FileVerdict::Refused)
        return std::string("the engine refuses this ") + kindName(kind) + " file: " + check.reason;
    if (check.verdict == FileVerdict::Unreadable)
        return std::string("this ") + kindName(kind) + " file cannot be read: " + check.reason;
    // The file check's frame counts: fewer frames held than the file names means the data ends
    // early.
    if (check.framesHeld < check.framesNamed)
        return "this sound file is cut short: it holds " + std::to_string(check.framesHeld) + " of the " +
               std::to_string(check.framesNamed) + " frames it names";
    return {};
}

// Closest name within two edits, for "did you mean".
std::string closestName(const std::string &name, const std::vector<std::string> &candidates)
{
    std::string best;
    // Starts at 3, so only candidates within two edits qualify. Each later candidate must be
    // strictly closer, so on a tie the one listed first wins.
    size_t bestDistance = 3;
    for (const std::string &candidate : candidates) {
        const size_t n = name.size(), m = candidate.size();
        // The difference in length is a lower bound on the distance, so such a candidate is
        // skipped without building the table.
        if ((n > m ? n - m : m - n) >= bestDistance) continue;
        // One row of the edit-distance table: row[j] is the distance between the first i
        // characters of name and the first j of candidate. diagonal carries the previous row's
        // row[j-1]. "DEFAULT_FULSCREEN" against "DEFAULT_FULLSCREEN" ends at 1.
        std::vector<size_t> row(m + 1);
        for (size_t j = 0; j <= m; j++) row[j] = j;
        for (size_t i = 1; i <= n; i++) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= m; j++) {
                const size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (name[i - 1] == candidate[j - 1] ? 0 : 1)});
                diagonal = above;
            }
        }
        if (row[m] < bestDistance) {
            bestDistance = row[m];
            best = candidate;
        }
    }
    return best;
}

//----------------------------------------------------------------------------
// The settings
//----------------------------------------------------------------------------

const char *const SETTINGS_FILE = "conf/settings.conf";

// A line the engine passes over although it looks like a setting: a key it
// does not know (a typo), a key in the wrong case or with a space before its
// colon, or a key behind a byte-order mark. meant is the key's prefix when
// one is plainly meant.
struct UnreadKeyLine {
    int line = 1;
    std::string message;
    std::string meant;
    bool used = false; // reported as the reason a key is missing
};

// The lines of a settings file, as the engine reads them.
std::vector<std::string> settingsLines(const std::string &text)
{
    // Splits on '\n' only and keeps the last piece even when it is empty: "A\nB\n" gives "A", "B"
    // and "". Each piece goes through stripSettingText, so the tests below see lines as the engine
    // does.
    std::vector<std::string> lines;
    size_t begin = 0;
    // The <= makes an empty text still give one empty line.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.push_back(stripSettingText(text.substr(begin, end - begin)));
        begin = end + 1;
    }
    return lines;
}

// Sorts each settings line three ways. A known key is kept; its repeats are pushed straight into
// problems. A line that looks like a key the engine will not read is returned. Any other text is
// ignored.
std::vector<UnreadKeyLine> unreadKeyLines(const std::string &text, std::vector<CheckProblem> &problems)
{
    std::vector<std::string> prefixes, words;
    for (const SettingKey &key : settingKeys()) {
        prefixes.push_back(key.prefix);
        // A word is a prefix without its last character, the colon: "DEFAULT_FULLSCREEN:" gives
        // DEFAULT_FULLSCREEN.
        words.push_back(std::string(key.prefix, std::strlen(key.prefix) - 1));
    }
    auto upper = [](std::string word) {
        for (char &ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return word;
    };
    std::vector<UnreadKeyLine> unread;
    std::map<std::string, int> firstLineOf;
    const std::vector<std::string> lines = settingsLines(text);
    for (size_t i = 0; i < lines.size(); i++) {
        const int number = static_cast<int>(i) + 1;
        const std::string &line = lines[i];
        // The byte-order mark check applies to the first line only. A key hidden there is not
        // reported again as an unknown word.
        if (number == 1) {
            const std::string hidden = keyBehindByteOrderMark(text);
            if (!hidden.empty()) {
                unread.push_back({1, "the file begins with a UTF-8 byte-order mark, which hides the " + hidden +
                                         " on this line from the engine: save the file without the mark",
                                  hidden});
                continue;
            }
        }
        // A known key must match its prefix exactly, case included, at the very start of the line.
        const auto known = std::find_if(prefixes.begin(), prefixes.end(),
                                        [&](const std::string &p) { return line.compare(0, p.size(), p) == 0; });
        if (known != prefixes.end()) {
            // Only the first line of each key is remembered. A later one becomes a warning naming
            // that first line.
            auto [first, isNew] = firstLineOf.emplace(*known, number);
            if (!isNew)
                problems.push_back({SETTINGS_FILE, number,
                                    "a second " + *known + " line: the engine reads only the first, on line " +
                                        std::to_string(first->second),
                                    true});
            continue;
        }
        // A word of letters, digits and underscores, then perhaps spaces, then a colon.
        size_t end = 0;
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) end++;
        size_t colon = end;
        while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t')) colon++;
        // The word must be followed by a colon, after optional spaces or tabs. "Note: x" passes
        // this test; "x = 1" does not.
        if (end == 0 || colon >= line.size() || line[colon] != ':') continue;
        const std::string word = line.substr(0, end);
        const auto exact = std::find(words.begin(), words.end(), upper(word));
        UnreadKeyLine entry{number, "", ""};
        // The upper-cased word is a key. If the word was already upper case, the line would have
        // matched its prefix above unless spaces stood before the colon, hence the two messages.
        if (exact != words.end()) {
            entry.meant = *exact + ":";
            if (word != *exact)
                entry.message = "keys are upper case: the engine does not read " + line.substr(0, colon + 1) + " as " + entry.meant;
            else
                entry.message = "no space is allowed before the colon: the engine does not read " + line.substr(0, colon + 1) +
                                " as " + entry.meant;
        } else {
            const std::string guess = closestName(upper(word), words);
            const bool allUpper = upper(word) == word;
            // A word with lower-case letters and no near key is taken as prose and ignored. An
            // all-upper word is reported even without a guess. "DEFAULT_FULSCREEN:" is reported
            // with DEFAULT_FULLSCREEN: as the guess.
            if (guess.empty() && !allUpper) continue; // prose with a colon, not a key
            entry.message = "unknown setting " + word + ":";
            if (!guess.empty()) {
                entry.meant = guess + ":";
                entry.message += " (did you mean " + entry.meant + "?)";
            } else {
                entry.message += " (the engine ignores the line)";
            }
        }
        unread.push_back(std::move(entry));
    }
    return unread;
}

// Reports problems in the settings file under root, and adds each file it names, normalised, to
// named. Problems already in the list stay where they are; the ones added here are sorted by line
// at the end.
void checkSettings(const std::string &root, std::vector<CheckProblem> &problems, std::set<std::string> &named)
{
    std::string text;
    if (!readWholeFile(joinPath(root, SETTINGS_FILE), text)) {
        problems.push_back({SETTINGS_FILE, 1,
                            std::string("cannot open the settings file: ") + std::strerror(errno ? errno : ENOENT) +
                                " (is this a game folder?)"});
        return;
    }
    const size_t first = problems.size();
    std::vector<UnreadKeyLine> unread = unreadKeyLines(text, problems);
    // A key that is missing is reported on the line that was plainly meant
    // to set it, else on line 1.
    auto missing = [&](const std::string &prefix, const std::string &consequence) {
        for (UnreadKeyLine &entry : unread) {
            if (entry.meant != prefix || entry.used) continue;
            entry.used = true;
            problems.push_back({SETTINGS_FILE, entry.line, entry.message + ", so there is no " + prefix + " value: " + consequence});
            return;
        }
        problems.push_back({SETTINGS_FILE, 1, "no " + prefix + " value: " + consequence});
    };
    struct FileSetting {
        const char *type;
        Kind kind;
        const char *without; // what happens at start-up without the file
    };
    // The settings that must name a file. Each entry's text says what start-up does without it and
    // goes into the messages unchanged.
    const FileSetting files[] = {
        {"script", Kind::Script, "the game cannot start"},
        {"menu_script", Kind::Script, "the menu cannot start"},
        {"icon", Kind::Image, "the window gets no icon"},
        {"dialog_end_indicator", Kind::Image, "the dialog box shows no end indicator"},
        {"dialog_box", Kind::Image, "the dialog box has no panel"},
        {"fallback_font", Kind::Font, "text is drawn in raylib's own small font"},
    };
    for (const FileSetting &setting : files) {
        std::string value;
        int line = 1;
        const std::string prefix = settingPrefix(setting.type);
        if (!findSetting(text, setting.type, value, line)) {
            missing(prefix, setting.without);
            continue;
        }
        // A key that is present but has an empty value is reported on its own line, not through
        // missing.
        if (value.empty()) {
            problems.push_back({SETTINGS_FILE, line, "no " + prefix + " value: " + setting.without});
            continue;
        }
        // lexically_normal makes "./a.lua" and "a.lua" the same entry.
        named.insert(fs::path(value).lexically_normal().string());
        const std::string problem = fileProblem(root, value);
        if (!problem.empty()) {
            problems.push_back({SETTINGS_FILE, line, prefix + " names " + value + ", which " + problem + ": " + setting.without});
            continue;
        }
        // A file outside the game folder (a system font) is not walked: check it here.
        if (value[0] == '/') {
            const std::string verdict = mediaProblem(setting.kind, value);
            if (!verdict.empty()) problems.push_back({SETTINGS_FILE, line, prefix + " " + value + ": " + verdict});
        }
    }
    struct SizeSetting {
        const char *type;
        int most;
    };
    // The default sizes accept any positive int. The window sizes are capped at MAX_SCREEN_SIZE.
    const SizeSetting sizes[] = {{"default_screen_width", INT_MAX}, {"default_screen_height", INT_MAX},
                                 {"screen_width", MAX_SCREEN_SIZE}, {"screen_height", MAX_SCREEN_SIZE}};
    for (const SizeSetting &size : sizes) {
        std::string value;
        int line = 1, number = 0;
        const std::string prefix = settingPrefix(size.type);
        const std::string expected = "start-up stops; expected a whole number such as 1280";
        if (!findSetting(text, size.type, value, line)) {
            missing(prefix, expected);
        } else if (!parseSettingInt(value, number)) {
            problems.push_back({SETTINGS_FILE, line,
                                (value.empty() ? "no " + prefix + " value" : "invalid " + prefix + " value \"" + value + "\"") +
                                    ": " + expected});
        } else if (number < 1 || number > size.most) {
            problems.push_back({SETTINGS_FILE, line,
                                prefix + " " + value + " is not a size: start-up stops; expected a number from 1" +
                                    (size.most == INT_MAX ? std::string(" up") : " to " + std::to_string(size.most))});
        }
    }
    std::string value;
    int line = 1;
    bool fullscreen = false;
    const std::string expectedBool = "start-up stops; expected true or false";
    if (!findSetting(text, "default_fullscreen", value, line)) {
        // The prefix is written out here. It must equal the key's prefix in settingKeys for a
        // misspelt line to be tied to this missing value.
        missing("DEFAULT_FULLSCREEN:", expectedBool);
    } else if (!parseSettingBool(value, fullscreen)) {
        problems.push_back({SETTINGS_FILE, line,
                            (value.empty() ? std::string("no DEFAULT_FULLSCREEN: value")
                                           : "invalid DEFAULT_FULLSCREEN: value \"" + value + "\"") +
                                ": " + expectedBool});
    }
    // The optional keys of the player's features: a value the engine does
    // not understand leaves the feature off (the game runs: a warning).
    struct OptionalSwitch {
        const char *type, *prefix, *without;
    };
    const OptionalSwitch switches[] = {{"backlog", "BACKLOG:", "it stays off"},
                                       {"skip_unread", "SKIP_UNREAD:", "it stays true"},
                                       {"gamepad", "GAMEPAD:", "it stays off"}};
    for (const OptionalSwitch &setting : switches) {
        bool on = false;
        // An optional switch that is absent or empty is fine. Only a value that is present and not
        // a boolean gives a warning.
        if (findSetting(text, setting.type, value, line) && !value.empty() && !parseSettingBool(value, on))
            problems.push_back({SETTINGS_FILE, line,
                                std::string(setting.prefix) + " '" + value + "' is not true or false: " + setting.without,
                                true});
    }
    const OptionalSwitch keys[] = {{"auto_key", "AUTO_KEY:", "no key turns auto on"},
                                   {"settings_key", "SETTINGS_KEY:", "no key opens the settings screen"}};
    for (const OptionalSwitch &setting : keys) {
        // A name for which keyCodeByName gives 0 is reported as naming no key.
        if (findSetting(text, setting.type, value, line) && !value.empty() && keyCodeByName(value) == 0)
            problems.push_back({SETTINGS_FILE, line,
                                std::string(setting.prefix) + " no key is named '" + value + "': " + setting.without,
                                true});
    }
    // A line that hides nothing the game needs: an optional key misspelled,
    // or a key the engine does not have.
    for (const UnreadKeyLine &entry : unread) {
        // Unread lines that explained no missing key are still reported, as warnings.
        if (!entry.used) problems.push_back({SETTINGS_FILE, entry.line, entry.message, true});
    }
    // Sorting from first leaves earlier problems in place. Being stable, it keeps problems on the
    // same line in the order they were found.
    std::stable_sort(problems.begin() + static_cast<std::ptrdiff_t>(first), problems.end(),
                     [](const CheckProblem &a, const CheckProblem &b) { return a.line < b.line; });
}

//----------------------------------------------------------------------------
// Scripts
//----------------------------------------------------------------------------

struct Names {
    std::set<std::string> standard; // Lua's own globals
    std::set<std::string> engine;   // the engine's script functions
    std::vector<std::string> all;   // both, for "did you mean"
};

// Lua's standard globals are read from a fresh state with every standard library opened, so the
// list follows the linked Lua. If no state can be made, only engine names are known.
Names knownNames()
{
    Names names;
    for (const std::string &name : scriptFunctionNames()) names.engine.insert(name);
    if (lua_State *state = luaL_newstate()) {
        luaL_openlibs(state);
        lua_pushglobaltable(state);
        lua_pushnil(state);
        while (lua_next(state, -2) != 0) {
            if (lua_type(state, -2) == LUA_TSTRING) names.standard.insert(lua_tostring(state, -2));
            lua_pop(state, 1);
        }
        lua_close(state);
    }
    // Engine names come first, so on a tie closestName suggests the engine name.
    names.all.assign(names.engine.begin(), names.engine.end());
    names.all.insert(names.all.end(), names.standard.begin(), names.standard.end());
    return names;
}

struct ScriptInfo {
    ScriptFacts facts;
    // False when the file was too large or could not be read.
    bool found = false;
};

const ScriptFacts *factsOf(const std::string &root, const std::string &path, std::map<std::string, ScriptInfo> &cache)
{
    // Each path is read and compiled at most once per check; later calls, failed ones included,
    // return the cached result. The pointer returned points into the map, and std::map keeps it
    // valid while other entries are added.
    auto [entry, isNew] = cache.try_emplace(path);
    // A file the size check refuses is never read.
    if (isNew && !scriptFileSizeProblem(joinPath(root, path).c_str()).empty()) {
        entry->second.found = false; // checkScript says why
    } else if (isNew) {
        std::string text;
        entry->second.found = readWholeFile(joinPath(root, path), text);
        if (entry->second.found) entry->second.facts = analyseScript(text);
    }
    return entry->second.found ? &entry->second.facts : nullptr;
}

// The globals a script and the files it runs with dofile, loadfile or
// require assign (they share its state).
std::set<std::string> assignedWithIncludes(const std::string &root, const std::string &path,
                                           std::map<std::string, ScriptInfo> &cache)
{
    // Depth-first over the includes with a visited set, so a cycle such as a.lua including b.lua
    // including a.lua ends. Includes that cannot be read are skipped.
    std::set<std::string> assigned, visited;
    std::vector<std::string> pending{path};
    while (!pending.empty()) {
        // Normalised before the visited test, so "./b.lua" and "b.lua" are visited once.
        std::string next = fs::path(pending.back()).lexically_normal().string();
        pending.pop_back();
        if (!visited.insert(next).second) continue;
        const ScriptFacts *facts = factsOf(root, next, cache);
        if (!facts) continue;
        assigned.insert(facts->assigned.begin(), facts->assigned.end());
        pending.insert(pending.end(), facts->includes.begin(), facts->includes.end());
    }
    return assigned;
}

// What each engine function takes, one letter per argument: s string, i
// integer, n number, t texture, p a list (pages, choices); capitals are
// optional; c a colour that draws (its a counts), k drawCharacter's colour
// table, - anything. Functions that take nothing are not listed.
const std::map<std::string, std::string> &engineSignatures()
{
    // A function missing from this table is never checked. A wrong letter here produces wrong
    // reports for every call to that function.
    static const std::map<std::string, std::string> signatures = {
        {"dialogBox", "ppI-"}, {"loadAnimationUI", "ssN"}, {"playAnimationUI", "I"},
        {"setDialogBoxBackground", "s"}, {"setDialogEndIndicator", "s"}, {"moveCamera", "nnNN"},
        {"playVideo", "s"}, {"loadMusic", "s"}, {"playSfx", "s"},
        {"loadCharacter", "si"}, {"drawCharacter", "nnnik"}, {"stopDrawCharacter", "i"}, {"unloadCharacter", "i"},
        {"loadBackground", "si"}, {"drawBackground", "nnni"}, {"stopDrawBackground", "i"},
        {"unloadBackground", "i"}, {"loadScript", "s"}, {"isKeyPressed", "i"}, {"isKeyDown", "i"},
        {"isMouseButtonPressed", "i"}, {"setGameState", "i"}, {"loadFont", "s"}, {"setFont", "s"},
        {"loadTexture", "s"}, {"drawTexture", "tiic"}, {"drawTextureEx", "tnnNNc"}, {"unloadTexture", "t"},
        {"drawText", "siiIc"}, {"measureTextX", "si"}, {"measureTextY", "si"}, {"getTextureWidth", "t"},
        {"getTextureHeight", "t"},
    };
    return signatures;
}

// A string Lua turns into a number for a number argument, and its value.
bool numericString(const std::string &text, double &value)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    // strtod skips leading whitespace, and the loop below passes trailing whitespace. "12 " and "
    // 0x10" count as numbers; "12px" does not.
    value = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r')) end++;
    // The length check refuses a string holding a zero byte, which c_str would cut short.
    return *end == '\0' && static_cast<size_t>(end - begin) == text.size();
}

std::string describe(const LiteralValue &value)
{
    switch (value.kind) {
    case LiteralValue::Kind::Nil: return "nil";
    case LiteralValue::Kind::Boolean: return "a boolean";
    case LiteralValue::Kind::Table: return "a table";
    // Only the first 40 characters are shown.
    case LiteralValue::Kind::String: return "the string \"" + value.text.substr(0, 40) + "\"";
    case LiteralValue::Kind::Number: {
        char text[64];
        // Integers print without a decimal point. Other numbers use 17 significant digits, which
        // shows the double exactly: 0.1 prints as 0.10000000000000001.
        std::snprintf(text, sizeof text, value.integer ? "%.0f" : "%.17g", value.number);
        return std::string("the number ") + text;
    }
    case LiteralValue::Kind::Unknown: break;
    }
    return "a value";
}

// The problems of one call whose arguments are literals, as the engine
// function would raise them (or, for a colour, draw them).
void checkCall(const std::string &path, const CallFacts &call, std::vector<CheckProblem> &problems)
{
    // Only engine functions listed in engineSignatures are checked. checkScript also skips any
    // name the script assigns itself.
    const auto signature = engineSignatures().find(call.name);
    if (signature == engineSignatures().end()) return;
    const std::string &kinds = signature->second;
    using Is = LiteralValue::Kind;
    // Counts lower-case letters except c, so optional arguments and a colour are not required:
    // drawText's "siiIc" needs 3.
    size_t required = 0;
    for (char kind : kinds)
        if (std::islower(static_cast<unsigned char>(kind)) && kind != 'c') required++;
    // The colour of drawCharacter counts only as the fifth of five.
    if (kinds.back() == 'k') required--;
    if (call.args.size() < required) {
        problems.push_back({path, call.line, call.name + " takes " + std::to_string(required) +
                                                 (required == 1 ? " argument" : " arguments") + ", this call gives " +
                                                 std::to_string(call.args.size()) + ": it raises an error"});
        return;
    }
    // Arguments beyond the signature's letters are not checked.
    for (size_t k = 0; k < call.args.size() && k < kinds.size(); k++) {
        const LiteralValue &arg = call.args[k];
        const char kind = kinds[k];
        if (arg.kind == Is::Unknown || kind == '-') continue;
        const std::string where = call.name + ": argument #" + std::to_string(k + 1) + " is " + describe(arg);
        const bool optional = std::isupper(static_cast<unsigned char>(kind));
        if (optional && arg.kind == Is::Nil) continue;
        double number = arg.number;
        // A numeric string passes where a number is expected. "12" is taken as an integer, while
        // "1.5" is reported as having no integer representation.
        const bool isNumber = arg.kind == Is::Number || (arg.kind == Is::String && numericString(arg.text, number));
        std::string expected;
        switch (std::tolower(static_cast<unsigned char>(kind))) {
        case 's':
            if (arg.kind != Is::String && arg.kind != Is::Number) expected = "a string";
            break;
        case 'n':
            if (!isNumber) expected = "a number";
            break;
        case 'i':
            if (!isNumber) expected = "an integer";
            else if (number != std::floor(number) || !std::isfinite(number))
                problems.push_back({path, call.line, where + ", which has no integer representation: it raises an error"});
            break;
        case 't':
            // A literal can never be a texture, so any known literal in this position is reported.
            expected = "a texture from loadTexture";
            break;
        case 'p':
            if (arg.kind != Is::Table) expected = "a table of strings";
            break;
        case 'k':
            // The colour table is checked only when it is the last argument given.
            if (k + 1 == call.args.size() && arg.kind != Is::Table) expected = "a colour table";
            break;
        case 'c':
            // A nil colour gives no report. A non-table draws white, and a table without a draws
            // nothing. Both are warnings, because the call itself does not fail.
            if (arg.kind == Is::Nil) break;
            if (arg.kind != Is::Table) {
                problems.push_back({path, call.line,
                                    where + ", not a colour table {r =, g =, b =, a =}: it draws in white", true});
            } else if (std::find(arg.keys.begin(), arg.keys.end(), "a") == arg.keys.end()) {
                problems.push_back({path, call.line,
                                    call.name + ": the colour (argument #" + std::to_string(k + 1) +
                                        (arg.listItems ? ") gives its values without names; missing fields count as 0, so it draws "
                                                         "nothing: write {r =, g =, b =, a =}"
                                                       : ") has no a; a missing field counts as 0, so it draws nothing: add a = 255"),
                                    true});
            }
            break;
        }
        // Only a wrong type that the engine function would reject is an error. Colour problems are
        // pushed above as warnings.
        if (!expected.empty()) problems.push_back({path, call.line, where + ", not " + expected + ": it raises an error"});
    }
}

// The problems of one script, in line order.
std::vector<CheckProblem> checkScript(const std::string &root, const std::string &path, const Names &names,
                                      std::map<std::string, ScriptInfo> &cache, bool runsAsScript)
{
    // Stops at the first of three failures: too large, unreadable or not compiling. Each gives one
    // problem and no further checks.
    std::vector<CheckProblem> problems;
    const std::string tooLarge = scriptFileSizeProblem(joinPath(root, path).c_str());
    if (!tooLarge.empty()) {
        problems.push_back({path, 1, tooLarge});
        return problems;
    }
    const ScriptFacts *facts = factsOf(root, path, cache);
    if (!facts) {
        problems.push_back({path, 1, "cannot read this script"});
        return problems;
    }
    if (!facts->compiles) {
        problems.push_back({path, facts->errorLine, facts->error});
        return problems;
    }
    const std::set<std::string> assigned = assignedWithIncludes(root, path, cache);
    // A script the engine runs (not a file it includes) is called every frame.
    if (runsAsScript && !assigned.count("EventLoop"))
        problems.push_back({path, 1,
                            "no EventLoop is defined: the engine calls it every frame, and logs \"Error in EventLoop: "
                            "...attempt to call undefined function: EventLoop\" each time",
                            true});
    std::set<std::string> reported;
    for (const auto &[name, line] : facts->reads) {
        // A name is fine when Lua or the engine knows it, or when the script or its includes
        // assign it anywhere. Only names are compared, so an assignment later in the file or in
        // another function also counts.
        if (names.standard.count(name) || names.engine.count(name) || assigned.count(name)) continue;
        // Each undefined name is reported once, at the first read recorded for it.
        if (!reported.insert(name).second) continue;
        std::string message = "'" + name + "' is not defined: not a Lua or engine name and never assigned in this script";
        const std::string guess = closestName(name, names.all);
        if (!guess.empty()) message += " (did you mean '" + guess + "'?)";
        problems.push_back({path, line, message});
    }
    for (const CallFacts &call : facts->calls) {
        // A script that defines its own function under an engine name has its calls to that
        // function left unchecked.
        if (!assigned.count(call.name)) checkCall(path, call, problems);
    }
    std::set<std::string> loads;
    for (const auto &[target, line] : facts->scriptLoads) {
        const std::string missing = fileProblem(root, target);
        if (!missing.empty()) problems.push_back({path, line, "loadScript target " + target + " " + missing});
        // A loadScript target is remembered so the string scan below does not report it a second
        // time.
        loads.insert(target);
    }
    for (const auto &[firstFrame, line] : facts->animations) {
        const std::string missing = fileProblem(root, firstFrame);
        if (!missing.empty())
            problems.push_back({path, line, "loadAnimationUI: its first frame " + firstFrame + " " + missing});
    }
    for (const auto &[literal, line] : facts->strings) {
        // Only literals that look like whole file paths are checked against the disk.
        if (loads.count(literal) || !looksLikeFilePath(literal)) continue;
        const std::string missing = fileProblem(root, literal);
        if (!missing.empty()) problems.push_back({path, line, std::string(kindName(kindOf(literal))) + " file " + literal + " " + missing});
    }
    // Stable, so problems on the same line keep the order they were found in.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CheckProblem &a, const CheckProblem &b) { return a.line < b.line; });
    return problems;
}


} // namespace

//----------------------------------------------------------------------------
// The whole game
//----------------------------------------------------------------------------

//----------------------------------------------------------------------------
// Saves on this machine
//----------------------------------------------------------------------------

namespace {

// The saves kept for the game on this machine (the author's own, a tester's)
// that an update of the game breaks: their script is gone, or the script no
// longer names their checkpoint in any string, so a load would start the
// script without a place to go to. Warnings: the game itself is sound.
void checkSaves(const std::string &root, const std::string &settings, const std::set<std::string> &files,
                std::map<std::string, ScriptInfo> &cache, std::vector<CheckProblem> &problems)
{
    std::string id;
    int line = 0;
    // The save folder is keyed by game_id, or by the title when game_id is missing or empty. Empty
    // text from dataFolder skips the whole check.
    if (!findSetting(settings, "game_id", id, line) || id.empty()) findSetting(settings, "title", id, line);
    const std::string game = dataFolder(id);
    if (game.empty()) return;
    const std::string folder = game + "/saves";
    std::error_code ec;
    std::vector<std::string> slots;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only NAME.save files whose NAME validSlotName accepts count as slots. The name must be
        // longer than the five-character suffix.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".save") == 0 &&
            validSlotName(std::string_view(name).substr(0, name.size() - 5)))
            slots.push_back(name);
    }
    // Sorted, so the warnings come out in the same order on every run.
    std::sort(slots.begin(), slots.end());
    for (const std::string &name : slots) {
        const std::string path = folder + "/" + name;
        const std::string slot = name.substr(0, name.size() - 5);
        SaveRecord save;
        std::string why;
        if (!readSave(path, save, why, true)) {
            problems.push_back({path, 1, "save slot " + slot + " cannot be loaded (" + why + ")", true});
            continue;
        }
        // Normalised with forward slashes, to match the file list checkGame passes, which uses the
        // same generic form.
        const std::string script = fs::path(save.script).lexically_normal().generic_string();
        if (!files.count(script)) {
            problems.push_back({path, 1, "save slot " + slot + " goes to " + save.script +
                                             ", which the game no longer has", true});
            continue;
        }
        // A save without a checkpoint only needs its script to exist.
        if (save.checkpoint.empty()) continue;
        const ScriptFacts *facts = factsOf(root, script, cache);
        if (!facts || !facts->compiles) continue;
        // The checkpoint counts as named if it appears as any string constant anywhere in the
        // script. Whether that string is used as a checkpoint is not checked.
        const bool named = std::any_of(facts->strings.begin(), facts->strings.end(),
                                       [&](const auto &s) { return s.first == save.checkpoint; });
        if (!named)
            problems.push_back({path, 1, "save slot " + slot + " goes to checkpoint '" + save.checkpoint + "' of " +
                                             save.script + ", which that script no longer names", true});
    }
}

} // namespace

// Order of work: the settings, the list of files, which scripts the engine runs, each script and
// media file, then the saves on this machine. The problems keep that order, and each script's own
// problems are sorted by line.
CheckReport checkGame(const std::string &root, bool forBrowser)
{
    CheckReport report;
    std::set<std::string> named;
    checkSettings(root, report.problems, named);

    // Every file under the folder, hidden folders left out, in a stable order.
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path base = root.empty() ? fs::path(".") : fs::path(root);
    // A walking error ends the walk early; the files found by then are still checked.
    for (fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            // Only hidden folders are left out: a hidden file is still listed.
            if (!name.empty() && name[0] == '.') it.disable_recursion_pending();
            continue;
        }
        // Relative generic paths such as "sub/a.lua", the form every later lookup uses.
        if (it->is_regular_file(ec)) files.push_back(it->path().lexically_relative(base).generic_string());
    }
    std::sort(files.begin(), files.end());

    const Names names = knownNames();
    std::map<std::string, ScriptInfo> cache;
    // The scripts the engine runs: the two the settings name and every
    // loadScript target.
    std::set<std::string> runAsScripts;
    std::string settings;
    // If the settings cannot be read, settings stays empty. Only loadScript targets then count as
    // run scripts, and checkSaves finds no game id.
    if (readWholeFile(joinPath(root, SETTINGS_FILE), settings)) {
        for (const char *type : {"script", "menu_script"}) {
            std::string value;
            int line = 0;
            if (findSetting(settings, type, value, line)) runAsScripts.insert(fs::path(value).lexically_normal().string());
        }
    }
    // A first pass over every script collects loadScript targets before any script is checked. The
    // EventLoop check then knows every script that is loaded from anywhere. factsOf caches the
    // results for the second pass.
    for (const std::string &file : files) {
        if (kindOf(file) != Kind::Script) continue;
        if (const ScriptFacts *facts = factsOf(root, file, cache)) {
            for (const auto &[target, line] : facts->scriptLoads) runAsScripts.insert(fs::path(target).lexically_normal().string());
        }
    }
    for (const std::string &file : files) {
        const Kind kind = kindOf(file);
        if (kind == Kind::Script) {
            report.scripts++;
            for (CheckProblem &problem : checkScript(root, file, names, cache, runAsScripts.count(file) > 0))
                report.problems.push_back(std::move(problem));
            continue;
        }
        // Every file that is not a script counts. A file of unknown kind gets no media checks.
        report.otherFiles++;
        const std::string verdict = mediaProblem(kind, joinPath(root, file));
        if (!verdict.empty()) report.problems.push_back({file, 1, verdict});
        if (forBrowser && isTrackerModule(file))
            report.problems.push_back({file, 1, "tracker music does not play in the browser build: the game runs "
                                                "without it there (convert it to Ogg Vorbis to hear it on the web)",
                                       true});
    }
    checkSaves(root, settings, std::set<std::string>(files.begin(), files.end()), cache, report.problems);
    return report;
}

//----------------------------------------------------------------------------
// The report
//----------------------------------------------------------------------------

int runCheck(const std::string &shownDir, bool forBrowser)
{
    std::error_code ec;
    // Tested relative to the working directory: main changes into the game folder before calling.
    if (!fs::exists(SETTINGS_FILE, ec)) {
        // Not a game: checking every script below it would bury the one line that matters.
        std::printf("emaki --check: %s is not a game folder: it has no %s\n",
                    shownDir.empty() || shownDir == "." ? "the current folder" : shownDir.c_str(), SETTINGS_FILE);
        std::fflush(stdout);
        return 1;
    }
    // Checks "." so that all paths stay relative. shownDir is used only when printing.
    const CheckReport report = checkGame(".", forBrowser);
    // Names as the user would type them from where they are: "mygame/x.lua",
    // or "x.lua" when the game is the working directory.
    std::string prefix = shownDir == "." || shownDir == "./" ? std::string() : shownDir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::set<std::string> filesWithProblems;
    size_t count = 0, warnings = 0;
    std::string out;
    for (const CheckProblem &problem : report.problems) {
        // Absolute paths, such as a system font named by the settings or a save file, are printed
        // as they are.
        const std::string file = !problem.file.empty() && problem.file[0] == '/' ? problem.file : prefix + problem.file;
        out += file + ":" + std::to_string(problem.line) + ": " + (problem.warning ? "warning: " : "") + problem.message + "\n";
        if (problem.warning) {
            warnings++;
        } else {
            count++;
            // Only errors count toward the number of files with problems.
            filesWithProblems.insert(problem.file);
        }
    }
    out += "emaki --check: " + std::to_string(report.scripts) + (report.scripts == 1 ? " script and " : " scripts and ") +
           std::to_string(report.otherFiles) + (report.otherFiles == 1 ? " other file" : " other files") +
           " checked: ";
    if (count == 0) {
        out += "no problems found";
    } else {
        out += std::to_string(count) + (count == 1 ? " problem in " : " problems in ") +
               std::to_string(filesWithProblems.size()) + (filesWithProblems.size() == 1 ? " file" : " files");
    }
    if (warnings > 0) out += ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    out += "\n";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    // Warnings alone leave the exit status at 0. Any error makes it 1.
    return count == 0 ? 0 : 1;
}
