#pragma once
// The balance line of the profile's History page, drawn by the game's own rasteriser: the
// values left to right, oldest first, between a line at the smallest and one at the largest,
// on an axis at the left and a baseline at the bottom.
#include <cstdint>
#include <vector>

#include "engine/image.hpp"

namespace balance_chart {

// The share of the height kept free above the largest value and below the smallest, so the
// line and its end mark never touch the frame.
inline constexpr float kMargin = 0.12f;

struct Scale {
  int64_t lo = 0, hi = 0;  // the smallest and the largest value shown
  // Where `v` sits, from 0 at the bottom to 1 at the top; one value alone sits in the middle.
  float At(int64_t v) const;
};
Scale ScaleOf(const std::vector<int64_t>& values);

// Where value `i` of `count` sits across a chart `width` wide, inset by `inset` at each end.
float XOf(size_t i, size_t count, float width, float inset);

// The chart on a transparent `width` x `height` picture; `pixelsPerUnit` scales its strokes.
// No values draw the frame alone.
engine::Image Draw(const std::vector<int64_t>& values, int width, int height, float pixelsPerUnit);

}  // namespace balance_chart
