// The PNG loader on any bytes: it refuses or decodes within the side limit, and a decoded picture
// encoded again decodes to the very same pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/image.hpp"
#include "fuzz_support.hpp"

namespace {
// Encoding is far slower than decoding; past this many pixels the round trip would dominate the
// run and teach the fuzzer nothing the smaller pictures do not.
constexpr size_t kRoundTripPixels = 512 * 512;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const auto image = engine::DecodePNG(bytes);
  if (!image) return 0;
  FUZZ_CHECK(image->width > 0 && image->width <= engine::kMaxPngSide);
  FUZZ_CHECK(image->height > 0 && image->height <= engine::kMaxPngSide);
  const size_t pixels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  FUZZ_CHECK(image->pixels.size() == pixels * 4);
  if (pixels > kRoundTripPixels) return 0;

  const std::vector<uint8_t> png = engine::EncodePNG(*image);
  FUZZ_CHECK(!png.empty());
  const auto again = engine::DecodePNG(png);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->width == image->width && again->height == image->height);
  FUZZ_CHECK(again->pixels == image->pixels);
  return 0;
}
