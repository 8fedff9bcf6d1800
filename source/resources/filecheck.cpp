// resources.filecheck: font, image and sound files checked before raylib reads them.
#include "resources/filecheck.h"

#include "system/abstraction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileCheck verdict(FileVerdict kind, std::string reason)
{
    FileCheck check;
    check.verdict = kind;
    check.reason = std::move(reason);
    return check;
}

FileCheck refused(std::string reason) { return verdict(FileVerdict::Refused, std::move(reason)); }

FileStamp stampOf(const struct stat &info)
{
    return FileStamp{true, static_cast<long long>(info.st_size),
                     static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                     static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

// Whether the file described is a non-empty regular file.
bool readableKind(const struct stat &info, FileCheck &why)
{
    if (S_ISDIR(info.st_mode)) {
        why = verdict(FileVerdict::Unreadable, "is a directory");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        // A FIFO, a device or a socket: raylib's read would wait for a writer
        // for ever, or never end.
        why = refused("it is not a regular file");
        return false;
    }
    if (info.st_size <= 0) {
        why = verdict(FileVerdict::Unreadable, "is empty");
        return false;
    }
    return true;
}

// Whether the path names a non-empty regular file; the size goes to size.
bool readableFile(const std::string &path, uint64_t &size, FileCheck &why)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        why = verdict(FileVerdict::Unreadable, "cannot be opened");
        return false;
    }
    if (!readableKind(info, why)) return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

// Reads through an open descriptor: at offsets, or a byte at a time from a
// position (buffered).
struct FileReader {
    int fd = -1;
    uint64_t position = 0;
    unsigned char buffer[4096] = {};
    uint64_t bufferStart = 0;
    size_t buffered = 0;
};

// Reads count bytes at offset; false when the file holds fewer.
bool readAt(FileReader &in, uint64_t offset, unsigned char *out, size_t count)
{
    while (count > 0) {
        const ssize_t got = pread(in.fd, out, count, static_cast<off_t>(offset));
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

// The byte at the reader's position, moving past it; -1 at the end.
int nextByte(FileReader &in)
{
    if (in.position < in.bufferStart || in.position >= in.bufferStart + in.buffered) {
        const ssize_t got = pread(in.fd, in.buffer, sizeof in.buffer, static_cast<off_t>(in.position));
        in.bufferStart = in.position;
        in.buffered = got > 0 ? static_cast<size_t>(got) : 0;
        if (in.buffered == 0) return -1;
    }
    return in.buffer[in.position++ - in.bufferStart];
}

uint32_t be16(const unsigned char *p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t be32(const unsigned char *p) { return be16(p) << 16 | be16(p + 2); }
uint32_t le16(const unsigned char *p) { return static_cast<uint32_t>(p[1]) << 8 | p[0]; }
uint32_t le32(const unsigned char *p) { return le16(p + 2) << 16 | le16(p); }
uint64_t le64(const unsigned char *p) { return static_cast<uint64_t>(le32(p + 4)) << 32 | le32(p); }

//----------------------------------------------------------------------------
// TrueType and OpenType
//----------------------------------------------------------------------------

struct Table {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool present = false;
};

bool sfntTag(const unsigned char *p)
{
    return be32(p) == 0x00010000u || std::memcmp(p, "true", 4) == 0 || std::memcmp(p, "OTTO", 4) == 0 ||
           std::memcmp(p, "typ1", 4) == 0 || std::memcmp(p, "1\0\0\0", 4) == 0;
}

std::string tableName(const char *tag) { return std::string("'") + tag + "' table"; }

// The cmap's encoding records and the subtables they point to lie inside it.
std::string cmapProblem(const unsigned char *cmap, uint64_t length)
{
    uint64_t records = be16(cmap + 2);
    if (4 + 8 * records > length) return "its 'cmap' table is shorter than its encoding records";
    for (uint64_t i = 0; i < records; i++) {
        uint64_t at = be32(cmap + 4 + 8 * i + 4);
        if (at + 8 > length) return "its 'cmap' table points past its own end";
        uint32_t format = be16(cmap + at);
        uint64_t size = format >= 8 && format != 14 ? be32(cmap + at + 4) : be16(cmap + at + 2);
        if (format == 14) size = be32(cmap + at + 2);
        if (at + size > length) return "its 'cmap' table points past its own end";
        // The segment and group arrays the reader walks, against the table
        // (a large subtable's own 16-bit length may have wrapped).
        uint64_t arrays = 0;
        if (format == 4) arrays = 16 + 4 * static_cast<uint64_t>(be16(cmap + at + 6));
        if ((format == 12 || format == 13) && at + 16 <= length)
            arrays = 16 + 12 * static_cast<uint64_t>(be32(cmap + at + 12));
        if (at + arrays > length) return "its 'cmap' table points past its own end";
    }
    return "";
}

std::string fontProblem(const std::vector<unsigned char> &data)
{
    const uint64_t size = data.size();
    const unsigned char *p = data.data();
    if (size < 12) return "it is too short to be a TrueType or OpenType font";
    // raylib reads the font at the start of the file, never one out of a
    // collection.
    if (std::memcmp(p, "ttcf", 4) == 0) return "it is a font collection, not a single font";
    if (!sfntTag(p)) return "it is not a TrueType or OpenType font";
    uint64_t count = be16(p + 4);
    if (count == 0) return "it has no tables";
    uint64_t directoryEnd = 12 + 16 * count;
    if (directoryEnd > size) return "its table directory runs past the end of the file";

    const std::array<const char *, 8> wanted = {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf", "CFF "};
    std::array<Table, 8> tables;
    for (uint64_t i = 0; i < count; i++) {
        const unsigned char *record = p + 12 + 16 * i;
        uint64_t offset = be32(record + 8);
        uint64_t length = be32(record + 12);
        char tag[5] = {static_cast<char>(record[0]), static_cast<char>(record[1]), static_cast<char>(record[2]),
                       static_cast<char>(record[3]), 0};
        for (char &c : tag)
            if (c != 0 && !std::isprint(static_cast<unsigned char>(c))) c = '?';
        if (offset + length > size) return "its " + tableName(tag) + " runs past the end of the file";
        for (size_t t = 0; t < wanted.size(); t++) {
            if (std::memcmp(record, wanted[t], 4) == 0 && !tables[t].present) tables[t] = Table{offset, length, true};
        }
    }
    const Table &cmap = tables[0], &head = tables[1], &hhea = tables[2], &hmtx = tables[3], &maxp = tables[4],
                &loca = tables[5], &glyf = tables[6], &cff = tables[7];
    // The smallest sizes hold every field the reader takes at a fixed place.
    const std::array<std::pair<const Table *, uint64_t>, 5> required = {
        {{&cmap, 4}, {&head, 54}, {&hhea, 36}, {&hmtx, 4}, {&maxp, 6}}};
    for (size_t t = 0; t < required.size(); t++) {
        if (!required[t].first->present) return "it has no " + tableName(wanted[t]);
        if (required[t].first->length < required[t].second) return "its " + tableName(wanted[t]) + " is too short";
    }
    if (!(glyf.present && loca.present) && !cff.present) return "it has neither glyph outlines nor CFF data";
    std::string problem = cmapProblem(p + cmap.offset, cmap.length);
    if (!problem.empty()) return problem;

    uint64_t glyphs = be16(p + maxp.offset + 4);
    uint64_t longMetrics = be16(p + hhea.offset + 34);
    if (longMetrics == 0) return "its 'hhea' table names no horizontal metrics";
    uint64_t metricsSize = 4 * longMetrics + (glyphs > longMetrics ? 2 * (glyphs - longMetrics) : 0);
    if (metricsSize > hmtx.length) return "its 'hmtx' table is shorter than its glyphs need";

    if (glyf.present && loca.present) {
        bool longOffsets = be16(p + head.offset + 50) != 0;
        uint64_t entry = longOffsets ? 4 : 2;
        if ((glyphs + 1) * entry > loca.length) return "its 'loca' table is shorter than its glyphs need";
        for (uint64_t g = 0; g <= glyphs; g++) {
            const unsigned char *at = p + loca.offset + g * entry;
            uint64_t offset = longOffsets ? be32(at) : 2 * static_cast<uint64_t>(be16(at));
            if (offset > glyf.length) return "its 'loca' table points past the end of its 'glyf' table";
        }
    }
    return "";
}

//----------------------------------------------------------------------------
// BMFont (text .fnt with PNG pages)
//----------------------------------------------------------------------------

// raylib reads a .fnt a line at a time into a 256-byte buffer, up to a line
// feed or 255 bytes, without looking for the end of the text; it takes the
// fields it wants from each line with strstr and sscanf, without checking
// that strstr found them; and it cuts each glyph out of the page image
// without checking the rectangle against the image.
struct BMFontReader {
    const std::string &text;
    size_t at = 0;

    // The next line as raylib's reader takes it; false where it would read
    // past the end of the text.
    bool next(std::string &line)
    {
        size_t count = 0;
        while (count < 255 && at + count < text.size() && text[at + count] != '\n') count++;
        if (count < 255 && at + count >= text.size()) return false;
        line = text.substr(at, count);
        at += count + 1;
        return true;
    }
};

// The size of a PNG file from its header; false for anything else.
bool pngSize(const std::string &path, uint64_t &width, uint64_t &height)
{
    OpenedFile file;
    if (openFile(path, file).verdict != FileVerdict::Readable) return false;
    FileReader in{file.fd};
    unsigned char header[24];
    if (!readAt(in, 0, header, sizeof header)) return false;
    if (std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0) return false;
    width = be32(header + 16);
    height = be32(header + 20);
    return true;
}

std::string bmfontProblem(const std::string &text, const std::string &directory)
{
    const std::string cut = "it ends inside a line (every line needs its line feed)";
    BMFontReader reader{text};
    std::string line;
    if (!reader.next(line) || !reader.next(line)) return cut;
    size_t field = line.find("lineHeight");
    if (field == std::string::npos) return "its second line has no lineHeight";
    int lineHeight = 0, base = 0, width = 0, height = 0, pages = 1;
    int read = std::sscanf(line.c_str() + field, "lineHeight=%i base=%i scaleW=%i scaleH=%i pages=%i", &lineHeight,
                           &base, &width, &height, &pages);
    if (read < 4) return ""; // raylib gives up on such a file by itself
    if (pages < 1) return "it names no pages";
    if (pages > 8) pages = 8;
    std::string firstPage;
    for (int i = 0; i < pages; i++) {
        if (!reader.next(line)) return cut;
        field = line.find("file");
        if (field == std::string::npos) return "a page line has no file";
        char name[129] = {};
        if (std::sscanf(line.c_str() + field, "file=\"%128[^\"]\"", name) < 1) return "";
        if (i == 0) firstPage = name;
    }
    if (!reader.next(line)) return cut;
    field = line.find("count");
    if (field == std::string::npos) return "its chars line has no count";
    int count = 0;
    if (std::sscanf(line.c_str() + field, "count=%i", &count) < 1) return "";
    if (count < 1) return "it names no glyphs";
    if (static_cast<size_t>(count) > text.size()) return "it names more glyphs than it has lines";

    // The glyphs are cut out of the first page image, or out of the pages
    // stacked at the scale size when there are more. A page raylib cannot
    // load gives an image with no pixels, which it copies nothing from.
    uint64_t areaWidth = 0, areaHeight = 0;
    std::string pagePath = directory + "/" + firstPage;
    FileCheck pageFile;
    uint64_t pageBytes = 0;
    if (readableFile(pagePath, pageBytes, pageFile)) {
        if (pages > 1) {
            areaWidth = width > 0 ? static_cast<uint64_t>(width) : 0;
            areaHeight = height > 0 ? static_cast<uint64_t>(height) * static_cast<uint64_t>(pages) : 0;
        } else if (!pngSize(pagePath, areaWidth, areaHeight)) {
            return "its page image " + firstPage + " is not a PNG file";
        }
    }
    for (int i = 0; i < count; i++) {
        if (!reader.next(line)) return cut;
        int id, x, y, w, h, offsetX, offsetY, advance, page;
        const char *glyphLine = "char id=%i x=%i y=%i width=%i height=%i xoffset=%i yoffset=%i xadvance=%i page=%i";
        if (std::sscanf(line.c_str(), glyphLine, &id, &x, &y, &w, &h, &offsetX, &offsetY, &advance, &page) != 9)
            return "glyph line " + std::to_string(i + 1) + " is not a whole char line";
        int64_t top = static_cast<int64_t>(y) + static_cast<int64_t>(height) * page;
        if (areaWidth == 0 && areaHeight == 0) continue;
        if (x < 0 || top < 0 || w < 0 || h < 0 || static_cast<uint64_t>(x) + static_cast<uint64_t>(w) > areaWidth ||
            static_cast<uint64_t>(top) + static_cast<uint64_t>(h) > areaHeight)
            return "glyph " + std::to_string(id) + " lies outside its page image";
    }
    return "";
}

//----------------------------------------------------------------------------
// DDS
//----------------------------------------------------------------------------

//----------------------------------------------------------------------------
// Image size from the header
//----------------------------------------------------------------------------

// A JPEG's size, from its first start-of-frame segment. The scan reads the
// markers as the decoder does: fill bytes (0xFF) before a marker, and any
// bytes between one segment and the next marker, are skipped, so that a
// file the decoder reads cannot hide its size from the scan. Each step moves
// on, and the file's end ends the scan.
bool jpegSize(FileReader &in, uint64_t &width, uint64_t &height, unsigned &components)
{
    in.position = 0;
    constexpr int end = -1;
    const auto marker = [&in]() { // the next marker's kind, or end
        int byte;
        do {
            byte = nextByte(in);
        } while (byte != 0xFF && byte != end);
        while (byte == 0xFF) byte = nextByte(in);
        return byte;
    };
    if (marker() != 0xD8) return false; // no start of image
    for (;;) {
        const int kind = marker();
        if (kind == end) return false;
        if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD8)) continue; // no length follows
        // Its length, then a frame header's precision, height, width and components.
        unsigned char segment[8] = {};
        if (!readAt(in, in.position, segment, 7)) return false;
        in.position += 7;
        if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC) {
            height = be16(segment + 3);
            width = be16(segment + 5);
            readAt(in, in.position, segment + 7, 1);
            components = segment[7];
            return true;
        }
        const uint32_t length = be16(segment);
        if (length < 2) return false; // the decoder refuses it too
        in.position = in.position - 7 + length;
    }
}

// The size an image's header declares, read before anything is decoded: a
// 22-byte QOI file can name 19999 x 19999 pixels, which the decoder
// allocates (1.6 GB) and fills for seconds. raylib hands PNG, BMP, JPEG and
// GIF files to one decoder that goes by their content, QOI and DDS files to
// readers of their own by the extension. Returns false when the header is
// none of these (the decoder then refuses the file by itself). halves is
// the least the decoder keeps of a pixel, in half bytes (a DXT1 block holds
// half a byte a pixel).
bool declaredImageSize(FileReader &in, const std::string &path, uint64_t &width, uint64_t &height,
                       unsigned &halves)
{
    unsigned char h[32] = {};
    readAt(in, 0, h, sizeof h); // a shorter file leaves zeros, which match no header
    halves = 2;
    if (hasFileExtension(path, ".qoi")) {
        if (std::memcmp(h, "qoif", 4) != 0) return false;
        width = be32(h + 4);
        height = be32(h + 8);
        halves = h[12] == 4 ? 8 : 6;
        return true;
    }
    if (hasFileExtension(path, ".dds")) {
        if (std::memcmp(h, "DDS ", 4) != 0) return false;
        height = le32(h + 12);
        width = le32(h + 16);
        halves = 1;
        return true;
    }
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) {
        if (std::memcmp(h + 12, "IHDR", 4) != 0) return false; // the decoder refuses it
        width = be32(h + 16);
        height = be32(h + 20);
        const unsigned colourType = h[25];
        halves = 2 * (colourType == 6 ? 4 : colourType == 4 ? 2 : colourType == 0 ? 1 : 3);
        return true;
    }
    if (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0) {
        width = le16(h + 6); // the logical screen, which the decoder allocates
        height = le16(h + 8);
        halves = 8;
        return true;
    }
    if (h[0] == 'B' && h[1] == 'M') {
        if (le32(h + 14) == 12) { // the old OS/2 header: 16-bit sizes
            width = le16(h + 18);
            height = le16(h + 20);
        } else {
            const int32_t w = static_cast<int32_t>(le32(h + 18)), ht = static_cast<int32_t>(le32(h + 22));
            width = static_cast<uint64_t>(w < 0 ? -static_cast<int64_t>(w) : w);
            height = static_cast<uint64_t>(ht < 0 ? -static_cast<int64_t>(ht) : ht); // negative: rows top down
        }
        halves = 6;
        return true;
    }
    unsigned components = 1;
    if (h[0] == 0xFF && jpegSize(in, width, height, components)) {
        halves = components >= 3 ? 6 : 2;
        return true;
    }
    return false;
}

std::string imageSizeProblem(FileReader &in, const std::string &path)
{
    unsigned char signature[16] = {};
    // The decoder once skipped CgBI chunks (an iPhone build step's) before
    // IHDR, and with them this check's size; it now refuses them as any
    // other first chunk but IHDR.
    if (readAt(in, 0, signature, sizeof signature) && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0 &&
        std::memcmp(signature + 12, "CgBI", 4) == 0)
        return "its first chunk is CgBI, not IHDR";
    uint64_t width = 0, height = 0;
    unsigned halves = 0;
    if (!declaredImageSize(in, path, width, height, halves)) return "";
    // The whole area is bounded when the image is loaded, by the texture
    // memory the engine may hold (resources), before anything is decoded.
    if (width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE) return "";
    return "its header names " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, beyond the limit of " + std::to_string(MAX_IMAGE_SIDE) + " a side";
}

// The bytes of pixel data raylib's DDS reader takes for an image: every
// mipmap level the header names (no more than the chain down to 1x1 holds),
// each half the one before, compressed levels in whole 4x4 blocks.
uint64_t ddsDataSize(uint64_t width, uint64_t height, uint64_t mipmaps, uint64_t bytesPerPixel, uint64_t blockBytes)
{
    uint64_t levels = 1;
    for (uint64_t side = std::max(width, height); side > 1; side /= 2) levels++;
    if (mipmaps > levels) mipmaps = levels;
    if (mipmaps == 0) mipmaps = 1;
    uint64_t total = 0;
    for (uint64_t i = 0; i < mipmaps; i++) {
        total += blockBytes > 0 ? ((width + 3) / 4) * ((height + 3) / 4) * blockBytes : width * height * bytesPerPixel;
        width = std::max<uint64_t>(width / 2, 1);
        height = std::max<uint64_t>(height / 2, 1);
    }
    return total;
}

// raylib's DDS reader would refuse a file shorter than its pixel data with a
// line of its own; this check says which file and why.
std::string ddsProblem(FileReader &in, uint64_t size)
{
    unsigned char header[128];
    if (!readAt(in, 0, header, sizeof header)) return "its header runs past the end of the file";
    if (std::memcmp(header, "DDS ", 4) != 0) return "it is not a DDS file";
    uint64_t height = le32(header + 12), width = le32(header + 16);
    uint64_t mipmaps = le32(header + 28);
    uint32_t flags = le32(header + 80), fourcc = le32(header + 84), bits = le32(header + 88);
    uint32_t alphaMask = le32(header + 104);
    uint64_t bytesPerPixel = 0, blockBytes = 0;
    if (bits == 16 && (flags == 0x40 || (flags == 0x41 && (alphaMask == 0x8000 || alphaMask == 0xF000))))
        bytesPerPixel = 2;
    else if (flags == 0x40 && bits == 24) bytesPerPixel = 3;
    else if (flags == 0x41 && bits == 32) bytesPerPixel = 4;
    else if ((flags == 0x04 || flags == 0x05) && fourcc == 0x31545844) blockBytes = 8;   // DXT1
    else if ((flags == 0x04 || flags == 0x05) && (fourcc == 0x33545844 || fourcc == 0x35545844)) blockBytes = 16; // DXT3, DXT5
    else return ""; // a kind raylib does not read: it loads nothing
    if (width == 0 || height == 0) return ""; // raylib refuses it with its own line
    if (width > 0xFFFF || height > 0xFFFF) return "its pixel data is too large";
    uint64_t data = ddsDataSize(width, height, mipmaps, bytesPerPixel, blockBytes);
    if (data > 0x7FFFFFFF) return "its pixel data is too large";
    if (128 + data > size) return "its pixel data runs past the end of the file";
    return "";
}

//----------------------------------------------------------------------------
// WAV
//----------------------------------------------------------------------------

FileCheck wavCheck(FileReader &in, uint64_t size)
{
    unsigned char header[12];
    if (!readAt(in, 0, header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return refused("it is not a RIFF WAVE file");
    uint64_t frameBytes = 0;
    uint64_t at = 12;
    for (;;) {
        unsigned char chunk[8];
        if (!readAt(in, at, chunk, sizeof chunk)) return refused("it has no data chunk");
        uint64_t length = le32(chunk + 4);
        uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (length < 16 || !readAt(in, body, format, sizeof format))
                return refused("its format chunk is cut short");
            uint64_t channels = le16(format + 2);
            frameBytes = le16(format + 12); // block align: bytes per frame (per block when compressed)
            if (channels == 0 || frameBytes == 0) return refused("its format chunk names frames of no size");
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (frameBytes == 0) return refused("its data chunk comes before a format chunk");
            FileCheck check;
            uint64_t held = body < size ? size - body : 0;
            // A writer that could not seek back leaves the size all ones:
            // the data runs to the end of the file.
            if (length == 0xFFFFFFFFu) length = held;
            check.framesNamed = length / frameBytes;
            check.framesHeld = (held < length ? held : length) / frameBytes;
            if (check.framesNamed == 0) return refused("it holds no sound frames");
            if (check.framesHeld == 0) {
                check.verdict = FileVerdict::Refused;
                check.reason = "its data chunk names " + std::to_string(check.framesNamed) +
                               " frames but the file ends before the first";
            }
            return check;
        }
        at = body + length + (length & 1); // chunks are padded to even sizes
    }
}

//----------------------------------------------------------------------------
// Ogg Vorbis
//----------------------------------------------------------------------------

FileCheck oggCheck(FileReader &in, uint64_t size)
{
    int packets = 0; // whole packets seen so far; the first three are the Vorbis headers
    uint64_t at = 0;
    for (bool first = true;; first = false) {
        unsigned char page[27];
        if (!readAt(in, at, page, sizeof page) || std::memcmp(page, "OggS", 4) != 0) {
            if (first) return refused("it is not an Ogg file");
            return refused(packets < 3 ? "it ends inside its Vorbis headers" : "it holds no audio after its headers");
        }
        unsigned char lacing[255];
        size_t segments = page[26];
        if (!readAt(in, at + 27, lacing, segments))
            return refused(packets < 3 ? "it ends inside its Vorbis headers" : "it holds no audio after its headers");
        uint64_t body = 0;
        int ended = 0;
        for (size_t i = 0; i < segments; i++) {
            body += lacing[i];
            if (lacing[i] < 255) ended++;
        }
        uint64_t next = at + 27 + segments + body;
        if (next > size)
            return refused(packets < 3 ? "it ends inside its Vorbis headers" : "it holds no audio after its headers");
        bool headersDone = packets >= 3;
        packets += ended;
        // A whole page after the headers that ends a packet at a positive
        // sample position: there is audio to decode.
        uint64_t granule = le64(page + 6);
        if (headersDone && ended > 0 && granule != ~0ull && granule > 0) return FileCheck{};
        at = next;
    }
}

//----------------------------------------------------------------------------
// QOA and tracker modules
//----------------------------------------------------------------------------

// raylib's QOA player goes back to the first frame when a frame does not
// decode, and reads on past its buffer when that one does not either.
FileCheck qoaCheck(FileReader &in, uint64_t size)
{
    unsigned char header[16];
    if (!readAt(in, 0, header, sizeof header) || std::memcmp(header, "qoaf", 4) != 0)
        return refused("it is not a QOA file");
    if (be32(header + 4) == 0) return refused("it holds no sound frames");
    uint64_t channels = header[8];
    uint64_t rate = be32(header + 8) & 0xFFFFFF;
    uint64_t samples = be16(header + 12);
    uint64_t frameSize = be16(header + 14);
    uint64_t lms = 8 + 16 * channels;
    if (channels == 0 || rate == 0) return refused("its first frame names no channels or no sample rate");
    if (samples == 0 || frameSize < lms || samples * channels > (frameSize - lms) / 8 * 20 ||
        frameSize > lms + 256 * 8 * channels)
        return refused("its first frame does not hold the samples it names");
    if (8 + frameSize > size) return refused("its first frame runs past the end of the file");
    return FileCheck{};
}

// raylib's module reader copies a whole 1084-byte header out of the file,
// whatever the file's size.
FileCheck modCheck(uint64_t size)
{
    if (size < 1084) return refused("it is too short for a module's header");
    return FileCheck{};
}

bool openReadable(const std::string &path, OpenedFile &file, FileReader &in, uint64_t &size, FileCheck &why)
{
    why = openFile(path, file);
    if (why.verdict != FileVerdict::Readable) return false;
    in.fd = file.fd;
    size = static_cast<uint64_t>(file.stamp.size);
    return true;
}

} // namespace

bool hasFileExtension(const std::string &path, const char *extension)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot);
    if (ext.size() != std::strlen(extension)) return false;
    for (size_t i = 0; i < ext.size(); i++) {
        if (std::tolower(static_cast<unsigned char>(ext[i])) != std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

FileCheck checkFontFile(const std::string &path)
{
    bool trueType = hasFileExtension(path, ".ttf") || hasFileExtension(path, ".otf");
    bool bmfont = hasFileExtension(path, ".fnt");
    FileCheck why;
    uint64_t size = 0;
    if (!trueType && !bmfont) {
        // Read by raylib's image loader: only a file it would wait on is refused.
        if (!readableFile(path, size, why) && why.verdict == FileVerdict::Refused) return why;
        return FileCheck{};
    }
    OpenedFile file;
    FileReader in;
    if (!openReadable(path, file, in, size, why)) return why;
    if (size > MAX_FONT_FILE_BYTES)
        return refused("it is larger than " + std::to_string(MAX_FONT_FILE_BYTES >> 20) + " MiB, more than any font holds");
    std::vector<unsigned char> data;
    try {
        data.resize(size);
    } catch (const std::bad_alloc &) {
        return verdict(FileVerdict::Unreadable, "cannot be read (out of memory)");
    }
    if (!readAt(in, 0, data.data(), data.size())) return verdict(FileVerdict::Unreadable, "cannot be read");
    std::string problem;
    if (trueType) {
        problem = fontProblem(data);
    } else {
        size_t slash = path.rfind('/');
        std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
        problem = bmfontProblem(std::string(data.begin(), data.end()), directory);
    }
    return problem.empty() ? FileCheck{} : refused(problem);
}

FileCheck checkImageFile(const std::string &path)
{
    OpenedFile file;
    const FileCheck opened = openFile(path, file);
    if (opened.verdict != FileVerdict::Readable) {
        // Only a DDS file and a file raylib would wait on are told apart
        // here; raylib refuses other unreadable images with its own warning.
        return hasFileExtension(path, ".dds") || opened.verdict == FileVerdict::Refused ? opened : FileCheck{};
    }
    return checkOpenedImageFile(file, path);
}

FileCheck checkOpenedImageFile(const OpenedFile &file, const std::string &path)
{
    FileReader in{file.fd};
    std::string problem = imageSizeProblem(in, path);
    if (problem.empty() && hasFileExtension(path, ".dds"))
        problem = ddsProblem(in, static_cast<uint64_t>(file.stamp.size));
    return problem.empty() ? FileCheck{} : refused(problem);
}

uint64_t leastDecodedBytes(const OpenedFile &file, const std::string &path)
{
    FileReader in{file.fd};
    uint64_t width = 0, height = 0;
    unsigned halves = 0;
    if (!declaredImageSize(in, path, width, height, halves)) return 0;
    // Sides beyond 32 bits are refused by the check; no product overflows here.
    return std::min<uint64_t>(width, 0xFFFFFFFFu) * std::min<uint64_t>(height, 0xFFFFFFFFu) / 2 * halves;
}

FileStamp fileStamp(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return FileStamp{};
    return stampOf(info);
}

OpenedFile::~OpenedFile()
{
    if (fd >= 0) close(fd);
}

FileCheck openFile(const std::string &path, OpenedFile &file)
{
    FileCheck why;
    uint64_t size = 0;
    // Anything but a regular file is refused before it is opened (a device
    // is never opened); what the open found is checked again on the
    // descriptor, since the path may name another file by then.
    if (!readableFile(path, size, why)) return why;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return verdict(FileVerdict::Unreadable, "cannot be opened");
    if (file.fd >= 0) close(file.fd);
    file.fd = fd;
    struct stat info;
    if (fstat(fd, &info) != 0) return verdict(FileVerdict::Unreadable, "cannot be opened");
    if (!readableKind(info, why)) return why;
    file.stamp = stampOf(info);
    return FileCheck{};
}

bool readFileInto(const OpenedFile &file, unsigned char *data, size_t size)
{
    if (file.fd < 0 || file.stamp.size <= 0 || static_cast<uint64_t>(file.stamp.size) != size) return false;
    FileReader in{file.fd};
    if (!readAt(in, 0, data, size)) return false;
    // Grown since it was opened: what was read may be neither version.
    unsigned char more;
    return pread(file.fd, &more, 1, static_cast<off_t>(size)) == 0;
}

bool readWholeFile(const OpenedFile &file, std::vector<unsigned char> &data)
{
    if (file.fd < 0 || file.stamp.size <= 0) return false;
    data.resize(static_cast<size_t>(file.stamp.size));
    return readFileInto(file, data.data(), data.size());
}

FileCheck checkWavFile(const std::string &path)
{
    FileCheck why;
    uint64_t size = 0;
    OpenedFile file;
    FileReader in;
    if (!openReadable(path, file, in, size, why)) return why;
    return wavCheck(in, size);
}

FileCheck checkOggFile(const std::string &path)
{
    FileCheck why;
    uint64_t size = 0;
    OpenedFile file;
    FileReader in;
    if (!openReadable(path, file, in, size, why)) return why;
    return oggCheck(in, size);
}

FileCheck checkSoundFile(const std::string &path)
{
    OpenedFile file;
    const FileCheck opened = openFile(path, file);
    if (opened.verdict != FileVerdict::Readable) return opened;
    return checkOpenedSoundFile(file, path);
}

FileCheck checkOpenedSoundFile(const OpenedFile &file, const std::string &path)
{
    FileReader in;
    in.fd = file.fd;
    const uint64_t size = static_cast<uint64_t>(file.stamp.size);
    if (hasFileExtension(path, ".wav")) return wavCheck(in, size);
    if (hasFileExtension(path, ".ogg")) return oggCheck(in, size);
    if (hasFileExtension(path, ".qoa")) return qoaCheck(in, size);
    if (hasFileExtension(path, ".mod")) return modCheck(size);
    return FileCheck{};
}

bool fileUsable(const FileCheck &check, const char *kind, const std::string &path)
{
    if (check.verdict == FileVerdict::Refused) {
        debugWriteln(kind, " could not be loaded (", check.reason, "): ", path);
        return false;
    }
    if (check.framesHeld < check.framesNamed)
        debugWriteln(kind, " file is cut short, playing the ", check.framesHeld, " of ", check.framesNamed,
                     " frames it holds: ", path);
    return true;
}
