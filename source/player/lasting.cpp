// player.lasting: values a game keeps for its player.
//
// Sections: the file form, the data folder, writing and reading files, the
// sets.
//
// The file form is a header line, "EMAKI-VALUES 1 <body bytes> <hash>\n",
// then the body: the set as a table of named values. A value is
//   b0 / b1              a boolean
//   i<digits>;           an integer
//   d<%.17g>;            a number (exact, also inf and nan)
//   s<length>:<bytes>    a text, any bytes
//   t<count>:<key><value>...  a table
// The hash (FNV-1a, 64 bits, of the body) and the length catch a file damaged
// on the disk; the rename catches a write cut short.
#include "player/lasting.h"

#include "player/playersettings.h"
#include "system/abstraction.h"
#include "system/platform.h"
#include "variables/variables.h"

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

//----------------------------------------------------------------------------
// The file form
//----------------------------------------------------------------------------

namespace {

// The trailing space is part of the magic, and the body length follows it directly.
constexpr std::string_view MAGIC = "EMAKI-VALUES 1 ";

// FNV-1a over 64 bits: it starts from the standard offset basis and, for each byte, xors the byte
// in and multiplies by the FNV prime, wrapping modulo 2^64.
uint64_t fnv1a(std::string_view bytes)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The length prefix lets a text hold any byte, including ':' and ';'. For example, "hi" becomes
// "s2:hi".
void encodeText(std::string &out, std::string_view text)
{
    out += 's';
    out += std::to_string(text.size());
    out += ':';
    out.append(text);
}

// Integers end in ';', for example -5 becomes "i-5;". Tables write each key and then its value, in
// the vectors' order.
void encodeValue(std::string &out, const LastingValue &value)
{
    switch (value.kind) {
    case LastingValue::Boolean: out += value.flag ? "b1" : "b0"; break;
    case LastingValue::Integer:
        out += 'i';
        out += std::to_string(value.integer);
        out += ';';
        break;
    case LastingValue::Number: {
        // %.17g gives each double back exactly when strtod reads it, and inf or nan come out as
        // words that strtod also accepts. Forty bytes hold the longest form plus the tag and ';'.
        char number[40];
        std::snprintf(number, sizeof number, "d%.17g;", value.number);
        out += number;
        break;
    }
    case LastingValue::Text: encodeText(out, value.text); break;
    case LastingValue::Table:
        out += 't';
        out += std::to_string(value.keys.size());
        out += ':';
        for (size_t i = 0; i < value.keys.size(); ++i) {
            encodeValue(out, value.keys[i]);
            encodeValue(out, value.values[i]);
        }
        break;
    }
}

// A reader over the body; every step checks what is left.
struct Reader {
    // in is the body, at is the next byte to read, and why holds the first failure only, because
    // fail never overwrites it.
    std::string_view in;
    size_t at = 0;
    std::string why;

    // Always returns false, so a caller can write return r.fail(...).
    bool fail(const char *what)
    {
        if (why.empty()) why = std::string("damaged: ") + what + " at byte " + std::to_string(at);
        return false;
    }
    // Moves past the byte only when it matches.
    bool take(char c)
    {
        if (at < in.size() && in[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Digits (with a sign when allowed) up to the terminator, as a number.
    bool integerUpTo(char end, long long &out)
    {
        // An empty field or more than 20 characters fails before parsing. from_chars then rejects
        // overflow and any stray character; a leading '-' is accepted but '+' is not. For example,
        // "-5;" gives -5 and leaves at past the ';'.
        const size_t stop = in.find(end, at);
        if (stop == std::string_view::npos || stop == at || stop - at > 20) return fail("bad integer");
        const char *first = in.data() + at;
        const char *last = in.data() + stop;
        auto [ptr, ec] = std::from_chars(first, last, out);
        if (ec != std::errc() || ptr != last) return fail("bad integer");
        at = stop + 1;
        return true;
    }
    // The count must also fit in the bytes left, so the substr and the advance that follow cannot
    // run past the body. For example, "5:hi" fails, because only two bytes remain.
    bool count(long long &out)
    {
        if (!integerUpTo(':', out)) return false;
        if (out < 0 || static_cast<unsigned long long>(out) > in.size() - at) return fail("bad length");
        return true;
    }
};

// depth counts table nesting and bounds the recursion through LASTING_MAX_DEPTH.
bool decodeValue(Reader &r, LastingValue &value, int depth)
{
    if (r.at >= r.in.size()) return r.fail("value missing");
    // Consumes the tag byte before the switch, so each case starts at its payload.
    const char tag = r.in[r.at++];
    switch (tag) {
    case 'b':
        value.kind = LastingValue::Boolean;
        if (r.take('0')) value.flag = false;
        else if (r.take('1')) value.flag = true;
        else return r.fail("bad boolean");
        return true;
    case 'i':
        value.kind = LastingValue::Integer;
        return r.integerUpTo(';', value.integer);
    case 'd': {
        value.kind = LastingValue::Number;
        const size_t stop = r.in.find(';', r.at);
        // At most 32 characters; strtod must consume all of them, so "1.5x" is refused.
        if (stop == std::string_view::npos || stop == r.at || stop - r.at > 32) return r.fail("bad number");
        // Copied into a std::string because strtod needs a terminating null.
        const std::string text(r.in.substr(r.at, stop - r.at));
        char *end = nullptr;
        value.number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() + text.size()) return r.fail("bad number");
        r.at = stop + 1;
        return true;
    }
    case 's': {
        value.kind = LastingValue::Text;
        long long length = 0;
        if (!r.count(length)) return false;
        // count has already checked that length bytes remain.
        value.text.assign(r.in.substr(r.at, static_cast<size_t>(length)));
        r.at += static_cast<size_t>(length);
        return true;
    }
    case 't': {
        value.kind = LastingValue::Table;
        // Checked before the count is read, so a deep chain fails at the limit without reading
        // further.
        if (depth >= LASTING_MAX_DEPTH) return r.fail("tables nested too deep");
        long long entries = 0;
        if (!r.count(entries)) return false;
        // Each entry takes four bytes at least: the count cannot ask for more
        // memory than the file could fill.
        if (static_cast<unsigned long long>(entries) > (r.in.size() - r.at) / 4) return r.fail("bad length");
        value.keys.resize(static_cast<size_t>(entries));
        value.values.resize(static_cast<size_t>(entries));
        for (size_t i = 0; i < value.keys.size(); ++i) {
            if (!decodeValue(r, value.keys[i], depth + 1) || !decodeValue(r, value.values[i], depth + 1)) return false;
            const LastingValue &key = value.keys[i];
            // A key may not be a table or a NaN; NaN never compares equal to itself.
            if (key.kind == LastingValue::Table || (key.kind == LastingValue::Number && std::isnan(key.number)))
                return r.fail("bad key");
        }
        return true;
    }
    default: return r.fail("unknown value");
    }
}

} // namespace

// An upper bound on what encodeValue writes for the value. Each length or integer field takes at
// most 20 digits plus a tag and a terminator, which gives 22; a number's text takes at most 26
// bytes.
size_t lastingValueBytes(const LastingValue &value)
{
    switch (value.kind) {
    case LastingValue::Boolean: return 2;
    case LastingValue::Integer: return 22;
    case LastingValue::Number: return 27;
    case LastingValue::Text: return value.text.size() + 22;
    case LastingValue::Table: {
        size_t bytes = 22;
        for (size_t i = 0; i < value.keys.size(); ++i)
            bytes += lastingValueBytes(value.keys[i]) + lastingValueBytes(value.values[i]);
        return bytes;
    }
    }
    return 0;
}

// The body is one table whose keys are the names as texts. The header's %016 with PRIx64 gives
// exactly 16 lower-case hex digits, which the decoder demands. For example, an empty set has the
// body "t0:" and the length 3.
std::string encodeLastingValues(const LastingValues &values)
{
    std::string body = "t" + std::to_string(values.size()) + ":";
    for (const auto &[name, value] : values) {
        encodeText(body, name);
        encodeValue(body, value);
    }
    // The magic (15 bytes), up to 20 length digits, a space, 16 hex digits and a newline fit in
    // 80.
    char header[80];
    std::snprintf(header, sizeof header, "%.*s%zu %016" PRIx64 "\n", static_cast<int>(MAGIC.size()), MAGIC.data(),
                  body.size(), fnv1a(body));
    return header + body;
}

// Checks run in order: magic, header, length, checksum, then parse. out is written only when every
// step succeeds.
bool decodeLastingValues(std::string_view bytes, LastingValues &out, std::string &why)
{
    if (bytes.substr(0, MAGIC.size()) != MAGIC) {
        why = "not an Emaki values file";
        return false;
    }
    // "<decimal length> <16 lower-case hex digits>\n", nothing else.
    const size_t lineEnd = bytes.find('\n');
    // Without a newline the header view is empty. The failure is then reported by the lineEnd
    // check below.
    const std::string_view header =
        bytes.substr(MAGIC.size(), lineEnd == std::string_view::npos ? 0 : lineEnd - MAGIC.size());
    const size_t space = header.find(' ');
    unsigned long long length = 0;
    uint64_t hash = 0;
    const std::string_view lengthText = header.substr(0, space == std::string_view::npos ? 0 : space);
    const std::string_view hashText = space == std::string_view::npos ? std::string_view() : header.substr(space + 1);
    const auto lengthRead = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    const auto hashRead = std::from_chars(hashText.data(), hashText.data() + hashText.size(), hash, 16);
    const bool lowerHex = hashText.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    // A leading zero in the length is refused, so "03" fails and each length has one spelling.
    if (lineEnd == std::string_view::npos || lengthText.empty() || lengthRead.ec != std::errc() ||
        lengthRead.ptr != lengthText.data() + lengthText.size() || hashText.size() != 16 || !lowerHex ||
        hashRead.ec != std::errc() || hashRead.ptr != hashText.data() + hashText.size() ||
        (lengthText.size() > 1 && lengthText[0] == '0')) {
        why = "damaged: bad header";
        return false;
    }
    // lineEnd is known to exist here, because a missing newline returned above.
    const std::string_view body = bytes.substr(lineEnd + 1);
    if (body.size() != length) {
        why = "damaged: " + std::to_string(body.size()) + " bytes where the header says " + std::to_string(length);
        return false;
    }
    if (fnv1a(body) != hash) {
        why = "damaged: the contents do not match their checksum";
        return false;
    }
    Reader r;
    r.in = body;
    LastingValue set;
    if (!decodeValue(r, set, 0)) {
        why = r.why;
        return false;
    }
    // Bytes left after the single table, or a top value that is not a table, fail.
    if (r.at != body.size() || set.kind != LastingValue::Table) {
        why = "damaged: not one table of values";
        return false;
    }
    LastingValues values;
    for (size_t i = 0; i < set.keys.size(); ++i) {
        // Every name must be a text, as encodeLastingValues writes them.
        if (set.keys[i].kind != LastingValue::Text) {
            why = "damaged: a value without a name";
            return false;
        }
        values[set.keys[i].text] = std::move(set.values[i]);
    }
    out = std::move(values);
    return true;
}

//----------------------------------------------------------------------------
// The data folder
//----------------------------------------------------------------------------

std::string safeFolderName(const std::string &gameId)
{
    // Bytes from 0x80 up pass unchanged, so UTF-8 letters stay. The name is cut at 120 bytes, and
    // spaces and dots are trimmed from both ends. For example, "My Game: 2?" becomes "My Game_
    // 2_", and "..." becomes "game".
    std::string name;
    for (unsigned char c : gameId) {
        // Path separators, control bytes and the characters other systems
        // refuse become '_'; letters of any language stay.
        const bool refused = c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
        name += refused ? '_' : static_cast<char>(c);
        if (name.size() >= 120) break;
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '.')) name.erase(0, 1);
    return name.empty() ? "game" : name;
}

// XDG_DATA_HOME is used only when it is absolute; otherwise the base is $HOME/.local/share. The
// result is empty when HOME is not absolute either.
std::string dataFolder(const std::string &gameId)
{
    const char *xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::string(home) + "/.local/share";
    }
    return base + "/emaki/" + safeFolderName(gameId);
}

// Falls back to the window title when the settings give no game id.
std::string gameIdentity()
{
    const std::string &id = playerSettings().gameId;
    return id.empty() ? systemSettings.windowTitle : id;
}

//----------------------------------------------------------------------------
// Writing and reading files
//----------------------------------------------------------------------------

namespace {

// A path without '/' lives in ".".
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

// Creates each prefix in turn; the search starts past index 1, so the root "/" is skipped. For
// example, "/a/b" tries "/a", then "/a/b". An existing folder is accepted, and an existing
// non-folder reports ENOTDIR. errno is saved before stat can change it.
bool makeFolders(const std::string &folder, std::string &why)
{
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) == 0) continue;
        struct stat info;
        const int made = errno;
        if (made != EEXIST || stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            why = part + ": " + std::strerror(made == EEXIST ? ENOTDIR : made);
            return false;
        }
    }
    return true;
}

// The temporary name carries the process id, so two processes never write the same file. fsync
// comes before rename, so the name never points at contents that are not yet on disk.
bool writeFileAtomically(const std::string &path, std::string_view bytes, std::string &why)
{
    const std::string folder = folderOf(path);
    if (!makeFolders(folder, why)) return false;
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // Each errno is saved straight after its call, because later calls may overwrite it.
    const int writeErrno = errno;
    const bool ok = written == bytes.size() && fsync(fd) == 0;
    const int syncErrno = errno;
    if (close(fd) != 0 || !ok) {
        why = std::strerror(written != bytes.size() ? writeErrno : syncErrno);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    playerFileWritten();
    return true;
}

namespace {

// Missing lets load start with an empty set in silence, while Failed is reported.
enum class ReadResult { Missing, Read, Failed };

// The file at path, when it is a regular file of at most limit bytes.
ReadResult readSmallFile(const std::string &path, size_t limit, std::string &out, std::string &why)
{
    // O_NONBLOCK keeps open from waiting on a FIFO, which the regular-file check below then
    // refuses.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        why = std::strerror(errno);
        return ReadResult::Failed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        why = "not a regular file";
        return ReadResult::Failed;
    }
    // The message gives the limit in MiB (limit >> 20).
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        close(fd);
        why = "larger than " + std::to_string(limit >> 20) + " MiB";
        return ReadResult::Failed;
    }
    out.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A short read leaves fewer bytes, and the decoder's length check then refuses them.
    out.resize(got);
    return ReadResult::Read;
}

//----------------------------------------------------------------------------
// The sets
//----------------------------------------------------------------------------

struct SetRecord {
    // fileName is the name inside the game folder. loaded means a load was tried, whether or not
    // it succeeded; changed means the set waits for a write.
    const char *fileName;
    LastingValues values;
    bool loaded = false;
    bool changed = false;
};

// A folder that cannot be written is reported once; from then on the values
// last until the game closes.
bool unwritable = false;

// The order must match LastingSet, because record indexes by its value; flushLastingValues treats
// index 2, "read", apart.
SetRecord sets[4] = {SetRecord{"values", {}}, SetRecord{"persistent", {}}, SetRecord{"read", {}},
                     SetRecord{"settings", {}}};
std::chrono::steady_clock::time_point readWritten; // the last write of the read set
std::string folder;
bool folderKnown = false;

// Maps a LastingSet to its record through the enum's integer value.
SetRecord &record(LastingSet set) { return sets[static_cast<int>(set)]; }

// Worked out once and cached, even when the result is empty, so the missing-HOME message appears
// once.
const std::string &gameFolder()
{
    if (!folderKnown) {
        folderKnown = true;
        folder = dataFolder(gameIdentity());
        if (folder.empty())
            debugWriteln("Lasting values: no folder to keep them in (HOME is not set); they last until the game closes");
    }
    return folder;
}

// Temporary files left by a process killed while writing (NAME.tmpPID whose
// process is gone) are removed, so a game killed often leaves no litter.
void removeLeftTemporaries(const char *fileName)
{
    // Only names of the form NAME.tmp<digits> are considered. A file goes only when kill(pid, 0)
    // fails with ESRCH, meaning no such process exists, so a live writer or a process the game may
    // not signal keeps its file.
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = std::string(fileName) + ".tmp";
    while (const dirent *entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) continue;
        long long pid = 0;
        auto [ptr, ec] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), pid);
        if (ec != std::errc() || ptr != name.data() + name.size() || pid <= 0 || pid > INT32_MAX) continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink((folder + "/" + std::string(name)).c_str());
    }
    closedir(dir);
}

// loaded is set first, so a failed load is not retried. An absent file leaves an empty set, and a
// failed decode leaves values untouched, because the decoder writes its output only on success.
void load(SetRecord &set)
{
    set.loaded = true;
    if (gameFolder().empty()) {
        unwritable = true;
        return;
    }
    removeLeftTemporaries(set.fileName);
    const std::string path = folder + "/" + set.fileName;
    std::string bytes, why;
    const ReadResult result = readSmallFile(path, LASTING_MAX_BYTES + 4096, bytes, why);
    if (result == ReadResult::Missing) return;
    if (result == ReadResult::Read && decodeLastingValues(bytes, set.values, why)) return;
    // Kept aside, not overwritten: the player (or a bug report) may want it.
    const std::string aside = path + ".damaged";
    // Only a file that was read and failed to decode is renamed aside; an unreadable one stays
    // where it is.
    const bool kept = result == ReadResult::Read && rename(path.c_str(), aside.c_str()) == 0;
    debugWriteln("Lasting values: ", path, " cannot be read (", why, "); the game starts without them",
                 kept ? std::string(", the file is kept as ") + aside : std::string());
}

} // namespace

// Loads on first use and returns the live set. A caller that changes it must call
// lastingValuesChanged for the change to be written.
LastingValues &lastingValues(LastingSet set)
{
    SetRecord &r = record(set);
    if (!r.loaded) load(r);
    return r.values;
}

void lastingValuesChanged(LastingSet set) { record(set).changed = true; }

// With all set, the read set is written at once; otherwise it is written at most once every
// READ_WRITE_SECONDS.
void flushLastingValues(bool all)
{
    const auto now = std::chrono::steady_clock::now();
    for (SetRecord &set : sets) {
        if (!set.changed) continue;
        // The read set changes with every new page: it waits a little.
        if (&set == &sets[2] && !all) {
            if (now - readWritten < std::chrono::duration<double>(READ_WRITE_SECONDS)) continue;
            readWritten = now;
        }
        // changed is cleared even when unwritable, so the changes stay in memory but no write is
        // tried again.
        set.changed = false;
        if (unwritable) continue;
        const std::string path = folder + "/" + set.fileName;
        std::string why;
        if (!writeFileAtomically(path, encodeLastingValues(set.values), why)) {
            unwritable = true;
            debugWriteln("Lasting values: cannot write ", path, ": ", why, "; they last until the game closes");
        }
    }
}

// Drops every set without writing, and clears the folder, so the next access looks up the folder
// again and reloads from disk.
void resetLastingValues()
{
    for (SetRecord &set : sets) {
        set.values.clear();
        set.loaded = set.changed = false;
    }
    unwritable = false;
    folder.clear();
    folderKnown = false;
    readWritten = {};
}
