#pragma once
// Triangles for the shapes the renderer draws without a texture, in output pixels.
#include <SDL.h>

#include <vector>

#include "engine/types.hpp"

namespace frontend {

// The outline of a rect (local x0, y0, size w x h, y up) with corners rounded by `radius`
// local units, mapped through `toPixels`. Arcs get more points the larger they show.
std::vector<engine::Vec2> RoundedRectOutline(const engine::Affine& toPixels, float x0, float y0, float w,
                                             float h, float radius);

// A convex outline (either winding) as a triangle fan. With `antialias`, the fan is inset by
// half a pixel and a one-pixel ring straddles the edge, fading to transparent outwards, so an
// edge at any angle covers each pixel by about its share.
void AppendConvexFill(const std::vector<engine::Vec2>& outline, SDL_Color color, bool antialias,
                      std::vector<SDL_Vertex>& vertices, std::vector<int>& indices);

}  // namespace frontend
