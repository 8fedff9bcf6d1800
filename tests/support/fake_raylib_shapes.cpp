// The raylib stand-in's shapes beyond rectangles: recorded with their points
// and colour.
#include "support/fake_raylib.h"

void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color)
{
    fake::record("DrawTriangle", {v1.x, v1.y, v2.x, v2.y, v3.x, v3.y, double(color.r), double(color.g),
                                  double(color.b), double(color.a)});
}
