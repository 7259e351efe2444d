#pragma once
// Pictures of named elements of one SVG document (plain or gzip-compressed), drawn by librsvg.
// librsvg, and cairo, pango, libxml2 and ICU with it, is opened at the first drawing instead
// of with the program: most runs draw no installed deck, and those libraries would double the
// memory the game starts with. Without it the installed decks cannot be drawn; nothing else changes.
#include <atomic>
#include <memory>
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

// The library's soname, as Debian and every other distribution ship it.
inline constexpr char kSvgLibrary[] = "librsvg-2.so.2";

// The drawing functions of one opened library.
struct SvgLibrary;
// Opens `soname` and finds every function drawing needs; null, with the reason in `why`, when
// the library is missing or lacks one of them. The library stays open for the process's life:
// glib's type system cannot be unloaded.
std::shared_ptr<const SvgLibrary> OpenSvgLibrary(const std::string& soname, std::string* why = nullptr);
// kSvgLibrary, opened once at the first call from any thread; null when it cannot be.
const SvgLibrary* SharedSvgLibrary(std::string* why = nullptr);

// Draws each element (ids without "#"), its outline stretched to exactly width x height pixels,
// straight alpha. All or nothing: an element missing or one that cannot be drawn fails the whole set.
// `cancelled`, when given, is read between elements and stops the work early.
SvgPictures RenderSvgElements(const std::vector<uint8_t>& document, const std::vector<std::string>& ids, int width,
                              int height, const std::atomic<bool>* cancelled = nullptr);
// The same with a given library; a null one draws nothing and says the library is missing.
SvgPictures RenderSvgElements(const SvgLibrary* library, const std::vector<uint8_t>& document,
                              const std::vector<std::string>& ids, int width, int height,
                              const std::atomic<bool>* cancelled = nullptr);

}  // namespace assets
