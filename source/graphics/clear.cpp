// graphics.clear: clearing the frame to one colour.
//
// raylib offers no clear of all three buffers, so the two OpenGL calls are
// looked up through GLFW's glfwGetProcAddress, which the raylib library either
// exports itself (GLFW built in) or takes from the shared GLFW library. The
// look-up runs once, at the first clear, after the window and its context are
// up; if it finds nothing, ClearBackground does the work.
#include "graphics/clear.h"

#include "system/platform.h"

namespace {

// The values of GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT and GL_STENCIL_BUFFER_BIT.
constexpr unsigned int GL_ALL_BUFFER_BITS = 0x4000 | 0x0100 | 0x0400;

using GetProcAddressFn = void *(*)(const char *);
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned int);

struct GlClear {
    ClearColorFn clearColor = nullptr;
    ClearFn clear = nullptr;
};

GlClear lookUpGlClear()
{
    GlClear gl;
    auto getProcAddress = reinterpret_cast<GetProcAddressFn>(windowSystemFunction("glfwGetProcAddress"));
    if (!getProcAddress) return gl;
    gl.clearColor = reinterpret_cast<ClearColorFn>(getProcAddress("glClearColor"));
    gl.clear = reinterpret_cast<ClearFn>(getProcAddress("glClear"));
    return gl;
}

} // namespace

void clearFrame(Color color)
{
    static const GlClear gl = lookUpGlClear();
    if (!gl.clearColor || !gl.clear) {
        ClearBackground(color);
        return;
    }
    // As rlClearColor converts it.
    gl.clearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    gl.clear(GL_ALL_BUFFER_BITS);
}
