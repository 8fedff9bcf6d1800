// graphics.warmup: the software renderer's first smoothed image draw, done
// while the window opens.
#pragma once

// Mesa's software renderer (llvmpipe) compiles a fragment shader variant for
// each kind of texture it samples (its format, whether its sides are powers
// of two, its filter) the first time one is drawn: 14 to 42 ms, which would
// otherwise land on the first scene change. Called inside the black start-up
// frame, this lends raylib's 1 x 1 white texture the shape of a decoded
// image (3 x 3, four bytes a pixel, smoothed) for one draw outside the
// window, then gives it back its pixel and filter. No texture is made, so
// the ids of later textures and the console stay as they were; nothing is
// drawn on the window. Does nothing on any other renderer, or without the
// OpenGL functions it needs.
void warmImageDrawing();
