// system.windowinput: through the window system's callbacks, found at run time.
//
// raylib exports GLFW with the rest of its library; the callbacks it set are
// read back by setting them again (GLFW returns the one it replaces).
#include "system/windowinput.h"

#include <dlfcn.h>

namespace {

// Left incomplete: the engine only passes pointers to it between GLFW calls.
struct GLFWwindow;
using KeyFn = void (*)(GLFWwindow *, int, int, int, int);
using CharFn = void (*)(GLFWwindow *, unsigned int);
using ButtonFn = void (*)(GLFWwindow *, int, int, int);
using PosFn = void (*)(GLFWwindow *, double, double);

// The action values GLFW passes to its key and mouse button callbacks.
constexpr int GLFW_RELEASE = 0;
constexpr int GLFW_PRESS = 1;

// One lookup shared by every feed function: looked marks that a lookup has run, and the four
// pointers are the callbacks read back for window.
struct WindowCallbacks {
    bool looked = false;
    GLFWwindow *window = nullptr;
    KeyFn key = nullptr;
    CharFn character = nullptr;
    ButtonFn button = nullptr;
    PosFn pointer = nullptr;
};
WindowCallbacks callbacks;

// Reads a callback without losing it. GLFW's setter returns the callback it replaces, so setting
// null yields the current one, which is then set again. Returns null when the setter isn't
// exported, and also when no callback was set.
template <typename Fn> Fn readBack(const char *setter, GLFWwindow *window)
{
    using Setter = Fn (*)(GLFWwindow *, Fn);
    auto set = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, setter));
    if (set == nullptr) return nullptr;
    Fn current = set(window, nullptr);
    set(window, current);
    return current;
}

const WindowCallbacks &found()
{
    // A result is reused only once a window was found. With no current context, the lookup runs
    // again at the next call, so feeding before the window opens keeps retrying.
    if (callbacks.looked && callbacks.window != nullptr) return callbacks;
    callbacks.looked = true;
    auto current = reinterpret_cast<GLFWwindow *(*)()>(dlsym(RTLD_DEFAULT, "glfwGetCurrentContext"));
    callbacks.window = current ? current() : nullptr;
    if (callbacks.window == nullptr) return callbacks;
    callbacks.key = readBack<KeyFn>("glfwSetKeyCallback", callbacks.window);
    callbacks.character = readBack<CharFn>("glfwSetCharCallback", callbacks.window);
    callbacks.button = readBack<ButtonFn>("glfwSetMouseButtonCallback", callbacks.window);
    callbacks.pointer = readBack<PosFn>("glfwSetCursorPosCallback", callbacks.window);
    return callbacks;
}

} // namespace

bool windowInputReady()
{
    const WindowCallbacks &c = found();
    // All four are needed, since each feed function silently skips a callback it lacks.
    return c.window && c.key && c.character && c.button && c.pointer;
}

void feedKey(int key, bool down)
{
    const WindowCallbacks &c = found();
    // Scancode and modifier bits are passed as 0; down picks GLFW_PRESS (1) or GLFW_RELEASE (0).
    if (c.key) c.key(c.window, key, 0, down ? GLFW_PRESS : GLFW_RELEASE, 0);
}

void feedChar(unsigned int codepoint)
{
    const WindowCallbacks &c = found();
    if (c.character) c.character(c.window, codepoint);
}

void feedMouseButton(int button, bool down)
{
    const WindowCallbacks &c = found();
    if (c.button) c.button(c.window, button, down ? GLFW_PRESS : GLFW_RELEASE, 0);
}

void feedPointer(float x, float y)
{
    const WindowCallbacks &c = found();
    // The float coordinates widen to the doubles GLFW's cursor callback takes.
    if (c.pointer) c.pointer(c.window, x, y);
}

void feedCloseRequest()
{
    const WindowCallbacks &c = found();
    // Looked up at every call rather than kept in callbacks; without a window or the function,
    // nothing happens.
    auto close = reinterpret_cast<void (*)(GLFWwindow *, int)>(dlsym(RTLD_DEFAULT, "glfwSetWindowShouldClose"));
    if (c.window && close) close(c.window, 1);
}
