// resources.filecheck: font, image and sound files checked before raylib reads them.
//
// raylib trusts what a file's header says. It reads past the end of a
// TrueType font, a BMFont text, a DDS image or a tracker module cut short; its
// music streams loop forever on a WAV or Ogg file with no frames to read, and
// a sound with no frames divides by zero on the audio thread. These checks
// read the file's own structure (the table directory, the RIFF chunks, the
// Ogg pages, ...) and say whether raylib may have it. They use no raylib and
// only read the file; fileUsable turns a verdict into the engine's log line.
//
// Files that cannot be read at all (missing, a directory, empty) are left to
// raylib, which refuses them with its own warning; the checks report them
// as unreadable so that callers need not ask twice. A FIFO, device or socket
// in a file's place is refused: raylib's read would wait on it for ever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FileVerdict {
    Readable,   // raylib may load it
    Unreadable, // missing, a directory, empty: raylib refuses it by itself
    Refused,    // raylib would crash or hang on it: do not hand it over
};

struct FileCheck {
    FileVerdict verdict = FileVerdict::Readable;
    std::string reason;        // for Unreadable and Refused: why, for a log line
    uint64_t framesNamed = 0;  // WAV: sample frames the data chunk's size names
    uint64_t framesHeld = 0;   // WAV: whole sample frames the file holds
};

// What identifies a file as it was read: size and modification time, and
// which file it is (device and inode), whatever path named it.
struct FileStamp {
    bool exists = false;
    long long size = 0;
    long long modifiedNs = 0;
    unsigned long long device = 0, inode = 0;
    bool operator==(const FileStamp &) const = default;
};

// The stamp of the regular file at path; exists is false for anything else.
// Never opens the file.
FileStamp fileStamp(const std::string &path);

// A file opened once to be checked and read: what is checked is what is
// read, whatever is renamed into its path meanwhile. Opened without waiting
// (a FIFO put in a file's place between a look and the open never blocks
// it) and checked on the descriptor. Closed with the record.
struct OpenedFile {
    int fd = -1;
    FileStamp stamp;
    OpenedFile() = default;
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;
    ~OpenedFile();
};

// Opens the file: Readable when it is a non-empty regular file, with its
// stamp; otherwise Unreadable or Refused with the reason, as the checks say.
FileCheck openFile(const std::string &path, OpenedFile &file);

// The whole file through its descriptor; false when it cannot be read or
// no longer has the size it was opened with.
bool readWholeFile(const OpenedFile &file, std::vector<unsigned char> &data);
bool readFileInto(const OpenedFile &file, unsigned char *data, size_t size); // size: the stamp's

// True when the path ends in the extension (".wav"), in any case, as raylib
// chooses its loaders: by the text from the path's last dot.
bool hasFileExtension(const std::string &path, const char *extension);

// A .ttf or .otf file: the table directory and the tables raylib's TrueType
// reader uses (cmap, head, hhea, hmtx, maxp, and loca with glyf or CFF) lie
// inside the file, and the glyph offsets inside glyf. A .fnt file (BMFont
// text, which raylib reads for the start-up font): every line raylib reads is
// there with its line feed and holds the field raylib takes from it, and each
// glyph lies inside its PNG page image. Other extensions pass as Readable.
// A font file larger than MAX_FONT_FILE_BYTES is refused unread: raylib
// reads a font whole, and no real font comes near it.
FileCheck checkFontFile(const std::string &path);
constexpr uint64_t MAX_FONT_FILE_BYTES = uint64_t{64} << 20;

// Every image: the size its header declares (PNG, BMP, JPEG, GIF, QOI, DDS)
// is at most MAX_IMAGE_SIDE pixels a side; a larger one is refused before
// anything is decoded (the area is bounded by the loaders' texture memory). A .dds image also: the
// pixel data its header names (with the third more that raylib takes for
// mipmaps) lies inside the file. raylib's readers of the other formats check
// their data themselves.
FileCheck checkImageFile(const std::string &path);
FileCheck checkOpenedImageFile(const OpenedFile &file, const std::string &path); // the extension from path

// The least memory the image's pixels take once decoded, from the size and
// kind of pixel its header names (a PNG's colour type, a JPEG's components,
// ...): 0 when the header is none the check reads. A file whose least is
// beyond what could be kept need not be decoded to know it.
uint64_t leastDecodedBytes(const OpenedFile &file, const std::string &path);

// The widest image the engine loads: 16384 pixels a side (what graphics
// drivers take for a texture).
constexpr uint64_t MAX_IMAGE_SIDE = 16384;

// A WAV file: RIFF/WAVE, a format chunk with whole frames, a data chunk that
// names at least one frame and holds at least one. A data chunk that runs
// past the end of the file passes, with framesHeld below framesNamed.
FileCheck checkWavFile(const std::string &path);

// An Ogg Vorbis file: Ogg pages from the start, the three Vorbis header
// packets, then at least one whole audio page that ends a sample.
FileCheck checkOggFile(const std::string &path);

// checkWavFile for .wav, checkOggFile for .ogg. A .qoa file: its first frame
// is whole and holds samples (raylib's player falls back to it). A .mod
// file: its whole header is there. Other sound formats: only whether the
// file can be read.
FileCheck checkSoundFile(const std::string &path);
FileCheck checkOpenedSoundFile(const OpenedFile &file, const std::string &path); // the extension from path

// Whether raylib may have the file. A refused one gets the line
// "<kind> could not be loaded (<reason>): <path>" and the answer false; a WAV
// cut short gets "<kind> file is cut short, playing the N of M frames it
// holds: <path>" and the answer true. kind is "Image", "Font", "Music", ...
bool fileUsable(const FileCheck &check, const char *kind, const std::string &path);
