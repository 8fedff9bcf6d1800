// resources: loading and releasing textures, fonts, music and sounds.
//
// Every file the engine hands to raylib's loaders comes through here and is
// checked first (resources/filecheck), so raylib never reads one it would
// crash or hang on; a refused file gives the empty record, as a file raylib
// cannot load. Every texture the engine holds on the GPU (images, each font's
// glyph atlas, the video frame) is counted as it is loaded and uncounted as
// it is released, so liveTextureCount is what the engine holds at any moment.
// Each release frees a record once and marks it gone (all zero), so a second
// release does nothing.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <string>

// Textures on the GPU that the engine loaded and has not released.
extern int liveTextureCount;

// Their bytes (width x height x bytes a pixel, as uploaded), and the most
// they may take: an image load beyond it is refused with a line naming the
// file and the total, as an image that cannot be loaded.
extern uint64_t textureBytesHeld;
extern uint64_t textureMemoryLimit;
constexpr uint64_t DEFAULT_TEXTURE_MEMORY_MB = 2048;

// The counts back to 0 and the limit to its default, as at start; releases nothing.
void resetResourceCount();

// The limit from the optional TEXTURE_MEMORY_MB: key (MiB), if the file has it.
void startTextureMemoryLimit(const std::string &confName);

//----------------------------------------------------------------------------
// Images and textures
//----------------------------------------------------------------------------

// An image file as a counted texture (id 0 when it cannot be loaded).
Texture loadTextureFile(const char *path);

// The same with bilinear filtering: layers and script textures, which are
// drawn scaled.
Texture loadSmoothTextureFile(const char *path);

// An image file in memory (the window icon): not on the GPU, not counted.
Image loadImageFile(const char *path);

// Makes raylib read every file (images, fonts, sounds) through one open
// that never waits, refusing what is not a regular file, and check an image
// on the descriptor it reads it from. Call once, before anything loads.
void startFileReading();

// Counts a texture made outside the loaders above (the video frame) and
// returns it; nothing for id 0, a failed upload.
Texture trackTexture(Texture texture);

// Releases a texture once and marks it gone (id 0). Safe on id 0.
void releaseTexture(Texture &texture);

//----------------------------------------------------------------------------
// Fonts
//----------------------------------------------------------------------------

// True while the font holds anything to release: an atlas or glyph data.
bool fontHeld(const Font &font);

// LoadFont's default size and ASCII glyphs (the start-up font), or raylib's
// built-in font for a file the check refuses.
Font loadFontFile(const char *path);

// LoadFontEx at the size with the code points, or the all-zero font for a
// file the check refuses.
Font loadFontFileEx(const char *path, int fontSize, const int *codepoints, int codepointCount);

// Releases a font once and marks it all zero. raylib's built-in font is only
// forgotten, never released.
void releaseFont(Font &font);

//----------------------------------------------------------------------------
// Music streams and sounds
//----------------------------------------------------------------------------

// raylib's context type of a stream read from a WAV file (Music.ctxType).
constexpr int MUSIC_CONTEXT_WAV = 1;

// True while the record holds a stream.
bool musicHeld(const Music &music);

// A music stream, or the all-zero record for a file the check refuses. Streams
// loop by default, as raylib loads them. A WAV, Ogg, MP3, QOA or FLAC file is
// opened once, checked, read whole and streamed from memory (raylib would open
// it again by its path); one larger than MAX_MUSIC_FILE_BYTES is refused.
Music loadMusicFile(const char *path);
constexpr uint64_t MAX_MUSIC_FILE_BYTES = uint64_t{512} << 20;

// Stops and releases a stream once and marks the record all zero.
void releaseMusic(Music &music);

// True while the record holds a sound.
bool soundHeld(const Sound &sound);

// A sound, or the all-zero record for a file the check refuses.
Sound loadSoundFile(const char *path);

// Releases a sound once and marks the record all zero.
void releaseSound(Sound &sound);
