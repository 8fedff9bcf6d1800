// graphics.unseen: frames whose pixels nobody looks at.
#pragma once

// Makes the renderer skip (or again draw) the pixels of what is drawn from
// now on, clears included, by OpenGL's rasteriser discard: draw calls are
// still made and checked, only no pixel is written. Without an OpenGL context
// to reach (the unit tests' raylib stand-in) nothing changes. Called between
// frames: EndDrawing has drawn what was batched.
void drawPixels(bool drawn);
