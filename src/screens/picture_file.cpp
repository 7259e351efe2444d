/*
 * Turns untrusted bytes into bounded RGBA images and prepares them for display. Load reads a file,
 * hands its bytes to Decode, which picks the decoder by signature, and passes the result to
 * ReduceToFit. Failures travel back as nullopt, and Load logs the reason. RoundPortrait is a
 * separate step that changes only alpha.
 */
#include "screens/picture_file.hpp"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/files.hpp"
#include "engine/log.hpp"

namespace picture {

namespace {
bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

std::optional<engine::Image> DecodeJpeg(const std::vector<uint8_t>& bytes) {
  // stb_image takes the length as an int, so a longer buffer could not be described to it.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  int w = 0, h = 0, n = 0;
  const int size = static_cast<int>(bytes.size());
  // The header's size first: a few bytes can ask for gigabytes of pixels.
  if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &n)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > engine::kMaxPngSide || h > engine::kMaxPngSide) return std::nullopt;
  // The final 4 asks for RGBA whatever the file holds, which is why the copy below counts four
  // bytes a pixel; `n` still receives the file's own channel count and is not used.
  unsigned char* data = stbi_load_from_memory(bytes.data(), size, &w, &h, &n, 4);
  if (!data) return std::nullopt;
  engine::Image img(w, h);
  std::memcpy(img.pixels.data(), data, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return img;
}
}  // namespace

std::optional<engine::Image> Decode(const std::vector<uint8_t>& bytes) {
  if (IsJpeg(bytes)) return DecodeJpeg(bytes);
  return engine::DecodePNG(bytes);
}

engine::Image ReduceToFit(const engine::Image& image, int maxSide) {
  const int longer = std::max(image.width, image.height);
  if (image.Empty() || maxSide <= 0 || longer <= maxSide) return image;
  // A 4000 x 3000 picture with a `maxSide` of 256 has a scale of 0.064 and becomes 256 x 192. The
  // clamp keeps a very thin picture at least one pixel wide and high: 4000 x 2 becomes 256 x 1.
  const double scale = static_cast<double>(maxSide) / longer;
  const int w = std::clamp(static_cast<int>(image.width * scale + 0.5), 1, maxSide);
  const int h = std::clamp(static_cast<int>(image.height * scale + 0.5), 1, maxSide);
  engine::Image out(w, h);
  // Box filter: every source pixel lands in exactly one output pixel, so a large photo reduced
  // to 256 pixels keeps its colours instead of the aliasing of point sampling. Colours are
  // weighted by their alpha so transparent pixels do not darken the edges.
  for (int y = 0; y < h; ++y) {
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * image.height / h);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * image.height / h));
    for (int x = 0; x < w; ++x) {
      // Neighbouring columns share their bounds, so none is skipped or counted twice: from 1000
      // wide to 256, column 0 covers 0 to 2 and column 1 covers 3 to 6. The 64-bit product cannot
      // overflow.
      const int x0 = static_cast<int>(static_cast<int64_t>(x) * image.width / w);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * image.width / w));
      uint64_t r = 0, g = 0, b = 0, a = 0, count = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* p = image.At(sx, sy);
          r += uint64_t{p[0]} * p[3];
          g += uint64_t{p[1]} * p[3];
          b += uint64_t{p[2]} * p[3];
          a += p[3];
          ++count;
        }
      uint8_t* q = out.At(x, y);
      // With no alpha in the block there is no weight to divide by. Adding half the divisor rounds
      // to nearest: an opaque red of 200 beside a transparent pixel stays 200, with alpha (255 +
      // 1) / 2 = 128.
      if (a > 0) {
        q[0] = static_cast<uint8_t>((r + a / 2) / a);
        q[1] = static_cast<uint8_t>((g + a / 2) / a);
        q[2] = static_cast<uint8_t>((b + a / 2) / a);
      }
      q[3] = static_cast<uint8_t>((a + count / 2) / count);
    }
  }
  return out;
}

std::optional<engine::Image> Load(const std::string& path, int maxSide) {
  auto read = engine::Files::Read(path, kMaxFileBytes);
  if (read.status != engine::Files::ReadStatus::Ok) {
    engine::Log::Warning("picture " + path + " not taken: " +
                         (read.status == engine::Files::ReadStatus::Missing ? std::string("no such file") : read.why));
    return std::nullopt;
  }
  auto img = Decode(read.bytes);
  if (!img) {
    engine::Log::Warning("picture " + path + " not taken: not a PNG or JPEG picture the game can read");
    return std::nullopt;
  }
  return ReduceToFit(*img, maxSide);
}

engine::Image RoundPortrait(const engine::Image& image) {
  engine::Image out = image;
  if (out.Empty()) return out;
  const double rx = out.width / 2.0, ry = out.height / 2.0;
  // The edge's softness, as a fraction of the radius: about one pixel of the shorter side.
  const double soft = 1.0 / std::min(rx, ry);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
      const double r = std::sqrt(dx * dx + dy * dy);
      // Coverage is one half exactly on the ellipse and reaches 1 and 0 half a softness inside and
      // outside it. In a 256 x 256 picture the corner pixel has r of about 1.41, so its alpha
      // becomes 0.
      const double cover = std::clamp((1.0 - r) / soft + 0.5, 0.0, 1.0);
      uint8_t* p = out.At(x, y);
      p[3] = static_cast<uint8_t>(std::lround(p[3] * cover));
    }
  out.Touch();
  return out;
}

}  // namespace picture
