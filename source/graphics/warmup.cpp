// graphics.warmup: the software renderer's first smoothed image draw, done
// while the window opens.
#include "graphics/warmup.h"

#include "system/platform.h"

#include <raylib.h>
#include <rlgl.h>

#include <cstring>

namespace {

// OpenGL's values, for the few calls raylib has no function for.
constexpr unsigned GL_TEXTURE_2D = 0x0DE1;
constexpr unsigned GL_RENDERER = 0x1F01;
constexpr int GL_RGBA8 = 0x8058;
constexpr unsigned GL_RGBA = 0x1908;
constexpr unsigned GL_UNSIGNED_BYTE = 0x1401;

using GetProcAddressFn = void *(*)(const char *);
using GetStringFn = const unsigned char *(*)(unsigned);
using BindTextureFn = void (*)(unsigned, unsigned);
using TexImage2DFn = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void *);

struct Gl {
    GetStringFn getString = nullptr;
    BindTextureFn bindTexture = nullptr;
    TexImage2DFn texImage2D = nullptr;
};

Gl lookUpGl()
{
    Gl gl;
    auto getProcAddress = reinterpret_cast<GetProcAddressFn>(windowSystemFunction("glfwGetProcAddress"));
    if (!getProcAddress) return gl;
    gl.getString = reinterpret_cast<GetStringFn>(getProcAddress("glGetString"));
    gl.bindTexture = reinterpret_cast<BindTextureFn>(getProcAddress("glBindTexture"));
    gl.texImage2D = reinterpret_cast<TexImage2DFn>(getProcAddress("glTexImage2D"));
    return gl;
}

void specify(const Gl &gl, unsigned id, int size, const unsigned char *pixels)
{
    gl.bindTexture(GL_TEXTURE_2D, id);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.bindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

void warmImageDrawing()
{
    const Gl gl = lookUpGl();
    if (!gl.getString || !gl.bindTexture || !gl.texImage2D) return;
    const auto *renderer = reinterpret_cast<const char *>(gl.getString(GL_RENDERER));
    if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr) return;
    const unsigned id = rlGetTextureIdDefault();
    if (id == 0) return;

    rlDrawRenderBatchActive(); // what the frame holds is drawn with the texture as it is
    unsigned char pixels[3 * 3 * 4];
    std::memset(pixels, 255, sizeof pixels);
    specify(gl, id, 3, pixels);
    const Texture lent = {id, 3, 3, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    SetTextureFilter(lent, TEXTURE_FILTER_BILINEAR);
    // Left of and above the window: clipped whole, but the draw is prepared
    // (and its shader compiled) all the same.
    DrawTexturePro(lent, Rectangle{0, 0, 3, 3}, Rectangle{-64, -64, 3, 3}, Vector2{0, 0}, 0.0f, WHITE);
    rlDrawRenderBatchActive();
    specify(gl, id, 1, pixels);
    SetTextureFilter(lent, TEXTURE_FILTER_POINT); // as raylib made it
}
