#pragma once
// Pictures that come from outside the game (a chosen or dropped file, a camera frame, an icon
// downloaded for the more-games list): PNG or JPEG, decoded only when the file and its stated
// size are within bounds, and reduced to fit a square.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/image.hpp"

namespace picture {

// No picture the game takes is larger on disk; the cap is checked before anything is read.
inline constexpr size_t kMaxFileBytes = size_t{16} << 20;
// The profile picture's bound, on its longer side.
inline constexpr int kProfileSide = 256;

// PNG or JPEG (told by their signatures, not by a name); nullopt for anything else, for a
// damaged file and for one wider or taller than engine::kMaxPngSide.
std::optional<engine::Image> Decode(const std::vector<uint8_t>& bytes);
// The picture scaled down (never up), keeping its proportions, so that its longer side is at
// most `maxSide`; each pixel the average of the pixels it covers.
engine::Image ReduceToFit(const engine::Image& image, int maxSide);
// The picture within the ellipse inscribed in it, transparent outside (a soft pixel at the
// edge): shown on a square, as every profile picture is, it reads as a round portrait inside
// its ring instead of a square whose corners cover the ring.
engine::Image RoundPortrait(const engine::Image& image);
// A regular file of at most kMaxFileBytes, decoded and reduced; nullopt, with a log line, for
// whatever cannot be used.
std::optional<engine::Image> Load(const std::string& path, int maxSide);

}  // namespace picture
