#pragma once
// Where the 1280 x 720 canvas sits in an output of any size: scaled to fit, 16:9 kept, the
// rest left as bars. Pure arithmetic, shared by drawing and by pointer input so both agree.
#include "engine/types.hpp"

namespace frontend {

inline constexpr float kCanvasWidth = 1280.0f;
inline constexpr float kCanvasHeight = 720.0f;

struct Letterbox {
  int outputWidth = 1280;  // output pixels (the drawable, not window points)
  int outputHeight = 720;
  float scale = 1.0f;    // output pixels per canvas unit
  float offsetX = 0.0f;  // output pixel of the canvas's top-left corner
  float offsetY = 0.0f;

  // Whole-pixel offsets keep the canvas edges and bars crisp.
  static Letterbox Fit(int outputWidth, int outputHeight);

  // Canvas units (origin at the centre, y up) to output pixels (origin top-left, y down).
  engine::Vec2 CanvasToPixel(engine::Vec2 canvas) const;
  engine::Vec2 PixelToCanvas(engine::Vec2 pixel) const;
  // The same map as CanvasToPixel, as a transform to compose with a node's world matrix.
  engine::Affine CanvasToPixelMatrix() const;
  // The pixels the canvas covers (the bars are everything else).
  engine::RectI Viewport() const;
  bool Empty() const { return scale <= 0.0f; }
};

}  // namespace frontend
