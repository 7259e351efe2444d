/*
 * Draws the game's icon, reduces it to the asked size and writes it as PNG. BoxTaps works out the
 * weights along one axis, Shrink multiplies those of both axes to average each output pixel, and
 * WriteIcon turns failures into a message and an exit status.
 */
#include "cli/icon_file.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "assets/portraits.hpp"
#include "assets/raster.hpp"
#include "cli/options.hpp"
#include "engine/files.hpp"
#include "engine/image.hpp"
#ifdef TARNWICK_HAVE_FRONTEND
#include "frontend/sdl/fonts.hpp"
#endif

namespace cli {

namespace {

// Which source pixels cover destination pixel `d` along one axis, and by how much.
struct Tap {
  int index;
  float weight;
};
// From 256 to 48 each output pixel spans 5.33 source pixels: the first takes pixels 0 to 4 at
// 0.1875 each and pixel 5 at 0.0625. The weights of one output pixel add up to 1.
std::vector<std::vector<Tap>> BoxTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int d = 0; d < to; ++d) {
    const double lo = d * scale, hi = (d + 1) * scale;
    for (int i = static_cast<int>(std::floor(lo)); i < std::min(from, static_cast<int>(std::ceil(hi))); ++i) {
      double cover = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
      if (cover > 0) taps[static_cast<size_t>(d)].push_back({i, static_cast<float>(cover / scale)});
    }
  }
  return taps;
}

// An area average in premultiplied alpha, so the transparent corners do not darken the rim.
engine::Image Shrink(const engine::Image& src, int size) {
  if (src.width == size && src.height == size) return src;
  const auto xs = BoxTaps(src.width, size), ys = BoxTaps(src.height, size);
  engine::Image out(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& ty : ys[static_cast<size_t>(y)])
        for (const Tap& tx : xs[static_cast<size_t>(x)]) {
          const uint8_t* p = src.At(tx.index, ty.index);
          const float w = tx.weight * ty.weight, a = p[3] / 255.0f;
          // Averaging an opaque red pixel with a clear one gives 127.5 red at half alpha; the
          // division further down brings the red back to 255.
          for (int c = 0; c < 3; ++c) acc[c] += w * a * p[c];
          acc[3] += w * p[3];
        }
      uint8_t* q = out.At(x, y);
      const float alpha = acc[3] / 255.0f;
      // A fully clear pixel has no colour to bring back, and testing alpha avoids a division by
      // zero.
      for (int c = 0; c < 3; ++c)
        q[c] = static_cast<uint8_t>(std::lround(alpha > 0 ? std::clamp(acc[c] / alpha, 0.0f, 255.0f) : 0.0f));
      q[3] = static_cast<uint8_t>(std::lround(std::clamp(acc[3], 0.0f, 255.0f)));
    }
  return out;
}

}  // namespace

int WriteIcon(int size, const std::string& path) {
#ifdef TARNWICK_HAVE_FRONTEND
  const frontend::GameFontFiles& fonts = frontend::GameFonts();
  if (!fonts.ok()) {
    std::cerr << "tarnwick: " << fonts.error << "\n";
    return kExitFailed;
  }
  assets::SetFontDirectory(fonts.directory());
#endif
  const engine::Image art = assets::DrawGameIcon();
  // Sizes above the art's own are refused, not scaled up.
  if (art.Empty() || size > art.width) {
    std::cerr << "tarnwick: the icon is drawn at " << art.width << " pixels; " << size << " is too large\n";
    return kExitUsage;
  }
  if (!engine::Files::Write(path, engine::EncodePNG(Shrink(art, size)))) {
    std::cerr << "tarnwick: cannot write the icon " << path << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace cli
