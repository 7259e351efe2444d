/*
 * Fits the canvas into an output and converts positions both ways; Fit sets the scale and offsets
 * that the other methods read.
 */
#include "frontend/sdl/letterbox.hpp"

#include <algorithm>
#include <cmath>

namespace frontend {

Letterbox Letterbox::Fit(int w, int h) {
  Letterbox l;
  l.outputWidth = std::max(0, w);
  l.outputHeight = std::max(0, h);
  // The tighter side sets the scale: 1920 x 1200 gives min(1.5, 1.667) = 1.5, a picture 1080 high
  // and bars of 60 pixels above and below.
  l.scale = std::min(l.outputWidth / kCanvasWidth, l.outputHeight / kCanvasHeight);
  l.offsetX = std::floor((l.outputWidth - kCanvasWidth * l.scale) / 2.0f);
  l.offsetY = std::floor((l.outputHeight - kCanvasHeight * l.scale) / 2.0f);
  return l;
}

engine::Vec2 Letterbox::CanvasToPixel(engine::Vec2 c) const {
  return {offsetX + (c.x + kCanvasWidth / 2) * scale, offsetY + (kCanvasHeight / 2 - c.y) * scale};
}

engine::Vec2 Letterbox::PixelToCanvas(engine::Vec2 p) const {
  // An output with no width or height has scale 0, which would divide by zero below.
  if (Empty()) return {0, 0};
  return {(p.x - offsetX) / scale - kCanvasWidth / 2, kCanvasHeight / 2 - (p.y - offsetY) / scale};
}

engine::Affine Letterbox::CanvasToPixelMatrix() const {
  return engine::Affine{
      scale, 0, 0, -scale, offsetX + kCanvasWidth / 2 * scale, offsetY + kCanvasHeight / 2 * scale};
}

engine::RectI Letterbox::Viewport() const {
  int x0 = static_cast<int>(std::floor(offsetX));
  int y0 = static_cast<int>(std::floor(offsetY));
  // The small tolerance stops float error just past a whole pixel from adding a column.
  int x1 = std::min(outputWidth, static_cast<int>(std::ceil(offsetX + kCanvasWidth * scale - 1e-3f)));
  int y1 = std::min(outputHeight, static_cast<int>(std::ceil(offsetY + kCanvasHeight * scale - 1e-3f)));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace frontend
