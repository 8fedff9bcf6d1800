// graphics.clear: clearing the frame to one colour.
#pragma once

#include <raylib.h>

// Clears the window's colour, depth and stencil buffers, the colour to
// `color`: the picture raylib's ClearBackground gives, faster. ClearBackground
// clears colour and depth but keeps the stencil; on the packed depth-stencil
// buffer a raylib window gets (Mesa's software renderer, among others) that
// is a masked write of every pixel, about a tenth of the frame's rendering
// time. Nothing in the engine uses depth or stencil, so clearing all three
// changes nothing on screen. Without an OpenGL context to reach (the unit
// tests' raylib stand-in) it is ClearBackground.
void clearFrame(Color color);
