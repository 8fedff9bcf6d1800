// graphics.unseen: frames whose pixels nobody looks at.
//
// raylib has no switch for the rasteriser discard, so glEnable and glDisable
// are looked up through GLFW's glfwGetProcAddress, as graphics/clear does.
#include "graphics/unseen.h"

#include "system/platform.h"

namespace {

constexpr unsigned int GL_RASTERIZER_DISCARD = 0x8C89;

using GetProcAddressFn = void *(*)(const char *);
using CapabilityFn = void (*)(unsigned int);

struct GlSwitch {
    CapabilityFn enable = nullptr;
    CapabilityFn disable = nullptr;
};

GlSwitch lookUpSwitch()
{
    GlSwitch gl;
    auto getProcAddress = reinterpret_cast<GetProcAddressFn>(windowSystemFunction("glfwGetProcAddress"));
    if (!getProcAddress) return gl;
    gl.enable = reinterpret_cast<CapabilityFn>(getProcAddress("glEnable"));
    gl.disable = reinterpret_cast<CapabilityFn>(getProcAddress("glDisable"));
    return gl;
}

bool discarding = false;

} // namespace

void drawPixels(bool drawn)
{
    if (drawn != discarding) return;
    static const GlSwitch gl = lookUpSwitch();
    if (!gl.enable || !gl.disable) return;
    if (drawn) gl.disable(GL_RASTERIZER_DISCARD);
    else gl.enable(GL_RASTERIZER_DISCARD);
    discarding = !drawn;
}
