// player.saves: save slots.
//
// Sections: the file form, slots and folders, taking the state, the writer
// thread, loading, listing, the game phase's hooks.
//
// The file form is a header line, "EMAKI-SAVE 1 <body bytes> <hash>\n", then
// the body: one record a line, a keyword and its fields separated by single
// spaces. Numbers are decimal (%.9g for the floats, which reads back the same
// float); a text is s<length>:<bytes>, so it may hold any byte. The values
// are the values file form (player/lasting), the thumbnail the PNG's bytes,
// each after its length. The hash (FNV-1a, 64 bits, of the body) and the
// length catch a file damaged on the disk; the rename catches a write cut
// short. A file of a later version is refused, not guessed at.
#include "player/saves.h"

#include "audio/music.h"
#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "graphics/camera.h"
#include "graphics/layers.h"
#include "player/lasting.h"
#include "player/voice.h"
#include "system/abstraction.h"
#include "variables/variables.h"

#include <rlgl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

//----------------------------------------------------------------------------
// The file form
//----------------------------------------------------------------------------

namespace {

// The trailing space is part of the magic; checkedBody starts its reader on that space because
// Reader::field expects one space before each field.
constexpr std::string_view MAGIC = "EMAKI-SAVE ";
// Written into every header; checkedBody accepts versions 1 through SAVE_VERSION and refuses
// higher ones by name.
constexpr int SAVE_VERSION = 1;
// The thumbnail is at most this wide; a 1920x1080 frame becomes 256x144, and a narrower frame
// keeps its width.
constexpr int THUMBNAIL_WIDTH = 256;
// Caps the thumbnail's height when written and both sides when read back.
constexpr int THUMBNAIL_MAX_SIDE = 1024;

// Hashes the body only, so the header that carries the hash and the length is not part of what it
// checks.
uint64_t fnv1a(std::string_view bytes)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Builds the body: each record is one line, a keyword, then its fields joined by single spaces.
struct Writer {
    std::string out;

    Writer &word(std::string_view w)
    {
        // No space at the start of the body or after a newline, so each keyword opens its line as
        // Reader::keyword expects, and every later field gets exactly the one space Reader::field
        // requires.
        if (!out.empty() && out.back() != '\n') out += ' ';
        out.append(w);
        return *this;
    }
    Writer &integer(long long n) { return word(std::to_string(n)); }
    Writer &number(float f)
    {
        char text[32];
        // Nine significant digits are enough for any float to read back to the same value through
        // strtof.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
        return word(text);
    }
    Writer &flag(bool b) { return word(b ? "1" : "0"); }
    Writer &text(std::string_view t)
    {
        // The length prefix goes through word for its space; the bytes are appended raw, so a text
        // "a b" becomes " s3:a b" and its space or newline is never taken as a separator.
        word("s" + std::to_string(t.size()) + ":");
        out.append(t);
        return *this;
    }
    // A blob: its length, then a line of its bytes.
    Writer &blob(std::string_view bytes)
    {
        // The length ends the record's line, then the raw bytes follow; the record's end()
        // afterwards adds the newline that Reader::lineEnd looks for right after the bytes.
        integer(static_cast<long long>(bytes.size()));
        out += '\n';
        out.append(bytes);
        return *this;
    }
    void end() { out += '\n'; }
};

void writeCamera(Writer &w, const char *keyword, const Camera2D &c)
{
    // Field order (offset, target, rotation, zoom) must match readCamera's.
    w.word(keyword).number(c.offset.x).number(c.offset.y).number(c.target.x).number(c.target.y).number(c.rotation);
    w.number(c.zoom).end();
}

void writeSlot(Writer &w, const char *keyword, const SavedLayerSlot &s)
{
    // Field order must match readSlot's: index, geometry, scale, the four colour bytes, shown,
    // alpha, fade speed, path last.
    w.word(keyword).integer(s.index).number(s.x).number(s.y).number(s.width).number(s.height).number(s.scaleFactor);
    w.integer(s.color.r).integer(s.color.g).integer(s.color.b).integer(s.color.a);
    w.flag(s.shown).number(s.alpha).number(s.fadeSpeed).text(s.path).end();
}

// A reader over the body: each step checks what is left, and the first fault
// is kept as why.
struct Reader {
    // The whole body (or, in checkedBody, just the header line), not owned.
    std::string_view in;
    // Index of the next unread byte; every step advances it only past what it accepted.
    size_t at = 0;
    // Empty until the first fault; once set, decodeSave reports it and the record is rejected.
    std::string why;

    bool fail(const std::string &what)
    {
        // Keeps only the first fault, with the offset where it was found, so the false results
        // that follow in a chain of && do not overwrite the cause.
        if (why.empty()) why = "damaged: " + what + " at byte " + std::to_string(at);
        return false;
    }
    // Looks without consuming; lineEnd consumes.
    bool atLineEnd() const { return at < in.size() && in[at] == '\n'; }
    // The next field: a single space, then bytes up to a space or a newline.
    bool field(std::string_view &out)
    {
        // Exactly one space must come first: a second space gives an empty field and fails, and a
        // field not followed by a space or newline (the body's end) fails too.
        if (at >= in.size() || in[at] != ' ') return fail("field missing");
        ++at;
        const size_t stop = in.find_first_of(" \n", at);
        if (stop == std::string_view::npos || stop == at) return fail("field missing");
        out = in.substr(at, stop - at);
        at = stop;
        return true;
    }
    // A keyword begins its line with no space in front and ends where its first field or the
    // newline starts.
    bool keyword(std::string_view &out)
    {
        const size_t stop = in.find_first_of(" \n", at);
        if (stop == std::string_view::npos || stop == at) return fail("record missing");
        out = in.substr(at, stop - at);
        at = stop;
        return true;
    }
    bool lineEnd()
    {
        // When fields remain, the next byte is a space rather than a newline, which is how an
        // extra field is caught.
        if (!atLineEnd()) return fail("a field too many");
        ++at;
        return true;
    }
    bool integer(long long &out, long long low, long long high)
    {
        std::string_view f;
        if (!field(f)) return false;
        // The whole field must parse and lie in [low, high]: "12x", "" and values beyond long long
        // all fail.
        auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), out);
        if (ec != std::errc() || ptr != f.data() + f.size() || out < low || out > high) return fail("bad integer");
        return true;
    }
    bool integer(int &out, long long low, long long high)
    {
        long long n = 0;
        if (!integer(n, low, high)) return false;
        // The narrowing is done after the range check, so the value survives when the bounds given
        // fit in int.
        out = static_cast<int>(n);
        return true;
    }
    bool number(float &out)
    {
        std::string_view f;
        if (!field(f)) return false;
        // strtof, not from_chars: the browser build's C++ library has no
        // floating-point from_chars. Only what from_chars would take passes:
        // no leading blank or '+', no hexadecimal.
        char text[64];
        // The field is copied into a terminated buffer for strtof; fields of 64 bytes or more are
        // refused instead of truncated.
        if (f.empty() || f.size() >= sizeof text || f.front() == '+' || std::isspace(static_cast<unsigned char>(f.front())) ||
            f.find_first_of("xX") != std::string_view::npos)
            return fail("bad number");
        std::memcpy(text, f.data(), f.size());
        text[f.size()] = '\0';
        char *end = nullptr;
        out = std::strtof(text, &end);
        // strtof must consume every byte, so "1.5x" or a partial "1e" fails.
        if (end != text + f.size()) return fail("bad number");
        return true;
    }
    bool flag(bool &out)
    {
        std::string_view f;
        if (!field(f)) return false;
        // Only the exact text "0" or "1" is a flag.
        if (f != "0" && f != "1") return fail("bad flag");
        out = f == "1";
        return true;
    }
    bool byte(unsigned char &out)
    {
        long long n = 0;
        if (!integer(n, 0, 255)) return false;
        out = static_cast<unsigned char>(n);
        return true;
    }
    // s<length>:<bytes>; the text may hold spaces and newlines.
    bool text(std::string &out)
    {
        // Example: " s5:hello" reads the five bytes "hello"; the length may be up to 20 digits and
        // may not run past the end of the input.
        if (at + 1 >= in.size() || in[at] != ' ' || in[at + 1] != 's') return fail("text missing");
        at += 2;
        const size_t colon = in.find(':', at);
        unsigned long long length = 0;
        if (colon == std::string_view::npos || colon == at || colon - at > 20) return fail("bad text length");
        auto [ptr, ec] = std::from_chars(in.data() + at, in.data() + colon, length);
        if (ec != std::errc() || ptr != in.data() + colon || length > in.size() - colon - 1)
            return fail("bad text length");
        out.assign(in.substr(colon + 1, static_cast<size_t>(length)));
        // The cursor lands just after the text's bytes; whatever step follows checks the next byte
        // for a space or newline.
        at = colon + 1 + static_cast<size_t>(length);
        return true;
    }
    // <length>\n<bytes>
    bool blob(std::string_view &out)
    {
        long long length = 0;
        // The length is first bounded by the input's size, then after the newline checked against
        // the bytes actually left.
        if (!integer(length, 0, static_cast<long long>(in.size()))) return false;
        if (!lineEnd()) return false;
        if (static_cast<unsigned long long>(length) > in.size() - at) return fail("bad length");
        out = in.substr(at, static_cast<size_t>(length));
        // The cursor ends after the bytes, so the caller's lineEnd checks the newline that
        // Writer::end added.
        at += static_cast<size_t>(length);
        return true;
    }
};

bool readCamera(Reader &r, Camera2D &c)
{
    // Reads fields only; decodeSave's loop checks the line's end.
    return r.number(c.offset.x) && r.number(c.offset.y) && r.number(c.target.x) && r.number(c.target.y) &&
           r.number(c.rotation) && r.number(c.zoom);
}

bool readSlot(Reader &r, SavedLayerSlot &s)
{
    // The index is bounded to 0..MAX_LAYER_INDEX and each colour channel to 0..255; the path is
    // last since a text may hold spaces.
    return r.integer(s.index, 0, MAX_LAYER_INDEX) && r.number(s.x) && r.number(s.y) && r.number(s.width) &&
           r.number(s.height) && r.number(s.scaleFactor) && r.byte(s.color.r) && r.byte(s.color.g) &&
           r.byte(s.color.b) && r.byte(s.color.a) && r.flag(s.shown) && r.number(s.alpha) && r.number(s.fadeSpeed) &&
           r.text(s.path);
}

// The header line: "EMAKI-SAVE <version> <body bytes> <hash>". The body, or
// false with why set.
bool checkedBody(std::string_view bytes, std::string_view &body, std::string &why)
{
    // substr clamps, so an input shorter than the magic is just a mismatch.
    if (bytes.substr(0, MAGIC.size()) != MAGIC) {
        why = "not an Emaki save";
        return false;
    }
    const size_t lineEnd = bytes.find('\n');
    // The header line must end within the first 81 bytes; encodeSave builds it in an 80-byte
    // buffer.
    if (lineEnd == std::string_view::npos || lineEnd > 80) {
        why = "damaged: bad header";
        return false;
    }
    Reader r;
    // The reader sees only the header line, so its fields cannot run into the body.
    r.in = bytes.substr(0, lineEnd + 1);
    r.at = MAGIC.size() - 1; // the space before the version
    long long version = 0, length = 0;
    std::string_view hashText;
    // Version 0 or a non-number is damage, not an unknown version.
    if (!r.integer(version, 1, 1000000)) {
        why = "damaged: bad header";
        return false;
    }
    // Checked before the length and hash, so a newer file is named by its version even if the rest
    // of its header differs.
    if (version > SAVE_VERSION) {
        why = "made by a newer Emaki (save version " + std::to_string(version) + ")";
        return false;
    }
    uint64_t hash = 0;
    bool hashRead = false;
    // The hash must be exactly 16 lowercase hex digits, the form %016 PRIx64 writes; uppercase or
    // a short hash is a bad header.
    if (r.integer(length, 0, INT64_MAX) && r.field(hashText) && r.atLineEnd() && hashText.size() == 16 &&
        hashText.find_first_not_of("0123456789abcdef") == std::string_view::npos) {
        auto [ptr, ec] = std::from_chars(hashText.data(), hashText.data() + 16, hash, 16);
        hashRead = ec == std::errc() && ptr == hashText.data() + 16;
    }
    if (!hashRead) {
        why = "damaged: bad header";
        return false;
    }
    body = bytes.substr(lineEnd + 1);
    // A body cut short or with bytes added fails here, before hashing; for example 290 bytes where
    // the header says 300.
    if (body.size() != static_cast<unsigned long long>(length)) {
        why = "damaged: " + std::to_string(body.size()) + " bytes where the header says " + std::to_string(length);
        return false;
    }
    if (fnv1a(body) != hash) {
        why = "damaged: the contents do not match their checksum";
        return false;
    }
    return true;
}

} // namespace

std::string encodeSave(const SaveRecord &save)
{
    Writer w;
    w.word("time").integer(save.time).end();
    w.word("script").text(save.script).end();
    w.word("checkpoint").text(save.checkpoint).end();
    // The values go in as a blob because their own file form may hold newlines and spaces.
    w.word("values").blob(encodeLastingValues(save.values)).end();
    writeCamera(w, "camera", save.camera);
    writeCamera(w, "oldcamera", save.oldCamera);
    w.word("glide").number(save.cameraTargetX).number(save.cameraTargetY).number(save.cameraTargetZoom);
    w.number(save.cameraMoveSpeed).flag(save.cameraMoving).end();
    for (const SavedLayerSlot &s : save.backgrounds) writeSlot(w, "background", s);
    for (const SavedLayerSlot &s : save.characters) writeSlot(w, "character", s);
    // Omitted when no music is loaded; on load an empty path unloads the music.
    if (!save.musicPath.empty())
        w.word("music").flag(save.musicPlaying).number(save.musicSeconds).text(save.musicPath).end();
    // Page, choice and voice records follow the dialog record, which decodeSave requires before
    // them.
    if (save.dialogOpen) {
        w.word("dialog").integer(save.page).integer(save.choicePage).integer(save.selected).number(save.typingSpeed);
        w.number(save.charactersPerSecond).number(save.progress).flag(save.typed).end();
        for (const std::string &p : save.pages) w.word("page").text(p).end();
        for (const std::string &c : save.choices) w.word("choice").text(c).end();
        for (const std::string &v : save.voices) w.word("voice").text(v).end();
    }
    if (!save.thumbnail.empty()) {
        w.word("thumbnail").integer(save.thumbnailWidth).integer(save.thumbnailHeight).blob(save.thumbnail).end();
    }
    w.word("end").end();

    // The header is built last because it needs the body's size and hash; a 300-byte body gives
    // "EMAKI-SAVE 1 300 " followed by 16 hex digits and a newline.
    char header[80];
    // %.*s because MAGIC is a string_view with no terminator.
    std::snprintf(header, sizeof header, "%.*s%d %zu %016" PRIx64 "\n", static_cast<int>(MAGIC.size()), MAGIC.data(),
                  SAVE_VERSION, w.out.size(), fnv1a(w.out));
    return header + w.out;
}

bool decodeSave(std::string_view bytes, SaveRecord &out, std::string &why, bool headerOnly)
{
    std::string_view body;
    // The length and hash are checked over the whole body even when headerOnly stops reading
    // early.
    if (!checkedBody(bytes, body, why)) return false;
    Reader r;
    r.in = body;
    // Decoded into a local record, so out is changed only on success.
    SaveRecord save;
    bool seenTime = false, seenScript = false, seenEnd = false, seenDialog = false;
    // One record per turn: keyword, fields, then the newline; the loop stops at the end record or
    // at the first fault.
    while (!seenEnd && r.at < body.size()) {
        std::string_view key;
        if (!r.keyword(key)) break;
        bool ok = true;
        if (key == "time") {
            // Any long long is accepted as the time.
            ok = r.integer(save.time, INT64_MIN, INT64_MAX);
            seenTime = true;
        } else if (key == "script") {
            ok = r.text(save.script);
            seenScript = true;
        } else if (key == "checkpoint") {
            ok = r.text(save.checkpoint);
            // The header-only early return needs time and script seen, which encodeSave's order
            // gives; the other fields of out are left at their defaults.
            if (ok && headerOnly && seenTime && seenScript) {
                out = std::move(save);
                return true;
            }
        } else if (key == "values") {
            std::string_view values;
            ok = r.blob(values);
            std::string inner;
            // The values' own reason is kept, prefixed, as this record's fault.
            if (ok && !decodeLastingValues(values, save.values, inner)) ok = r.fail("values " + inner);
        } else if (key == "camera" || key == "oldcamera") {
            ok = readCamera(r, key == "camera" ? save.camera : save.oldCamera);
        } else if (key == "glide") {
            ok = r.number(save.cameraTargetX) && r.number(save.cameraTargetY) && r.number(save.cameraTargetZoom) &&
                 r.number(save.cameraMoveSpeed) && r.flag(save.cameraMoving);
        } else if (key == "background" || key == "character") {
            // Slots are appended in file order; where each goes back comes from its stored index,
            // not its position.
            auto &layer = key == "background" ? save.backgrounds : save.characters;
            layer.emplace_back();
            ok = readSlot(r, layer.back());
        } else if (key == "music") {
            ok = r.flag(save.musicPlaying) && r.number(save.musicSeconds) && r.text(save.musicPath);
        } else if (key == "dialog") {
            // Marked before the fields are read, so page, choice and voice records are allowed
            // after it.
            save.dialogOpen = seenDialog = true;
            // choicePage may be -1; page and selected must not be negative.
            ok = r.integer(save.page, 0, INT32_MAX) && r.integer(save.choicePage, -1, INT32_MAX) &&
                 r.integer(save.selected, 0, INT32_MAX) && r.number(save.typingSpeed) &&
                 r.number(save.charactersPerSecond) && r.number(save.progress) && r.flag(save.typed);
        } else if (key == "page" || key == "choice" || key == "voice") {
            auto &list = key == "page" ? save.pages : key == "choice" ? save.choices : save.voices;
            list.emplace_back();
            // A page, choice or voice record before any dialog record is damage.
            ok = seenDialog ? r.text(list.back()) : r.fail("a page without a dialog");
        } else if (key == "thumbnail") {
            std::string_view png;
            ok = r.integer(save.thumbnailWidth, 1, THUMBNAIL_MAX_SIDE) &&
                 r.integer(save.thumbnailHeight, 1, THUMBNAIL_MAX_SIDE) && r.blob(png);
            // Copied because png points into the caller's bytes.
            if (ok) save.thumbnail.assign(png);
        } else if (key == "end") {
            seenEnd = true;
        } else {
            // Unknown records are faults, not skipped; at most 20 bytes of the keyword are quoted.
            ok = r.fail("unknown record '" + std::string(key.substr(0, 20)) + "'");
        }
        // Every record, end included, must close with a newline.
        if (!ok || !r.lineEnd()) break;
    }
    if (!r.why.empty()) {
        why = r.why;
        return false;
    }
    // Bytes after the end record, a missing end, or no time or script make the file damaged; a
    // missing checkpoint just stays empty.
    if (!seenEnd || r.at != body.size() || !seenTime || !seenScript) {
        why = "damaged: records missing";
        return false;
    }
    // Example: with 3 pages, a saved page of 3 is damage, as are more voices than pages or a
    // selected choice past the last choice.
    if (save.dialogOpen && (save.pages.empty() || static_cast<size_t>(save.page) >= save.pages.size() ||
                            save.voices.size() > save.pages.size() ||
                            (!save.choices.empty() && static_cast<size_t>(save.selected) >= save.choices.size()))) {
        why = "damaged: the dialog's page is not one of its pages";
        return false;
    }
    out = std::move(save);
    return true;
}

//----------------------------------------------------------------------------
// Slots and folders
//----------------------------------------------------------------------------

bool validSlotName(std::string_view name)
{
    // 1 to 32 characters, each a letter, digit, '-' or '_'.
    if (name.empty() || name.size() > 32) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    // A name starting with a digit must be all digits with no leading zero: "3" passes, "03" and
    // "3a" fail, "a3" passes.
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
        // A number names the slot once: 3, never 03 beside it.
        if (name[0] == '0') return false;
        return name.find_first_not_of("0123456789") == std::string_view::npos;
    }
    return true;
}

std::string savesFolder()
{
    const std::string folder = dataFolder(gameIdentity());
    // An empty data folder stays empty, which callers read as "nowhere to save".
    return folder.empty() ? folder : folder + "/saves";
}

namespace {

// Temporary files of a process killed while it wrote (SLOT.save.tmpPID whose
// process is gone) are removed, the first time the folder is used.
bool folderSwept = false;

// Makes the folder and its parents; false with why set when one cannot be
// made or the folder cannot be written.
bool writableFolder(const std::string &folder, std::string &why)
{
    // access checks write and search permission on the folder after makeFolders has made it.
    if (!makeFolders(folder, why)) return false;
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void removeLeftTemporaries(const std::string &folder)
{
    // Runs once, until resetSaves clears folderSwept.
    if (folderSwept) return;
    folderSwept = true;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent *entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        const size_t mark = name.find(".save.tmp");
        if (mark == std::string_view::npos) continue;
        // 9 is the length of ".save.tmp"; the rest of the name must be a positive decimal pid, as
        // in "3.save.tmp1234".
        const std::string_view digits = name.substr(mark + 9);
        long long pid = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (ec != std::errc() || ptr != digits.data() + digits.size() || pid <= 0 || pid > INT32_MAX) continue;
        // kill with signal 0 only probes; the file is removed only when the process is known to be
        // gone (ESRCH), so one still running, or one signal 0 cannot reach, keeps its file.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink((folder + "/" + std::string(name)).c_str());
    }
    closedir(dir);
}

} // namespace

std::string saveFilePath(const std::string &slot)
{
    const std::string folder = savesFolder();
    if (!folder.empty()) removeLeftTemporaries(folder);
    return folder.empty() ? folder : folder + "/" + slot + ".save";
}

namespace {

// The file at path, when it is a regular file of at most SAVE_MAX_BYTES.
// 0: read, 1: missing, 2: failed (why set).
int readSaveBytes(const std::string &path, std::string &out, std::string &why)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO or device before fstat rejects anything
    // that is not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file or path is told apart from a failure so callers can say "empty slot".
        if (errno == ENOENT || errno == ENOTDIR) return 1;
        why = std::strerror(errno);
        return 2;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        why = "not a regular file";
        return 2;
    }
    // The size is checked before out is allocated.
    if (static_cast<unsigned long long>(info.st_size) > SAVE_MAX_BYTES) {
        close(fd);
        why = "larger than " + std::to_string(SAVE_MAX_BYTES >> 20) + " MiB";
        return 2;
    }
    out.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    // EINTR retries; a short read stops at end of file, and a file that shrank meanwhile is caught
    // by the header's length.
    while (got < out.size()) {
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    out.resize(got);
    return 0;
}

} // namespace

// A missing file gives "no such file"; any other read failure keeps readSaveBytes' reason.
bool readSave(const std::string &path, SaveRecord &out, std::string &why, bool headerOnly)
{
    std::string bytes;
    const int read = readSaveBytes(path, bytes, why);
    if (read == 1) why = "no such file";
    return read == 0 && decodeSave(bytes, out, why, headerOnly);
}

namespace {

//----------------------------------------------------------------------------
// Taking the state
//----------------------------------------------------------------------------

void takeLayer(const std::vector<TextureEngine> &layer, std::vector<SavedLayerSlot> &out)
{
    for (size_t i = 0; i < layer.size(); ++i) {
        const TextureEngine &slot = layer[i];
        // A slot without an image draws nothing; one being unloaded has no
        // file to come back from.
        if (slot.texture.id == 0 || slot.source.empty()) continue;
        SavedLayerSlot s;
        s.index = static_cast<int>(i);
        s.path = slot.source;
        s.x = slot.x;
        s.y = slot.y;
        s.width = slot.width;
        s.height = slot.height;
        // Stored relative to the current global scale and multiplied back in restoreLayer: slot
        // scale 1.5 with scale 0.75 is stored as 2, and loads as 2.0 when scale is then 1.0. A
        // zero scale stores the raw value.
        s.scaleFactor = scale != 0.0f ? slot.scale / scale : slot.scale;
        s.color = slot.color;
        s.shown = slot.drawTexture;
        s.alpha = slot.alpha;
        s.fadeSpeed = slot.fadeSpeed;
        out.push_back(std::move(s));
    }
}

// Copies the live state when saveGame is called, so the file shows the moment of the request even
// though it is written at the frame's end.
SaveRecord takeState(const std::string &checkpoint)
{
    SaveRecord save;
    save.time = static_cast<long long>(std::time(nullptr));
    save.script = luaExec;
    save.checkpoint = checkpoint;
    save.values = lastingValues(LastingSet::Playthrough);
    save.camera = camera;
    save.oldCamera = oldCamera;
    save.cameraTargetX = cameraTargetX;
    save.cameraTargetY = cameraTargetY;
    save.cameraTargetZoom = cameraTargetZoom;
    save.cameraMoveSpeed = cameraMoveSpeed;
    save.cameraMoving = isCameraMoving;
    takeLayer(backgroundTextures, save.backgrounds);
    takeLayer(characterTextures, save.characters);
    if (musicLoaded()) {
        save.musicPath = musicPath();
        save.musicPlaying = IsMusicStreamPlaying(music);
        save.musicSeconds = GetMusicTimePlayed(music);
    }
    // The dialog is taken only when its current page is one of its pages.
    if (showDialog && currentPage >= 0 && static_cast<size_t>(currentPage) < messageGlobal.size()) {
        save.dialogOpen = true;
        save.pages = messageGlobal;
        save.choices = choices;
        save.page = currentPage;
        save.choicePage = choicePage;
        // An out-of-range selection becomes 0, which decodeSave's check accepts.
        save.selected = selectedChoice >= 0 && static_cast<size_t>(selectedChoice) < choices.size() ? selectedChoice : 0;
        save.typingSpeed = typingSpeed;
        save.charactersPerSecond = dialogCharactersPerSecond;
        save.progress = textDisplayProgress;
        save.typed = textFullyDisplayed;
        bool anyVoice = false;
        // One voice per page; when every page's voice is empty the list is dropped and no voice
        // records are written.
        for (size_t i = 0; i < save.pages.size(); ++i) {
            save.voices.push_back(voiceOfPage(dialogOpenings, static_cast<int>(i)));
            anyVoice = anyVoice || !save.voices.back().empty();
        }
        if (!anyVoice) save.voices.clear();
    }
    return save;
}

//----------------------------------------------------------------------------
// The writer thread
//----------------------------------------------------------------------------

// A save asked for in this frame, waiting for the frame's pixels.
struct SaveRequest {
    // Named in the failure report.
    std::string slot;
    // Fixed when the request is made.
    std::string path;
    // The state taken at request time; its thumbnail fields are filled in by the worker.
    SaveRecord record;
};

// What one worker run writes: every request of a frame, with the frame. The
// worker touches nothing else; the main thread reads failures after the join.
struct WriteJob {
    std::vector<SaveRequest> requests;
    Image frame = {};
    std::vector<std::string> failures; // "slot\tpath\twhy"
    // Set by the worker last, with release; savesFrameEnd reads it with acquire and joins only
    // then, so a frame does not wait on a write in progress.
    std::atomic<bool> done{false};
};

// Filled by saveGame during a frame and moved into a job by startWrites.
std::vector<SaveRequest> requests; // this frame's
// Owned here; the worker gets a raw pointer, and the job is freed only after the join, in
// reportJob or resetSaves.
std::unique_ptr<WriteJob> job;     // the one being written
std::thread worker;
// While held, used for thumbnails instead of reading the screen; startWrites gets a copy.
Image heldFrame = {};              // the scene under the save screen
bool holdFrameAsked = false;

// The frame shrunk to the thumbnail and encoded as PNG, on the worker.
std::string thumbnailPng(const Image &frame, int &width, int &height)
{
    // No frame gives an empty string, and the saves are written without a thumbnail.
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0) return {};
    Image small = ImageCopy(frame);
    if (small.data == nullptr) return {};
    // R8G8B8 drops the alpha before resizing and PNG export.
    ImageFormat(&small, PIXELFORMAT_UNCOMPRESSED_R8G8B8);
    width = std::min(THUMBNAIL_WIDTH, small.width);
    // Height keeps the aspect ratio: 1920x1080 gives 256x144; a 100x2000 frame keeps width 100,
    // and its height of 2000 is clamped to 1024.
    height = std::clamp(static_cast<int>(std::lround(static_cast<double>(small.height) * width / small.width)), 1,
                        THUMBNAIL_MAX_SIDE);
    ImageResize(&small, width, height);
    int size = 0;
    unsigned char *png = ExportImageToMemory(small, ".png", &size);
    UnloadImage(small);
    std::string bytes;
    if (png && size > 0) bytes.assign(reinterpret_cast<const char *>(png), static_cast<size_t>(size));
    MemFree(png);
    return bytes;
}

// One thumbnail per frame is shared by each request; each save is encoded and written on its own,
// and failures are only collected here as "slot\tpath\twhy" for the main thread to print.
void writeJob(WriteJob *work)
{
    int width = 0, height = 0;
    const std::string png = thumbnailPng(work->frame, width, height);
    for (SaveRequest &request : work->requests) {
        request.record.thumbnail = png;
        request.record.thumbnailWidth = png.empty() ? 0 : width;
        request.record.thumbnailHeight = png.empty() ? 0 : height;
        std::string why;
        if (!writeFileAtomically(request.path, encodeSave(request.record), why))
            work->failures.push_back(request.slot + "\t" + request.path + "\t" + why);
    }
    work->done.store(true, std::memory_order_release);
}

void reportJob()
{
    // Splits at the first two tabs; anything after the second tab, tabs included, is the reason.
    for (const std::string &failure : job->failures) {
        const size_t a = failure.find('\t');
        const size_t b = failure.find('\t', a + 1);
        debugWriteln("Save slot ", failure.substr(0, a), ": cannot write ", failure.substr(a + 1, b - a - 1), ": ",
                     failure.substr(b + 1));
    }
    // The frame is freed and the job dropped here, on the main thread, after the worker has been
    // joined.
    UnloadImage(job->frame);
    job.reset();
}

void joinWorker()
{
    // Blocks until the writes finish; loading, listing, deleting and thumbnails call this first so
    // they see finished files.
    if (worker.joinable()) worker.join();
    if (job) reportJob();
}

// The pixels drawn so far in this frame (the window's alpha is dropped with
// the thumbnail's RGB).
Image readFrame()
{
    // Pending draws are flushed first so the screen read includes everything drawn in this frame.
    rlDrawRenderBatchActive();
    return LoadImageFromScreen();
}

void startWrites(Image frame)
{
    // The previous job is joined and reported first, so at most one worker and one job exist.
    joinWorker();
    job = std::make_unique<WriteJob>();
    // swap leaves requests empty for the next frame.
    job->requests.swap(requests);
    job->frame = frame;
    try {
        // When thread creation throws, writeJob runs here; done is then set and the next
        // joinWorker reports the job, with nothing to join.
        worker = std::thread(writeJob, job.get());
    } catch (const std::system_error &) {
        // No thread to be had: written here, late rather than never.
        writeJob(job.get());
    }
}

//----------------------------------------------------------------------------
// Loading
//----------------------------------------------------------------------------

struct PendingLoad {
    bool waiting = false;  // read, its script not yet started
    bool started = false;  // its script's top level is running
    bool chainDue = false; // the game frame chains its script
    // For the log line once loaded.
    std::string slot;
    // The decoded save, or a copy of a request not yet written.
    SaveRecord record;
};

// One load at a time: a second loadGame before the script starts replaces the first.
PendingLoad pending;
// Cleared at each script start and set from the loaded save's record.
std::string checkpoint;

void restoreLayer(const std::vector<SavedLayerSlot> &slots, bool characters)
{
    for (const SavedLayerSlot &s : slots) {
        TextureEngine placed;
        placed.x = s.x;
        placed.y = s.y;
        placed.width = s.width;
        placed.height = s.height;
        // Reverses takeLayer: the stored factor times the current global scale.
        placed.scale = s.scaleFactor * scale;
        placed.color = s.color;
        placed.drawTexture = s.shown;
        placed.alpha = s.alpha;
        placed.fadeSpeed = s.fadeSpeed;
        if (characters) restoreCharacterSlot(s.index, s.path, placed);
        else restoreBackgroundSlot(s.index, s.path, placed);
    }
}

void restoreScene(SaveRecord &save)
{
    // Clearing first means slots the save does not hold are gone rather than left from the running
    // scene.
    clearLayers();
    restoreLayer(save.backgrounds, false);
    restoreLayer(save.characters, true);
    placeCamera(save.camera, save.oldCamera, save.cameraTargetX, save.cameraTargetY, save.cameraTargetZoom,
                save.cameraMoveSpeed, save.cameraMoving);
    if (save.musicPath.empty()) unloadMusic();
    else resumeMusic(save.musicPath, save.musicPlaying, save.musicSeconds);
    if (save.dialogOpen) {
        DialogOpening opening;
        // Pages, choices and voices are moved out of save, so this runs once per load;
        // endGameScriptStart resets pending right after.
        opening.pages = std::move(save.pages);
        opening.labels = std::move(save.choices);
        opening.setsAnswerPage = true;
        opening.answerPage = save.choicePage;
        opening.setsTypingSpeed = true;
        opening.typingSpeed = save.typingSpeed;
        const size_t pageCount = opening.pages.size();
        openDialog(std::move(opening));
        restoreDialogPage(save.page, save.progress, save.typed, save.selected, save.charactersPerSecond);
        if (!save.voices.empty()) {
            // decodeSave allows fewer voices than pages; the list is padded to the page count.
            save.voices.resize(pageCount);
            setDialogVoices(dialogOpenings, std::move(save.voices));
        }
    } else {
        closeDialogNow();
    }
}

} // namespace

//----------------------------------------------------------------------------
// Saving, loading, listing
//----------------------------------------------------------------------------

bool saveGame(const std::string &slot, const std::string &checkpointName, std::string &why)
{
    // Refused on the title screen or with no running script, since the save records that script.
    if (currentGameState != GAME_STATE_GAME || luaExec.empty()) {
        why = "saves are made while the game plays, not on the title screen";
        return false;
    }
    const std::string path = saveFilePath(slot);
    if (path.empty()) {
        why = "no folder to keep saves in (HOME is not set)";
        debugWriteln("Save slot ", slot, ": ", why);
        return false;
    }
    // The folder is made and tried here, so that the script hears of a folder
    // it cannot write at once; a write failing later is reported in a line.
    const std::string folder = savesFolder();
    // Tried here, so the script learns of a folder it cannot write at once; the file itself is
    // written later, at the frame's end.
    if (!writableFolder(folder, why)) {
        why = "cannot write in " + folder + ": " + why;
        debugWriteln("Save slot ", slot, ": ", why);
        return false;
    }
    // true means queued, not written; an empty checkpointName takes the current checkpoint.
    requests.push_back(SaveRequest{slot, path, takeState(checkpointName.empty() ? checkpoint : checkpointName)});
    return true;
}

bool loadGame(const std::string &slot, std::string &why)
{
    const std::string path = saveFilePath(slot);
    if (path.empty()) {
        why = "no folder to keep saves in (HOME is not set)";
        return false;
    }
    // Joined so the file read below is the last one written.
    joinWorker();
    // A save of this frame not yet written is the slot's newest.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->slot != slot) continue;
        // waiting and chainDue set: the game frame chains to the save's script, and
        // beginGameScript then applies the values.
        pending = PendingLoad{true, false, true, slot, it->record};
        return true;
    }
    std::string bytes;
    const int read = readSaveBytes(path, bytes, why);
    if (read == 1) {
        why = "slot " + slot + " is empty";
        return false;
    }
    SaveRecord record;
    // Unreadable and damaged files are both logged with the path and reason.
    if (read == 2 || !decodeSave(bytes, record, why)) {
        debugWriteln("Save slot ", slot, ": ", path, " cannot be loaded (", why, ")");
        return false;
    }
    pending = PendingLoad{true, false, true, slot, std::move(record)};
    return true;
}

bool loadChainDue(std::string &script)
{
    // Returns the script at most once per load: chainDue is cleared here.
    if (!pending.waiting || !pending.chainDue) return false;
    pending.chainDue = false;
    script = pending.record.script;
    return true;
}

bool loadWaiting() { return pending.waiting; }

// Each .save file with a valid name is listed, a damaged one with its reason; unwritten requests
// of this frame replace or add entries.
std::vector<SlotInfo> listSaves()
{
    joinWorker();
    std::vector<SlotInfo> slots;
    const std::string folder = savesFolder();
    if (!folder.empty()) {
        removeLeftTemporaries(folder);
        if (DIR *dir = opendir(folder.c_str())) {
            while (const dirent *entry = readdir(dir)) {
                const std::string_view name(entry->d_name);
                // A bare ".save" and temporaries such as "3.save.tmp1234" do not end in ".save"
                // after a slot name and are skipped.
                if (name.size() <= 5 || name.substr(name.size() - 5) != ".save") continue;
                const std::string slot(name.substr(0, name.size() - 5));
                if (!validSlotName(slot)) continue;
                SlotInfo info;
                info.slot = slot;
                std::string bytes;
                SaveRecord record;
                // Header-only decode, though the whole body is still hashed; a file that vanished
                // leaves no reason, so "cannot be read" is given.
                if (readSaveBytes(folder + "/" + std::string(name), bytes, info.damaged) == 0 &&
                    decodeSave(bytes, record, info.damaged, true)) {
                    info.script = record.script;
                    info.checkpoint = record.checkpoint;
                    info.time = record.time;
                } else if (info.damaged.empty()) {
                    info.damaged = "cannot be read";
                }
                slots.push_back(std::move(info));
            }
            closedir(dir);
        }
    }
    for (const SaveRequest &request : requests) {
        // Field order: slot, script, checkpoint, time, no damage reason.
        SlotInfo info{request.slot, request.record.script, request.record.checkpoint, request.record.time, {}};
        auto same = std::find_if(slots.begin(), slots.end(), [&](const SlotInfo &s) { return s.slot == request.slot; });
        if (same != slots.end()) *same = std::move(info);
        else slots.push_back(std::move(info));
    }
    // Numbered slots come first, ordered by length then text, which is numeric order since they
    // have no leading zeros; named slots follow in byte order. Example: 1, 2, 10, auto, quick.
    std::sort(slots.begin(), slots.end(), [](const SlotInfo &a, const SlotInfo &b) {
        const bool an = std::isdigit(static_cast<unsigned char>(a.slot[0])) != 0;
        const bool bn = std::isdigit(static_cast<unsigned char>(b.slot[0])) != 0;
        if (an != bn) return an;
        if (an && a.slot.size() != b.slot.size()) return a.slot.size() < b.slot.size();
        return a.slot < b.slot;
    });
    return slots;
}

bool deleteSave(const std::string &slot)
{
    // Queued requests for the slot are dropped so the frame's end does not bring it back; true
    // only when a file was removed.
    joinWorker();
    std::erase_if(requests, [&](const SaveRequest &r) { return r.slot == slot; });
    const std::string path = saveFilePath(slot);
    return !path.empty() && unlink(path.c_str()) == 0;
}

std::string saveThumbnail(const std::string &slot)
{
    joinWorker();
    std::string bytes, why;
    SaveRecord record;
    // A full decode, since the thumbnail record comes near the end; any failure gives an empty
    // string.
    if (readSaveBytes(saveFilePath(slot), bytes, why) != 0 || !decodeSave(bytes, record, why)) return {};
    return record.thumbnail;
}

const std::string &currentCheckpoint() { return checkpoint; }

void setCheckpoint(const std::string &name) { checkpoint = name; }

std::string saveDateText(long long time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    char text[32] = "";
    // Local time; when localtime_r fails the text stays empty.
    if (localtime_r(&t, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

//----------------------------------------------------------------------------
// The game phase's hooks
//----------------------------------------------------------------------------

std::string firstGameScript(const std::string &settingsScript)
{
    // When a load is waiting as the game starts, its script runs instead of the settings' script,
    // and chainDue is cleared so it is not chained a second time.
    if (!pending.waiting) return settingsScript;
    pending.chainDue = false;
    return pending.record.script;
}

void beginGameScript(const std::string &path)
{
    // Every script start clears the checkpoint; only the loaded script gets the saved one back.
    checkpoint.clear();
    if (!pending.waiting) return;
    // Example: load slot 1 for a.lua, then loadScript b.lua in the same frame: b.lua starts, and
    // the load is dropped.
    if (pending.record.script != path) {
        // A loadScript made after the load took its place.
        pending = PendingLoad{};
        return;
    }
    // The playthrough values are put in and marked changed before the script's top level runs, so
    // that code sees them.
    pending.waiting = false;
    pending.started = true;
    checkpoint = pending.record.checkpoint;
    lastingValues(LastingSet::Playthrough) = pending.record.values;
    lastingValuesChanged(LastingSet::Playthrough);
    debugWriteln("Save slot ", pending.slot, " loaded: ", path,
                 checkpoint.empty() ? std::string() : " at checkpoint " + checkpoint);
}

void endGameScriptStart()
{
    // Runs after the top level, so the saved scene replaces whatever the top level drew or played.
    if (!pending.started) return;
    pending.started = false;
    restoreScene(pending.record);
    pending = PendingLoad{};
}

void savesFrameEnd()
{
    // Joined only once done, so a frame never waits on a write.
    if (job && job->done.load(std::memory_order_acquire)) joinWorker();
    // The held frame is read at the end of the frame that asked, so it holds that frame's whole
    // scene.
    if (holdFrameAsked) {
        holdFrameAsked = false;
        UnloadImage(heldFrame);
        heldFrame = readFrame();
    }
    if (requests.empty()) return;
    // The held frame is copied because the job frees its own frame; heldFrame stays for later
    // saves.
    startWrites(heldFrame.data ? ImageCopy(heldFrame) : readFrame());
}

void holdSceneFrame() { holdFrameAsked = true; }

void releaseSceneFrame()
{
    // Also cancels a hold asked for in this frame that has not yet been read.
    holdFrameAsked = false;
    UnloadImage(heldFrame);
    heldFrame = Image{};
}

void finishSaveWrites()
{
    // A save asked for in a frame that never ended is written without its
    // picture.
    if (!requests.empty()) startWrites(Image{});
    // Waits for every write, this one included, and reports failures.
    joinWorker();
}

void resetSaves()
{
    // Waits for a write in progress, then drops the job without reporting its failures.
    if (worker.joinable()) worker.join();
    job.reset();
    requests.clear();
    heldFrame = Image{};
    holdFrameAsked = false;
    pending = PendingLoad{};
    checkpoint.clear();
    // The next use of the saves folder sweeps it again.
    folderSwept = false;
}
