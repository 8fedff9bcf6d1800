// Font and sound file checks: a table of files written by the tests (valid,
// cut short, empty, a directory, the wrong kind), then the loaders that use
// the checks, against the recording raylib stand-in: a refused file never
// reaches raylib and leaves a line naming it.
#include "audio/music.h"
#include "audio/sound.h"
#include "graphics/scriptdraw.h"
#include "resources/filecheck.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads the whole system font into a string. If the file cannot be opened the result is empty,
// which the Fonts test turns into a failed size assertion instead of a run of misleading verdicts.
std::string realFont()
{
    std::ifstream in(FONT_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the low 16 bits of v little-endian: 0x1234 becomes the bytes 0x34 then 0x12.
void put16(std::string &out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
// Writes 32 bits little-endian by writing the low half and then the high half, so 0x11223344
// becomes 44 33 22 11.
void put32(std::string &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Builds one RIFF chunk: a four-byte id, the size passed in, the body, and a zero pad byte when
// the body length is odd. The declared size is taken apart from the body so tests can write sizes
// that disagree with it. chunk("LIST", "odd", 3) is 4 + 4 + 3 + 1 = 12 bytes.
std::string chunk(const char *id, const std::string &body, uint32_t size)
{
    // Exactly four characters are taken from id, so every id passed must be at least four bytes
    // long.
    std::string out(id, 4);
    put32(out, size);
    return out + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// A mono 16-bit WAV: its format chunk, then its data chunk naming
// namedBytes and holding heldBytes; extra chunks go in between.
std::string wav(uint32_t namedBytes, uint32_t heldBytes, const std::string &between = "", uint16_t channels = 1)
{
    // The format body is PCM tag 1, the channel count, 8000 Hz, the byte rate, a block align of
    // two bytes per channel, and 16 bits. With one channel, 800 data bytes are 400 frames. With
    // zero channels the block align is 0, which the checks report as frames of no size.
    std::string fmt;
    put16(fmt, 1);
    put16(fmt, channels);
    put32(fmt, 8000);
    put32(fmt, 16000u * channels);
    put16(fmt, static_cast<uint16_t>(2 * channels));
    put16(fmt, 16);
    // The format chunk declares 16 bytes, matching the 16 bytes written above.
    std::string body = "WAVE" + chunk("fmt ", fmt, 16) + between;
    body += "data";
    // The data size is written apart from the bytes held, so a chunk can name more than the file
    // holds, or 0xFFFFFFFF.
    put32(body, namedBytes);
    body += std::string(heldBytes, '\x11');
    std::string out = "RIFF";
    // The RIFF size is the real length of the body. Only the data chunk's own size ever disagrees
    // with the content. For wav(800, 800) it is 4 + 24 + 8 + 800 = 836.
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// One Ogg page (no checksum: the checks do not read it) holding whole
// packets of the given sizes.
std::string oggPage(uint64_t granule, const std::vector<size_t> &packets, bool cutBody = false)
{
    // Each packet is split into lacing values of 255 followed by one value below 255. A packet of
    // 300 gives 255, 45; one of exactly 255 gives 255, 0. That final zero is what marks the packet
    // as ending on this page.
    std::string lacing, body;
    for (size_t size : packets) {
        for (size_t left = size;; left -= 255) {
            lacing += static_cast<char>(left < 255 ? left : 255);
            if (left < 255) break;
        }
        body += std::string(size, 'v');
    }
    // A 27-byte page header: "OggS", version 0, header type 0, the 64-bit granule position, twelve
    // zero bytes, then the segment count.
    std::string out = "OggS";
    out += '\0';
    out += '\0';
    // The granule position is written as two little-endian 32-bit halves, low half first.
    put32(out, static_cast<uint32_t>(granule));
    put32(out, static_cast<uint32_t>(granule >> 32));
    out += std::string(12, '\0'); // serial, sequence, checksum
    // The segment count takes one byte, so a page can hold at most 255 lacing values; the sizes
    // used here stay far below that.
    out += static_cast<char>(lacing.size());
    out += lacing;
    // With cutBody only the first half of the body is kept, so the lacing promises more bytes than
    // the page holds.
    return out + (cutBody ? body.substr(0, body.size() / 2) : body);
}

// Two pages at granule 0 holding packets of 30, then 60 and 300 bytes of filler. The first page is
// 27 + 1 + 30 = 58 bytes. The second page's header is 27 + 3 = 30 bytes, so a cut at 80 falls 22
// bytes into that header.
std::string oggHeaders() { return oggPage(0, {30}) + oggPage(0, {60, 300}); }

struct FileCase {
    const char *name;
    std::string file;     // file name in the test's folder; "" for a directory named "dir.<ext>"
    std::string content;
    FileVerdict verdict;
    const char *reason;   // part of the reason, for Unreadable and Refused
    // Expected framesNamed and framesHeld. They default to zero, so every case without sound
    // frames also asserts that the checker reports none.
    uint64_t named = 0, held = 0;
};

// Table-driven fixture on top of EngineTest, whose dir() and file() supply the per-test folder and
// write files into it.
class FileCheckTest : public EngineTest {
protected:
    // Writes a case to disk and returns its path. Names beginning with "dir" become real
    // directories, created with mkdir in the test folder; any other name is written through file()
    // with the case's content. The mkdir result is not checked.
    std::string place(const FileCase &c)
    {
        if (c.file.rfind("dir", 0) == 0) {
            std::string path = dir() + c.file;
            mkdir(path.c_str(), 0755);
            return path;
        }
        return file(c.file, c.content);
    }

    // Runs one checker on one placed case. Verdicts are compared as ints. A Readable verdict must
    // carry an empty reason; any other verdict must contain the case's reason fragment, and the
    // full reason is printed on mismatch. Frame counts are compared for every case.
    void check(const FileCase &c, FileCheck (*checker)(const std::string &))
    {
        SCOPED_TRACE(c.name);
        FileCheck got = checker(place(c));
        EXPECT_EQ(static_cast<int>(got.verdict), static_cast<int>(c.verdict));
        if (c.verdict == FileVerdict::Readable) {
            EXPECT_EQ(got.reason, "");
        } else {
            EXPECT_NE(got.reason.find(c.reason), std::string::npos) << got.reason;
        }
        EXPECT_EQ(got.framesNamed, c.named);
        EXPECT_EQ(got.framesHeld, c.held);
    }
};

TEST_F(FileCheckTest, Fonts)
{
    std::string font = realFont();
    ASSERT_GT(font.size(), 100000u) << "fonts-dejavu-core is needed: " << FONT_FILE;
    std::string badLoca = font;
    // DejaVu Sans: the first glyph offset in 'loca' pointed far past 'glyf'.
    size_t directory = 12;
    // Walks the table records that follow the 12-byte offset table, 16 bytes each: tag, checksum,
    // offset, length. The loop stops at the 'loca' record or after 40 records, without reading the
    // table count.
    for (size_t i = 0; i < 40; i++) {
        const unsigned char *r = reinterpret_cast<const unsigned char *>(font.data()) + directory + 16 * i;
        if (std::string(reinterpret_cast<const char *>(r), 4) == "loca") {
            // The table offset is the record's bytes 8 to 11 read big-endian, as in all TrueType
            // table records.
            size_t at = static_cast<size_t>(r[8]) << 24 | r[9] << 16 | r[10] << 8 | r[11];
            // Overwrites four bytes, starting four bytes into the 'loca' table, with 0x7f, so that
            // entry holds a large glyph offset while the rest of the font stays intact.
            for (size_t b = 0; b < 4; b++) badLoca[at + 4 + b] = '\x7f';
            break;
        }
    }
    // The cut cases keep 4096, 100 and 8 bytes of the real font, each failing at a different
    // depth. The collection case swaps only the first four bytes for "ttcf". The .bdf case shows a
    // file with another extension coming back Readable with an empty reason.
    const std::vector<FileCase> cases = {
        {"valid", "font.ttf", font, FileVerdict::Readable, ""},
        {"valid, upper-case extension", "FONT.TTF", font, FileVerdict::Readable, ""},
        {"tables cut short", "cut.ttf", font.substr(0, 4096), FileVerdict::Refused, "runs past the end of the file"},
        {"directory cut short", "shortdirectory.ttf", font.substr(0, 100), FileVerdict::Refused,
         "table directory runs past the end"},
        {"header only", "header.otf", font.substr(0, 8), FileVerdict::Refused, "too short"},
        {"zero bytes", "empty.ttf", "", FileVerdict::Unreadable, "is empty"},
        {"directory", "dir.ttf", "", FileVerdict::Unreadable, "is a directory"},
        {"missing", "", "", FileVerdict::Unreadable, "cannot be opened"},
        {"font collection", "set.ttf", "ttcf" + font.substr(4), FileVerdict::Refused, "font collection"},
        {"not a font", "text.ttf", std::string(2000, 'x'), FileVerdict::Refused, "not a TrueType or OpenType font"},
        {"glyph offset outside glyf", "loca.ttf", badLoca, FileVerdict::Refused, "'loca' table points past"},
        {"another font format", "font.bdf", "STARTFONT 2.1", FileVerdict::Readable, ""},
    };
    // The "missing" case has no file name, so place() is skipped. A path that was never created is
    // checked instead, and only its verdict is asserted.
    for (const FileCase &c : cases) {
        if (c.file.empty()) {
            SCOPED_TRACE(c.name);
            FileCheck got = checkFontFile(dir() + "missing.ttf");
            EXPECT_EQ(static_cast<int>(got.verdict), static_cast<int>(FileVerdict::Unreadable));
            continue;
        }
        check(c, checkFontFile);
    }
}

// The start of a PNG file: what the checks read of a BMFont's page.
std::string pngHeader(uint32_t width, uint32_t height)
{
    // A 29-byte PNG start: the eight-byte signature, the IHDR length 13 and type, width and height
    // big-endian, and five zero bytes that finish the 13 IHDR data bytes. No CRC follows.
    std::string out = "\x89PNG\r\n\x1a\n";
    out += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
    return out + std::string(5, '\0');
}

std::string bmfont(const std::string &charLine, const std::string &page = "page.png", int count = 1)
{
    return "info face=\"Test\" size=10\n"
           "common lineHeight=10 base=8 scaleW=16 scaleH=16 pages=1\n"
           "page id=0 file=\"" + page + "\"\n"
           "chars count=" + std::to_string(count) + "\n" + charLine;
}

TEST_F(FileCheckTest, BitmapFontTexts)
{
    // The page files sit beside the fonts. page.png is 16x16, matching scaleW and scaleH, so glyph
    // 66 at x=10 with width 8 reaches x=18, past the page.
    file("page.png", pngHeader(16, 16));
    file("page.txt", "not an image");
    // Glyph 65 at 0,0 of 8x8 fits inside the 16x16 page, and its line ends in a line feed.
    const std::string glyph = "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0\n";
    const std::vector<FileCase> cases = {
        {"valid", "font.fnt", bmfont(glyph), FileVerdict::Readable, ""},
        {"page missing: raylib copies nothing", "nopage.fnt", bmfont(glyph, "gone.png"), FileVerdict::Readable, ""},
        {"fields raylib gives up on", "giveup.fnt", "info\ncommon lineHeight=x\n", FileVerdict::Readable, ""},
        {"not a bitmap font", "text.fnt", "just some words\nand more words\n", FileVerdict::Refused,
         "no lineHeight"},
        {"last line without its line feed", "cut.fnt", bmfont(glyph.substr(0, glyph.size() - 1)),
         FileVerdict::Refused, "ends inside a line"},
        {"cut before the glyphs", "short.fnt", bmfont(""), FileVerdict::Refused, "ends inside a line"},
        {"page line without a file", "nofile.fnt",
         "info\ncommon lineHeight=10 base=8 scaleW=16 scaleH=16 pages=1\npage id=0\n", FileVerdict::Refused,
         "has no file"},
        {"no pages", "nopages.fnt", "info\ncommon lineHeight=10 base=8 scaleW=16 scaleH=16 pages=0\n",
         FileVerdict::Refused, "names no pages"},
        {"no glyphs", "noglyphs.fnt", bmfont("", "page.png", 0), FileVerdict::Refused, "names no glyphs"},
        {"broken glyph line", "broken.fnt", bmfont("char id=65 x=0\n"), FileVerdict::Refused,
         "not a whole char line"},
        {"glyph outside the page", "outside.fnt",
         bmfont("char id=66 x=10 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0\n"),
         FileVerdict::Refused, "glyph 66 lies outside"},
        {"page that is not a PNG", "txtpage.fnt", bmfont(glyph, "page.txt"), FileVerdict::Refused, "not a PNG"},
    };
    // Bitmap-font texts go through the same checkFontFile as TrueType files; the .fnt name is the
    // only difference the tests give it.
    for (const FileCase &c : cases) check(c, checkFontFile);
}

TEST_F(FileCheckTest, Wavs)
{
    // A LIST chunk declaring 3 bytes and padded to 4 tests that the walk steps over the pad byte
    // to find the data chunk.
    std::string list = chunk("LIST", "odd", 3); // odd size: padded to an even one
    // A file whose data chunk comes straight after "WAVE", with four bytes of samples and no
    // format chunk before it.
    std::string noFormat = "RIFF";
    put32(noFormat, 12);
    noFormat += "WAVEdata";
    put32(noFormat, 4);
    noFormat += "abcd";
    // At two bytes per mono frame: 800 bytes name 400 frames; 301 held bytes make 150 whole
    // frames, with the odd byte dropped; 1 held byte makes none. substr(0, 36) keeps the 12-byte
    // RIFF header and the 24-byte format chunk, ending just before "data".
    const std::vector<FileCase> cases = {
        {"valid", "tone.wav", wav(800, 800), FileVerdict::Readable, "", 400, 400},
        {"valid, odd chunk before data", "list.wav", wav(800, 800, list), FileVerdict::Readable, "", 400, 400},
        {"size left open by the writer", "open.wav", wav(0xFFFFFFFFu, 800), FileVerdict::Readable, "", 400, 400},
        {"header only", "header.wav", wav(800, 0), FileVerdict::Refused, "ends before the first", 400, 0},
        {"half a frame", "half.wav", wav(800, 1), FileVerdict::Refused, "ends before the first", 400, 0},
        {"data past the end", "cut.wav", wav(800, 301), FileVerdict::Readable, "", 400, 150},
        {"zero frames", "silent.wav", wav(0, 0), FileVerdict::Refused, "no sound frames"},
        {"not RIFF", "text.wav", std::string(100, 'x'), FileVerdict::Refused, "not a RIFF WAVE file"},
        {"no data chunk", "nodata.wav", wav(800, 800).substr(0, 36), FileVerdict::Refused, "no data chunk"},
        {"data before format", "order.wav", noFormat, FileVerdict::Refused, "before a format chunk"},
        {"no channels", "mute.wav", wav(800, 800, "", 0), FileVerdict::Refused, "frames of no size"},
        {"zero bytes", "empty.wav", "", FileVerdict::Unreadable, "is empty"},
        {"directory", "dir.wav", "", FileVerdict::Unreadable, "is a directory"},
    };
    for (const FileCase &c : cases) check(c, checkWavFile);
}

TEST_F(FileCheckTest, Oggs)
{
    // A cut second audio page is still Readable, because the first audio page arrived whole. A cut
    // first audio page leaves no audio at all. The 80-byte cut stops inside the second header
    // page.
    const std::vector<FileCase> cases = {
        {"valid", "tone.ogg", oggHeaders() + oggPage(4096, {200, 300}), FileVerdict::Readable, ""},
        {"headers only", "headers.ogg", oggHeaders(), FileVerdict::Refused, "no audio after its headers"},
        {"audio page cut", "cut.ogg", oggHeaders() + oggPage(4096, {200}, true), FileVerdict::Refused,
         "no audio after its headers"},
        {"second page cut", "cut2.ogg", oggHeaders() + oggPage(4096, {200}) + oggPage(8192, {200}, true),
         FileVerdict::Readable, ""},
        {"cut in the headers", "early.ogg", oggHeaders().substr(0, 80), FileVerdict::Refused,
         "ends inside its Vorbis headers"},
        {"not Ogg", "text.ogg", std::string(100, 'x'), FileVerdict::Refused, "not an Ogg file"},
        {"zero bytes", "empty.ogg", "", FileVerdict::Unreadable, "is empty"},
        {"directory", "dir.ogg", "", FileVerdict::Unreadable, "is a directory"},
    };
    for (const FileCase &c : cases) check(c, checkOggFile);
}

// A DDS file: the header for an uncompressed RGBA or a DXT1 image, then
// held bytes of pixel data.
std::string dds(uint32_t width, uint32_t height, bool dxt1, uint32_t mipmaps, size_t held)
{
    std::string out = "DDS ";
    // For DXT1 the linear size counts 8-byte blocks of 4x4 pixels, at least one each way: 8x8
    // gives 2 * 2 * 8 = 32. For RGBA it is 0.
    const uint32_t linear = dxt1 ? std::max(1u, width / 4) * std::max(1u, height / 4) * 8 : 0;
    for (uint32_t v : {124u, 0x1007u, height, width, linear, 0u, mipmaps}) put32(out, v);
    out += std::string(44, '\0');
    // Either pixel format is eight 32-bit words. DXT1 uses the size, a flag, the "DXT1" code and
    // five zero words. RGBA uses the size, flags, a zero code, 32 bits per pixel and four channel
    // masks.
    if (dxt1) {
        for (uint32_t v : {32u, 0x04u}) put32(out, v);
        out += "DXT1";
        for (int i = 0; i < 5; i++) put32(out, 0);
    } else {
        for (uint32_t v : {32u, 0x41u, 0u, 32u, 0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) put32(out, v);
    }
    for (int i = 0; i < 5; i++) put32(out, 0);
    return out + std::string(held, '\0');
}

TEST_F(FileCheckTest, DdsImages)
{
    // RGBA 8x8 at four bytes a pixel is 256 bytes. Two RGBA levels need 256 + 4 * 4 * 4 = 320, so
    // 319 is one byte short, as 55 is against DXT1's 56. A 1024x1024 RGBA image needs 4 MiB
    // against 4000 held.
    const std::vector<FileCase> cases = {
        {"rgba", "rgba.dds", dds(8, 8, false, 1, 256), FileVerdict::Readable, ""},
        // 8x8 DXT1 levels hold 32, 8, 8 and 8 bytes (whole 4x4 blocks); a
        // guess of a third more for the mipmaps refused the exact two levels.
        {"dxt1 with its mipmaps", "dxt.dds", dds(8, 8, true, 4, 56), FileVerdict::Readable, ""},
        {"dxt1, two levels exactly", "dxt2.dds", dds(8, 8, true, 2, 40), FileVerdict::Readable, ""},
        {"dxt1, more levels named than 8x8 has", "dxt9.dds", dds(8, 8, true, 9, 56), FileVerdict::Readable, ""},
        {"dxt1, a level count with its top bit set", "dxttop.dds", dds(8, 8, true, 0x80000004u, 56),
         FileVerdict::Readable, ""},
        {"header cut", "head.dds", dds(8, 8, false, 1, 0).substr(0, 60), FileVerdict::Refused, "header runs past"},
        {"pixels cut", "cut.dds", dds(1024, 1024, false, 1, 4000), FileVerdict::Refused, "runs past the end"},
        {"dxt1 mipmaps cut", "dxtcut.dds", dds(8, 8, true, 4, 55), FileVerdict::Refused, "runs past the end"},
        {"rgba mipmaps cut", "rgbacut.dds", dds(8, 8, false, 2, 256 + 63), FileVerdict::Refused, "runs past the end"},
        {"too large", "huge.dds", dds(65536, 65536, false, 1, 16), FileVerdict::Refused, "beyond the limit"},
        {"not DDS", "text.dds", std::string(200, 'x'), FileVerdict::Refused, "not a DDS file"},
        {"directory", "dir.dds", "", FileVerdict::Unreadable, "is a directory"},
        {"png is left to raylib", "image.png", "not checked", FileVerdict::Readable, ""},
    };
    for (const FileCase &c : cases) check(c, checkImageFile);
}

std::string be(uint32_t v, int bytes)
{
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
    return out;
}

// The headers of each format raylib reads, naming a size and holding nothing
// more: the size alone decides.
std::string qoi(uint32_t w, uint32_t h) { return "qoif" + be(w, 4) + be(h, 4) + std::string("\4\0", 2) + std::string(8, '\0'); }
std::string gif(uint32_t w, uint32_t h)
{
    std::string out = "GIF89a";
    put16(out, w);
    put16(out, h);
    return out + std::string(20, '\0');
}
std::string bmp(int32_t w, int32_t h)
{
    std::string out = "BM" + std::string(12, '\0');
    for (uint32_t v : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)}) put32(out, v);
    return out + std::string(30, '\0');
}
// An application segment first (after `before`), then `between` and the
// frame header with the size.
std::string jpeg(uint32_t w, uint32_t h, const std::string &before = "", const std::string &between = "")
{
    // SOI, then `before`, an APP0 segment whose length 16 counts its two length bytes and 14 body
    // bytes, `between`, and an SOF0 frame header of length 17: precision 8, height, width, then
    // twelve zero bytes.
    return std::string("\xFF\xD8", 2) + before + std::string("\xFF\xE0", 2) + be(16, 2) + std::string(14, 'J') +
           between + std::string("\xFF\xC0", 2) + be(17, 2) + std::string(1, '\x08') + be(h, 2) + be(w, 2) +
           std::string(12, '\0');
}
std::string comments(int count)
{
    std::string out;
    for (int i = 0; i < count; i++) out += std::string("\xFF\xFE", 2) + be(3, 2) + "c";
    return out;
}

// A header may name any size: a 22-byte QOI file of 19999 x 19999 made the
// decoder allocate 1.6 GB. Sizes beyond the limit are refused from the
// header, by the content for the formats raylib's decoder takes by content.
TEST_F(FileCheckTest, ImagesAboveTheSizeLimitAreRefusedFromTheirHeader)
{
    // The limit is per side and inclusive. 16384x4096 passes and 16385x1 fails, while 9000x8000,
    // far larger in area, passes.
    const char *beyond = "beyond the limit of 16384 a side";
    // The "a bmp named .png" case shows the content deciding the format, not the extension.
    // Content that matches no known header, or a four-byte "qoif" too short to hold a size, is
    // left Readable.
    const std::vector<FileCase> cases = {
        {"qoi at the limit", "edge.qoi", qoi(16384, 4096), FileVerdict::Readable, ""},
        {"qoi of 19999 x 19999", "big.qoi", qoi(19999, 19999), FileVerdict::Refused, "names 19999x19999 pixels"},
        {"png one pixel too wide", "wide.png", pngHeader(16385, 1), FileVerdict::Refused, beyond},
        // The area is the loaders' to bound (by texture memory), not the check's.
        {"png of 9000 x 8000", "area.png", pngHeader(9000, 8000), FileVerdict::Readable, ""},
        {"png of 8192 x 8192", "square.png", pngHeader(8192, 8192), FileVerdict::Readable, ""},
        // A CgBI chunk first moved the size out of the header's place, and
        // the decoder once read it there: 16384 x 16384 from a 1 MB file.
        {"png with a CgBI chunk before its IHDR", "cgbi.png",
         std::string("\x89PNG\r\n\x1a\n", 8) + be(4, 4) + "CgBI" + be(0x50002002, 4) + be(0, 4) +
             pngHeader(16384, 16384).substr(8),
         FileVerdict::Refused, "first chunk is CgBI"},
        {"gif screen", "big.gif", gif(65535, 65535), FileVerdict::Refused, beyond},
        {"small gif", "small.gif", gif(320, 200), FileVerdict::Readable, ""},
        {"bmp", "big.bmp", bmp(20000, 10), FileVerdict::Refused, beyond},
        {"bmp stored top down", "down.bmp", bmp(100, -20000), FileVerdict::Refused, beyond},
        {"jpeg", "big.jpg", jpeg(60000, 60000), FileVerdict::Refused, beyond},
        {"small jpeg", "small.jpeg", jpeg(640, 480), FileVerdict::Readable, ""},
        // The decoder skips bytes that are no marker between segments, and
        // fill bytes before one: so does the scan, or the size goes unread.
        {"jpeg with bytes between segments", "gap.jpg", jpeg(55027, 2038, "", "\x2e\x27 junk"), FileVerdict::Refused,
         beyond},
        {"jpeg with fill bytes", "fill.jpg", std::string("\xFF").append(jpeg(20000, 8, std::string(3, '\xFF'))),
         FileVerdict::Refused, beyond},
        {"jpeg after 5000 comments", "notes.jpg", jpeg(20000, 8, comments(5000)), FileVerdict::Refused, beyond},
        {"a bmp named .png", "named.png", bmp(30000, 30000), FileVerdict::Refused, beyond},
        {"dds", "big.dds", dds(20000, 4, false, 1, 16), FileVerdict::Refused, beyond},
        {"unknown content", "text.png", std::string(64, 'x'), FileVerdict::Readable, ""},
        {"short file", "short.qoi", "qoif", FileVerdict::Readable, ""},
    };
    for (const FileCase &c : cases) check(c, checkImageFile);
}

// raylib's read of a FIFO waits for a writer for ever: every check refuses
// a file that is not a regular file (a folder stays raylib's to refuse).
TEST_F(FileCheckTest, AFifoInAFilesPlaceIsRefused)
{
    struct Row {
        const char *name;
        FileCheck (*checker)(const std::string &);
    };
    // pipe.png appears twice, once for the image check and once for the font check, so both see
    // the same FIFO.
    const Row rows[] = {{"pipe.png", checkImageFile}, {"pipe.qoi", checkImageFile}, {"pipe.dds", checkImageFile},
                        {"pipe.ttf", checkFontFile},  {"pipe.png", checkFontFile},  {"pipe.wav", checkSoundFile},
                        {"pipe.ogg", checkSoundFile}, {"pipe.mp3", checkSoundFile}};
    const std::string path = dir() + "fifo";
    // Every FIFO goes in a "fifo" subfolder of the test folder; the mkdir result is not checked.
    mkdir(path.c_str(), 0755);
    for (const Row &row : rows) {
        const std::string file = path + "/" + row.name;
        // The FIFO is made only when nothing exists at the path yet, so the second pipe.png row
        // reuses the first one instead of failing mkfifo.
        if (access(file.c_str(), F_OK) != 0) {
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        // If a checker opened the FIFO to read, it would wait for a writer and hang the test here
        // instead of failing it.
        const FileCheck got = row.checker(file);
        EXPECT_EQ(static_cast<int>(got.verdict), static_cast<int>(FileVerdict::Refused)) << row.name;
        EXPECT_EQ(got.reason, "it is not a regular file") << row.name;
    }
    // The test folder's own path, given whole to the image check, is not refused.
    EXPECT_EQ(static_cast<int>(checkImageFile(dir()).verdict), static_cast<int>(FileVerdict::Readable));
}

TEST_F(FileCheckTest, RefusedImageNeverReachesRaylib)
{
    // The same 1024x1024 RGBA file cut to 4000 pixel bytes as in DdsImages, so the check refuses
    // it.
    std::string cut = file("cut.dds", dds(1024, 1024, false, 1, 4000));
    Texture texture = {};
    // The refusal returns a zero texture id. The fake records no LoadTexture call, and exactly one
    // log line gives the reason and then the path.
    std::string out = captureStdout([&] { texture = loadTextureFile(cut.c_str()); });
    EXPECT_EQ(texture.id, 0u);
    EXPECT_TRUE(fake::callsNamed("LoadTexture").empty());
    EXPECT_EQ(logLines(out), std::vector<std::string>{"Image could not be loaded (its pixel data runs past the end "
                                                      "of the file): " + cut});
    Image image = {};
    // loadImageFile refuses the same way, leaving the image's data null.
    captureStdout([&] { image = loadImageFile(cut.c_str()); });
    EXPECT_EQ(image.data, nullptr);
    EXPECT_TRUE(fake::callsNamed("LoadImage").empty());
    // "x" under a .png name is unknown content, which the check passes, so this load reaches
    // raylib once. Releasing it keeps the fixture's load and unload counts balanced.
    captureStdout([&] { texture = loadTextureFile(file("fine.png", "x").c_str()); });
    EXPECT_EQ(fake::callsNamed("LoadTexture").size(), 1u);
    releaseTexture(texture);
}

// A QOA file: its header, then one frame header naming samples in a frame of
// frameSize bytes, and held bytes of that frame.
std::string qoa(uint32_t samples, uint16_t frameSamples, uint16_t frameSize, size_t held, uint8_t channels = 1)
{
    std::string out = "qoaf";
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(samples >> shift & 0xFF);
    out += static_cast<char>(channels);
    out += std::string("\0\x1f\x40", 3); // 8000 Hz
    out += static_cast<char>(frameSamples >> 8);
    out += static_cast<char>(frameSamples & 0xFF);
    out += static_cast<char>(frameSize >> 8);
    out += static_cast<char>(frameSize & 0xFF);
    return out + std::string(held, '\0');
}

TEST_F(FileCheckTest, QoaAndModules)
{
    // One channel: 8 + 16 bytes of frame header and predictor state, then
    // 8 bytes per 20 samples.
    const std::vector<FileCase> cases = {
        {"valid qoa", "tone.qoa", qoa(40, 40, 40, 32), FileVerdict::Readable, ""},
        {"qoa header only", "head.qoa", qoa(4096, 4096, 1664, 0).substr(0, 8), FileVerdict::Refused,
         "not a QOA file"},
        {"qoa first frame cut", "cut.qoa", qoa(40, 40, 40, 10), FileVerdict::Refused, "runs past the end"},
        {"qoa frame short of its samples", "short.qoa", qoa(5120, 5120, 2064, 2056), FileVerdict::Refused,
         "does not hold the samples"},
        {"qoa without samples", "none.qoa", qoa(0, 40, 40, 32), FileVerdict::Refused, "no sound frames"},
        {"qoa without channels", "mute.qoa", qoa(40, 40, 40, 32, 0), FileVerdict::Refused, "no channels"},
        {"module", "song.mod", std::string(1084, '\0') + std::string(256 * 4, '\0'), FileVerdict::Readable, ""},
        {"module header cut", "cut.mod", std::string(600, '\0'), FileVerdict::Refused, "too short for a module"},
        {"zero-byte module", "empty.mod", "", FileVerdict::Unreadable, "is empty"},
        {"other format", "song.xm", "Extended Module: ", FileVerdict::Readable, ""},
    };
    // The module cases reach the module check through checkSoundFile: 2108 zero bytes pass, 600
    // are too short, and an .xm file is passed on unread.
    for (const FileCase &c : cases) check(c, checkSoundFile);
}

TEST_F(FileCheckTest, SoundFilesAreCheckedByTheirExtension)
{
    // Extensions match without regard to case, so .WAV and .Ogg files holding only "RIFF" are
    // checked and refused. mp3 content is not inspected, but an empty mp3 is still Unreadable.
    EXPECT_EQ(checkSoundFile(file("a.WAV", "RIFF")).verdict, FileVerdict::Refused);
    EXPECT_EQ(checkSoundFile(file("a.Ogg", "RIFF")).verdict, FileVerdict::Refused);
    EXPECT_EQ(checkSoundFile(file("a.mp3", "anything")).verdict, FileVerdict::Readable);
    EXPECT_EQ(checkSoundFile(file("b.mp3", "")).verdict, FileVerdict::Unreadable);
    // Only the last extension of the file name counts: a dot in a folder name does not, a trailing
    // ".bak" hides ".wav", and a bare "wav" with no dot does not match.
    EXPECT_TRUE(hasFileExtension("dir.v2/a.wav", ".wav"));
    EXPECT_FALSE(hasFileExtension("a.wav.bak", ".wav"));
    EXPECT_FALSE(hasFileExtension("wav", ".wav"));
}

//----------------------------------------------------------------------------
// The loaders
//----------------------------------------------------------------------------

TEST_F(FileCheckTest, RefusedFontNeverReachesRaylibAndLeavesTheBuiltInFont)
{
    // The real font cut to 4096 bytes, refused for a table that runs past the end.
    std::string cut = file("cut.ttf", realFont().substr(0, 4096));
    // The refusal happens before LoadFontEx. textFont is not held and the current text font stays
    // raylib's built-in one.
    std::string out = captureStdout([&] { loadTextFont(cut.c_str()); });
    EXPECT_TRUE(fake::callsNamed("LoadFontEx").empty());
    EXPECT_FALSE(fontHeld(textFont));
    EXPECT_EQ(currentTextFont().texture.id, GetFontDefault().texture.id);
    std::vector<std::string> lines = logLines(out);
    ASSERT_EQ(lines.size(), 1u);
    // The log line must start with the reason's prefix and end with "): " and the path. Taking the
    // last cut.size() + 3 characters isolates that ending.
    EXPECT_EQ(lines[0].rfind("Font could not be loaded (its '", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - cut.size() - 3), "): " + cut);

    // The start-up font falls back to raylib's built-in one, as for a
    // font file raylib cannot load.
    out = captureStdout([&] { textFont = loadFontFile(cut.c_str()); });
    // loadFontFile also skips LoadFont for the refused file and returns the built-in font, logging
    // one line.
    EXPECT_TRUE(fake::callsNamed("LoadFont").empty());
    EXPECT_EQ(textFont.texture.id, GetFontDefault().texture.id);
    EXPECT_EQ(logLines(out).size(), 1u);

    // A good font after it loads as usual, and a missing one is left to raylib.
    std::string good = file("good.ttf", realFont());
    // The good font and the missing path both reach LoadFontEx, since a missing file is not
    // refused here, and neither logs a line.
    out = captureStdout([&] {
        loadTextFont(good.c_str());
        loadTextFont((dir() + "missing.ttf").c_str());
    });
    EXPECT_EQ(fake::callsNamed("LoadFontEx").size(), 2u);
    EXPECT_TRUE(logLines(out).empty());
}

TEST_F(FileCheckTest, MusicWithoutFramesIsRefusedAndReplacesTheStream)
{
    std::string good = file("good.wav", wav(800, 800));
    std::string header = file("header.wav", wav(800, 0));
    std::string cut = file("cut.wav", wav(800, 300));
    // A good stream must be loaded first, so the refused file can be seen to release it.
    captureStdout([&] { loadMusic(good.c_str()); });
    ASSERT_TRUE(musicLoaded());
    std::string out = captureStdout([&] { loadMusic(header.c_str()); });
    // The count stays at the one good load: the header-only file is refused before raylib is asked
    // to load it from memory.
    EXPECT_EQ(fake::callsNamed("LoadMusicStreamFromMemory").size(), 1u);
    EXPECT_FALSE(musicLoaded()); // the stream it replaced is released all the same
    EXPECT_EQ(fake::state().musicUnloads, 1);
    EXPECT_EQ(logLines(out), std::vector<std::string>{"Music could not be loaded (its data chunk names 400 frames but "
                                                      "the file ends before the first): " + header});
    // 300 bytes hold 150 of the 400 named frames. The cut file loads and logs a warning with both
    // counts instead of a refusal.
    out = captureStdout([&] { loadMusic(cut.c_str()); });
    EXPECT_EQ(fake::callsNamed("LoadMusicStreamFromMemory").size(), 2u);
    EXPECT_EQ(logLines(out),
              std::vector<std::string>{"Music file is cut short, playing the 150 of 400 frames it holds: " + cut});
    captureStdout([] { unloadMusic(); });
}

TEST_F(FileCheckTest, SoundWithoutFramesIsRefusedAndStopSfxStillWorks)
{
    std::string silent = file("silent.wav", wav(0, 0));
    std::string good = file("good.wav", wav(800, 800));
    // Both sounds log the loading line, but only the good one reaches LoadSound. The silent one
    // adds its refusal, and stopSfx still runs after the refusal.
    std::string out = captureStdout([&] {
        playSfx(good);
        playSfx(silent);
        stopSfx();
    });
    EXPECT_EQ(fake::callsNamed("LoadSound").size(), 1u);
    EXPECT_EQ(logLines(out), (std::vector<std::string>{"Loading & playing SFX", "Loading & playing SFX",
                                                       "Sound could not be loaded (it holds no sound frames): " +
                                                           silent}));
    captureStdout([] { unloadSounds(); });
    // After unloadSounds every load recorded by the fake has a matching unload.
    EXPECT_EQ(fake::state().soundLoads, fake::state().soundUnloads);
}

} // namespace

namespace {

// raylib 6.0 leaves the WAV decoder's block allocated; unloadMusic frees it.
// The leak checker of the sanitizer build fails this test when it does not.
TEST_F(FileCheckTest, WavMusicDecoderBlockIsFreedWithTheStream)
{
    std::string good = file("good.wav", wav(800, 800));
    captureStdout([&] { loadMusic(good.c_str()); });
    ASSERT_TRUE(musicLoaded());
    // After loading, the stream is given a WAV context type and a calloc'd block by hand, so
    // unloadMusic finds a heap block it must free. The test checks that it is freed, that the
    // pointer is null afterwards, and that exactly one unload is recorded.
    music.ctxType = MUSIC_CONTEXT_WAV;
    music.ctxData = std::calloc(1, 4096);
    captureStdout([] { unloadMusic(); });
    EXPECT_EQ(music.ctxData, nullptr);
    EXPECT_EQ(fake::state().musicUnloads, 1);
}

} // namespace
