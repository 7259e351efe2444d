#pragma once
// Pictures of named elements of one SVG document (plain or gzip-compressed), drawn by librsvg.
#include <atomic>
#include <string>
#include <vector>

#include "engine/image.hpp"

namespace assets {

// The most an SVG file may hold before it is parsed; the largest installed decks are a few MB.
inline constexpr size_t kMaxSvgBytes = size_t{64} << 20;

// A card covers most of its picture (only its rounded corners are see-through); one drawn
// less than this opaque came out wrong.
inline constexpr double kMinCoverage = 0.4;

struct SvgPictures {
  std::vector<engine::Image> images;  // one per id asked for, in that order; empty on failure
  std::string problem;                // why nothing was drawn: "" when images is full
};

// Draws each element (ids without "#"), its outline stretched to exactly width x height pixels,
// straight alpha. All or nothing: an element missing or one that cannot be drawn fails the whole set.
// `cancelled`, when given, is read between elements and stops the work early.
SvgPictures RenderSvgElements(const std::vector<uint8_t>& document, const std::vector<std::string>& ids, int width,
                              int height, const std::atomic<bool>* cancelled = nullptr);

}  // namespace assets
