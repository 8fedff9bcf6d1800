// resources.upload: image pixels laid out for the GPU, and their upload.
//
// The driver takes four-byte pixels straight into a texture, but converts
// three-byte RGB rows one by one on the main thread, inside the upload. An
// image decoded on a worker is therefore widened to RGBA there (alpha 255,
// so it draws and blends exactly as the RGB texture would), and the main
// thread only copies it in. The texture still reports the format the file
// decoded to, and raylib's line about it names that format: scripts, the
// console and the pixels see what an ordinary load gives; the texture id is
// the same one raylib would have made.
#pragma once

#include <raylib.h>

#include <cstddef>

// The pixels as the upload wants them: an RGB image (one level) becomes
// RGBA in a new buffer and the original is released; any other image comes
// back as it is. When the new buffer cannot be had, the image comes back
// unchanged (still loadable, only slower). Safe on any thread.
Image widenForUpload(Image image);

// Three-byte RGB pixels written as four-byte RGBA with alpha 255: count
// pixels from rgb to rgba (which must not overlap).
void widenRgbToRgba(const unsigned char *rgb, unsigned char *rgba, size_t count);

// The image back in the format the file decoded to (RGB from RGBA, alpha
// dropped), for a caller that wants the image itself rather than a
// texture. The image is released either way; the empty image when the new
// buffer cannot be had.
Image narrowToFormat(Image image, int format);

// A texture of the pixels (as widenForUpload left them) reporting format,
// the format the file decoded to, with the line raylib writes about a
// texture of that format. Main thread only (GL).
Texture uploadTexture(const Image &pixels, int format);
