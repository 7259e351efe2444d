#include "frontend/sdl/raster.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace frontend::raster {

namespace {

using engine::Affine;
using engine::Color;

static_assert(std::endian::native == std::endian::little,
              "a pixel's bytes are taken as b, g, r, a in memory");

// The channels of two pixels, one to a 16-bit lane in memory order (b, g, r, a, b, g, r, a):
// products up to 255 * 256 fit a lane, so the vector unit scales all of them at once.
using Bytes = uint8_t __attribute__((vector_size(8)));
using Lanes = uint16_t __attribute__((vector_size(16)));

inline Lanes Widen(uint64_t two) {
  Bytes b;
  std::memcpy(&b, &two, sizeof b);
  return __builtin_convertvector(b, Lanes);
}
inline uint64_t Narrow(Lanes l) {
  Bytes b = __builtin_convertvector(l, Bytes);
  uint64_t two;
  std::memcpy(&two, &b, sizeof two);
  return two;
}
inline Lanes Pair(Pixel first, Pixel second) {
  return Widen(first | static_cast<uint64_t>(second) << 32);
}
// The first pixel of a pair.
inline Pixel First(Lanes l) {
  return static_cast<Pixel>(Narrow(l));
}
inline Lanes Splat(uint32_t f) {
  return Lanes{} + static_cast<uint16_t>(f);
}
// Lane by lane v * f / 256, rounded; factors in [0, 256].
inline Lanes Times(Lanes v, Lanes f) {
  return (v * f + 128) >> 8;
}
// Out of 256, what shows of the destination under a source of alpha `a` (255 leaves nothing).
inline uint32_t Remaining(uint32_t a) {
  return 256 - a - (a >> 7);
}
// A premultiplied source (first pixel of `src`) over `dst`. Its channels never exceed its
// alpha, so no sum passes 255.
inline void Put(Pixel& dst, Lanes src) {
  uint32_t a = src[3];
  if (a == 255)
    dst = First(src);
  else if (a)
    dst = First(src + Times(Widen(dst), Splat(Remaining(a))));
}
// Two premultiplied sources over two destination pixels, without a branch: an opaque source
// leaves nothing of what was there.
inline void Put2(Pixel* dst, Lanes src) {
  Lanes alpha = __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7);
  uint64_t d;
  std::memcpy(&d, dst, sizeof d);
  d = Narrow(src + Times(Widen(d), 256 - alpha - (alpha >> 7)));
  std::memcpy(dst, &d, sizeof d);
}

// A colour channel as a fraction; what is not a number draws as nothing.
inline float Unit(float v) {
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

Pixel Premultiplied(Color c) {
  float a = Unit(c.a);
  uint32_t alpha = static_cast<uint32_t>(std::lround(a * 255.0f));
  auto channel = [&](float v) {
    return std::min(static_cast<uint32_t>(std::lround(Unit(v) * a * 255.0f)), alpha);
  };
  return Argb(alpha, channel(c.r), channel(c.g), channel(c.b));
}

bool Finite(const Affine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

struct Bounds {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Bounds ClipOf(const Target& t) {
  if (!t.pixels || t.width <= 0 || t.height <= 0 || t.stride < t.width) return {};
  Bounds b{std::max(t.clip.x, 0), std::max(t.clip.y, 0), std::min(t.clip.x + t.clip.w, t.width),
           std::min(t.clip.y + t.clip.h, t.height)};
  return b;
}

// A signed distance in pixels, positive inside: a x + b y + c.
struct Edge {
  float a = 0, b = 0, c = 0;
};

// The parallelogram a local rect becomes on screen, as the distances to its four sides:
// edges 0 and 1 bound the local x extent, 2 and 3 the local y extent.
struct Quad {
  Edge edges[4];
  float rs = 0, rt = 0;  // a rounded corner's reach in pixels across the x sides and the y sides
  float yMin = 0, yMax = 0;
  Affine toLocal;  // pixels to local units
  // Sides on the pixel grid's axes: 0 when edges 0 and 1 stand upright, 1 when 2 and 3 do,
  // -1 when the quad is turned.
  int upright = -1;
};

inline float Length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

bool MakeQuad(const Affine& m, float x0, float y0, float w, float h, float radius, Quad& q) {
  if (!(w > 0) || !(h > 0) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(w) ||
      !std::isfinite(h) || !Finite(m) || !m.Invert(q.toLocal) || !Finite(q.toLocal))
    return false;
  // Pixels to fractions (s, t) of the rect's width and height.
  Affine n = Affine{1 / w, 0, 0, 1 / h, -x0 / w, -y0 / h} * q.toLocal;
  float gs = Length(n.a, n.c), gt = Length(n.b, n.d);
  if (!Finite(n) || !(gs > 0) || !(gt > 0) || !std::isfinite(gs) || !std::isfinite(gt)) return false;
  q.edges[0] = {n.a / gs, n.c / gs, n.tx / gs};
  q.edges[1] = {-n.a / gs, -n.c / gs, (1 - n.tx) / gs};
  q.edges[2] = {n.b / gt, n.d / gt, n.ty / gt};
  q.edges[3] = {-n.b / gt, -n.d / gt, (1 - n.ty) / gt};
  float r = std::isfinite(radius) ? std::clamp(radius, 0.0f, std::min(w, h) / 2) : 0.0f;
  q.rs = r / w / gs;
  q.rt = r / h / gt;
  // Under a hundredth of a pixel an arc is invisible, and dividing by it is not.
  if (!(q.rs >= 0.01f && q.rt >= 0.01f)) q.rs = q.rt = 0;
  auto standing = [](const Edge& e) { return std::fabs(e.b) < 1e-6f; };
  auto lying = [](const Edge& e) { return std::fabs(e.a) < 1e-6f; };
  if (standing(q.edges[0]) && lying(q.edges[2])) q.upright = 0;
  if (lying(q.edges[0]) && standing(q.edges[2])) q.upright = 1;
  float ys[4] = {m.Apply({x0, y0}).y, m.Apply({x0 + w, y0}).y, m.Apply({x0, y0 + h}).y,
                 m.Apply({x0 + w, y0 + h}).y};
  q.yMin = *std::min_element(ys, ys + 4);
  q.yMax = *std::max_element(ys, ys + 4);
  return std::isfinite(q.yMin) && std::isfinite(q.yMax);
}

// Pixel-centre x range, on the row through y, where the x sides are at least `ts` inside and
// the y sides at least `tt`; lo > hi when there is none.
void RowRange(const Quad& q, float y, float ts, float tt, float& lo, float& hi) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  lo = -kInf;
  hi = kInf;
  for (int k = 0; k < 4; ++k) {
    const Edge& e = q.edges[k];
    float rest = e.b * y + e.c - (k < 2 ? ts : tt);  // the side's test is a x + rest >= 0
    if (e.a > 1e-9f)
      lo = std::max(lo, -rest / e.a);
    else if (e.a < -1e-9f)
      hi = std::min(hi, -rest / e.a);
    else if (rest < 0) {
      lo = kInf;
      hi = -kInf;
      return;
    }
  }
}

// The pixels whose centres lie in [lo, hi], cut to [x0, x1).
void PixelsIn(float lo, float hi, int x0, int x1, int& a, int& b) {
  float fa = std::ceil(lo - 0.5f), fb = std::floor(hi - 0.5f) + 1;
  a = fa <= x0 ? x0 : (fa >= x1 ? x1 : static_cast<int>(fa));
  b = fb <= a ? a : (fb >= x1 ? x1 : static_cast<int>(fb));
}

// Inside distance to an elliptic arc of radii (rx, ry) from a point (qx, qy) off its centre;
// exact for a circle, a close estimate otherwise.
float ArcDistance(float qx, float qy, float rx, float ry) {
  float k0 = Length(qx / rx, qy / ry), k1 = Length(qx / (rx * rx), qy / (ry * ry));
  return -k0 * (k0 - 1) / k1;
}

// How much of the pixel centred at (x, y) the shape covers, out of 256: the distance to the
// nearest side or arc, ramped over one pixel centred on the edge.
int Coverage(const Quad& q, float x, float y) {
  float d[4];
  for (int k = 0; k < 4; ++k) d[k] = q.edges[k].a * x + q.edges[k].b * y + q.edges[k].c;
  float ds = std::min(d[0], d[1]), dt = std::min(d[2], d[3]);
  float dist = std::min(ds, dt);
  float qx = q.rs - ds, qy = q.rt - dt;
  if (qx > 0 && qy > 0) dist = std::min(dist, ArcDistance(qx, qy, q.rs, q.rt));
  float c = (dist + 0.5f) * 256.0f;
  return c <= 0 ? 0 : (c >= 256 ? 256 : static_cast<int>(c + 0.5f));
}

// The pixel-centre ranges on the row through y: [lo, hi] touched at all, [inLo, inHi] fully
// covered (empty as lo > hi).
void RowSpans(const Quad& q, float y, float& lo, float& hi, float& inLo, float& inHi) {
  if (q.upright >= 0 && q.rs > 0) {
    // On the grid's axes a row meets each arc at a known place: the arc grown by half a pixel
    // bounds what is touched, shrunk by half a pixel what is full. Both are thresholds on the
    // distance to the standing sides; the lying sides need only the plain half pixel.
    const Edge* lying = q.upright == 0 ? &q.edges[2] : &q.edges[0];
    float along = q.upright == 0 ? q.rs : q.rt, across = q.upright == 0 ? q.rt : q.rs;
    float qy = across - std::min(lying[0].b * y + lying[0].c, lying[1].b * y + lying[1].c);
    float outer = -0.5f, inner = 0.5f;
    if (qy > 0) {
      float k = qy / (across + 0.5f);
      outer = std::max(-0.5f, along - (along + 0.5f) * std::sqrt(std::max(0.0f, 1 - k * k)));
      if (along > 0.5f && across > 0.5f) {
        float ki = qy / (across - 0.5f);
        inner = std::max(0.5f, along - (along - 0.5f) * std::sqrt(std::max(0.0f, 1 - ki * ki)));
      }
    }
    bool sStands = q.upright == 0;
    RowRange(q, y, sStands ? outer : -0.5f, sStands ? -0.5f : outer, lo, hi);
    RowRange(q, y, sStands ? inner : 0.5f, sStands ? 0.5f : inner, inLo, inHi);
    return;
  }
  RowRange(q, y, -0.5f, -0.5f, lo, hi);
  // Turned, full pixels are taken as those clear of the corner arcs: either past the arcs'
  // reach across the x sides, or across the y sides. Each test gives a range; they meet or
  // the wider one is kept, and the rest is left to per-pixel coverage.
  float alo, ahi, blo, bhi;
  RowRange(q, y, q.rs + 0.5f, 0.5f, alo, ahi);
  RowRange(q, y, 0.5f, q.rt + 0.5f, blo, bhi);
  if (std::max(alo, blo) <= std::min(ahi, bhi)) {
    inLo = std::min(alo, blo);
    inHi = std::max(ahi, bhi);
  } else if (ahi - alo >= bhi - blo) {
    inLo = alo;
    inHi = ahi;
  } else {
    inLo = blo;
    inHi = bhi;
  }
}

// One row's pixels: [x0, x1) touched at all, [in0, in1) of them fully covered.
struct Row {
  int y;
  float yc;  // the row's centre
  int x0, in0, in1, x1;
};

template <class Paint>
void ForEachRow(const Target& t, const Quad& q, Paint&& paint) {
  Bounds c = ClipOf(t);
  if (c.Empty()) return;
  float fy0 = std::floor(q.yMin - 0.5f), fy1 = std::ceil(q.yMax + 0.5f);
  int y0 = fy0 <= c.y0 ? c.y0 : (fy0 >= c.y1 ? c.y1 : static_cast<int>(fy0));
  int y1 = fy1 >= c.y1 ? c.y1 : (fy1 <= y0 ? y0 : static_cast<int>(fy1));
  for (int y = y0; y < y1; ++y) {
    Row r{y, y + 0.5f, 0, 0, 0, 0};
    float lo, hi, inLo, inHi;
    RowSpans(q, r.yc, lo, hi, inLo, inHi);
    PixelsIn(lo, hi, c.x0, c.x1, r.x0, r.x1);
    if (r.x0 >= r.x1) continue;
    PixelsIn(inLo, inHi, r.x0, r.x1, r.in0, r.in1);
    if (r.in0 >= r.in1) r.in0 = r.in1 = r.x1;
    paint(r, t.pixels + static_cast<size_t>(y) * t.stride);
  }
}

// A constant colour over n pixels: a plain store when opaque, else the one blend, in a loop
// simple enough to vectorise.
void FillRun(Pixel* p, int n, Pixel src) {
  if ((src >> 24) == 255) {
    std::fill(p, p + n, src);
    return;
  }
  const Lanes keep = Splat(Remaining(src >> 24));
  const uint64_t two = src | static_cast<uint64_t>(src) << 32;
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    uint64_t d;
    std::memcpy(&d, p + i, sizeof d);
    d = two + Narrow(Times(Widen(d), keep));
    std::memcpy(p + i, &d, sizeof d);
  }
  if (i < n) Put(p[i], Pair(src, src));
}

// A colour's premultiplied factors out of 256, in lane order.
struct Tint {
  Lanes factors = Splat(256);
  uint32_t alpha = 256;
  bool Plain() const {
    for (int i = 0; i < 4; ++i)
      if (factors[i] != 256) return false;
    return true;
  }
};

Tint TintOf(Color c) {
  float a = Unit(c.a);
  Tint t;
  t.alpha = static_cast<uint32_t>(std::lround(a * 256.0f));
  auto f = [&](float v) {
    return static_cast<uint16_t>(std::min(static_cast<uint32_t>(std::lround(Unit(v) * a * 256.0f)), t.alpha));
  };
  uint16_t b = f(c.b), g = f(c.g), r = f(c.r), al = static_cast<uint16_t>(t.alpha);
  t.factors = Lanes{b, g, r, al, b, g, r, al};
  return t;
}

// Texel coordinates in 16.16 fixed point, stepping along a row.
struct Sampler {
  const Texture::Level* tex;
  int x0, y0, x1, y1;  // the texels a sample may read, inclusive
  Affine toTexels;     // pixels to texel space (texel centres at half-integers)
  int64_t du, dv;      // per pixel step in x
  Tint tint;
};

constexpr float kFixedLimit = 1e9f;  // keeps the 16.16 products far from int64's edge

inline int64_t Fixed(float v) {
  return static_cast<int64_t>(std::clamp(v, -kFixedLimit, kFixedLimit) * 65536.0f);
}

inline int ClampInt(int64_t v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : static_cast<int>(v));
}

// A bilinear sample's four taps, weighted: the left column's share in the first pixel's
// lanes, the right column's in the second's.
inline Lanes Taps(const Sampler& s, int64_t u, int64_t v) {
  int64_t xi = u >> 16, yi = v >> 16;
  uint32_t fx = static_cast<uint32_t>(u >> 8) & 0xFF, fy = static_cast<uint32_t>(v >> 8) & 0xFF;
  // Past the region's edge the edge texel takes the whole weight; its neighbour (perhaps the
  // spare column) is still read, at weight zero.
  if (xi < s.x0 || xi >= s.x1) {
    xi = xi < s.x0 ? s.x0 : s.x1;
    fx = 0;
  }
  if (yi < s.y0 || yi >= s.y1) {
    yi = yi < s.y0 ? s.y0 : s.y1;
    fy = 0;
  }
  const Pixel* top = s.tex->pixels.data() + yi * s.tex->stride + xi;
  uint64_t above, below;
  std::memcpy(&above, top, sizeof above);
  std::memcpy(&below, top + s.tex->stride, sizeof below);
  // Weights out of 256 that sum to exactly 256, so a flat texture samples to itself.
  uint16_t w11 = static_cast<uint16_t>((fx * fy + 128) >> 8), w01 = static_cast<uint16_t>(fx - w11),
           w10 = static_cast<uint16_t>(fy - w11), w00 = static_cast<uint16_t>(256 - fx - fy + w11);
  return Widen(above) * Lanes{w00, w00, w00, w00, w01, w01, w01, w01} +
         Widen(below) * Lanes{w10, w10, w10, w10, w11, w11, w11, w11};
}

inline Lanes Bilinear(const Sampler& s, int64_t u, int64_t v) {
  Lanes sum = Taps(s, u, v);
  sum += __builtin_shufflevector(sum, sum, 4, 5, 6, 7, 0, 1, 2, 3);
  return (sum + 128) >> 8;
}

// Two neighbouring pixels' samples, one in each half.
inline Lanes Bilinear2(const Sampler& s, int64_t u, int64_t v) {
  Lanes a = Taps(s, u, v), b = Taps(s, u + s.du, v + s.dv);
  Lanes sum = __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) +
              __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
  return (sum + 128) >> 8;
}

inline Lanes Nearest(const Sampler& s, int64_t u, int64_t v) {
  int x = ClampInt((u + 0x8000) >> 16, s.x0, s.x1), y = ClampInt((v + 0x8000) >> 16, s.y0, s.y1);
  Pixel p = s.tex->At(x, y);
  return Pair(p, p);
}

template <bool kBilinear, bool kTinted>
void QuadRows(Target& t, const Quad& q, const Sampler& s) {
  ForEachRow(t, q, [&](const Row& r, Pixel* row) {
    auto at = [&](int x, int64_t& u, int64_t& v) {
      float xc = x + 0.5f;
      // Bilinear weights are taken from the texel grid, whose centres sit half a texel in.
      u = Fixed(s.toTexels.a * xc + s.toTexels.c * r.yc + s.toTexels.tx - 0.5f);
      v = Fixed(s.toTexels.b * xc + s.toTexels.d * r.yc + s.toTexels.ty - 0.5f);
    };
    auto shade = [&](int64_t u, int64_t v) {
      Lanes p = kBilinear ? Bilinear(s, u, v) : Nearest(s, u, v);
      return kTinted ? Times(p, s.tint.factors) : p;
    };
    auto edges = [&](int from, int to) {
      int64_t u, v;
      at(from, u, v);
      for (int x = from; x < to; ++x, u += s.du, v += s.dv) {
        int cov = Coverage(q, x + 0.5f, r.yc);
        if (cov) Put(row[x], cov == 256 ? shade(u, v) : Times(shade(u, v), Splat(cov)));
      }
    };
    edges(r.x0, r.in0);
    int64_t u, v;
    at(r.in0, u, v);
    int x = r.in0;
    if constexpr (kBilinear) {
      // Pairs of pixels share the folding, the tint and the blend.
      for (; x + 2 <= r.in1; x += 2, u += 2 * s.du, v += 2 * s.dv) {
        Lanes p = Bilinear2(s, u, v);
        Put2(row + x, kTinted ? Times(p, s.tint.factors) : p);
      }
    }
    for (; x < r.in1; ++x, u += s.du, v += s.dv) Put(row[x], shade(u, v));
    edges(r.in1, r.x1);
  });
}

// The texels from `from` to `to` (fractions of `size`), as inclusive whole-texel indices. The
// tolerance keeps a boundary that float arithmetic put a hair past a texel edge on its side.
void TexelRange(float from, float to, int size, int& lo, int& hi) {
  float a = std::min(from, to) * size, b = std::max(from, to) * size;
  lo = std::clamp(static_cast<int>(std::floor(std::clamp(a + 1e-3f, 0.0f, float(size)))), 0, size - 1);
  hi = std::clamp(static_cast<int>(std::ceil(std::clamp(b - 1e-3f, 0.0f, float(size)))) - 1, lo, size - 1);
}

Texture::Level BlankLevel(int width, int height) {
  Texture::Level l;
  l.width = width;
  l.height = height;
  l.stride = width + 1;
  l.pixels.assign(static_cast<size_t>(l.stride) * (height + 1), 0);
  return l;
}

bool NearInteger(float v) {
  return std::fabs(v - std::round(v)) < 1e-3f;
}

}  // namespace

Texture FromRgba(const uint8_t* rgba, int width, int height, int pitch) {
  Texture t;
  if (!rgba || width <= 0 || height <= 0 || pitch < width * 4) return t;
  t.levels.push_back(BlankLevel(width, height));
  Texture::Level& full = t.levels.back();
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgba + static_cast<size_t>(y) * pitch;
    Pixel* dst = full.pixels.data() + static_cast<size_t>(y) * full.stride;
    for (int x = 0; x < width; ++x, src += 4) {
      uint32_t a = src[3];
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      dst[x] = Argb(a, pre(src[0]), pre(src[1]), pre(src[2]));
    }
  }
  // Levels stop where a further halving would lose a whole side.
  while (t.levels.back().width >= 2 && t.levels.back().height >= 2) {
    const Texture::Level& big = t.levels.back();
    Texture::Level half = BlankLevel(big.width / 2, big.height / 2);
    for (int y = 0; y < half.height; ++y)
      for (int x = 0; x < half.width; ++x) {
        Lanes sum = Pair(big.At(2 * x, 2 * y), big.At(2 * x + 1, 2 * y)) +
                    Pair(big.At(2 * x, 2 * y + 1), big.At(2 * x + 1, 2 * y + 1));
        sum += __builtin_shufflevector(sum, sum, 4, 5, 6, 7, 0, 1, 2, 3);
        half.pixels[static_cast<size_t>(y) * half.stride + x] = First((sum + 2) >> 2);
      }
    t.levels.push_back(std::move(half));
  }
  return t;
}

void Clear(Target& target, Pixel color) {
  if (!target.pixels || target.width <= 0 || target.height <= 0 || target.stride < target.width) return;
  for (int y = 0; y < target.height; ++y) {
    Pixel* row = target.pixels + static_cast<size_t>(y) * target.stride;
    std::fill(row, row + target.width, color);
  }
}

void FillRect(Target& target, const Affine& m, float x0, float y0, float w, float h, float radius,
              Color color) {
  Pixel src = Premultiplied(color);
  if (!(src >> 24)) return;
  Quad q;
  if (!MakeQuad(m, x0, y0, w, h, radius, q)) return;
  const Lanes wide = Pair(src, src);
  ForEachRow(target, q, [&](const Row& r, Pixel* row) {
    auto edges = [&](int from, int to) {
      for (int x = from; x < to; ++x)
        if (int cov = Coverage(q, x + 0.5f, r.yc)) Put(row[x], Times(wide, Splat(cov)));
    };
    edges(r.x0, r.in0);
    FillRun(row + r.in0, r.in1 - r.in0, src);
    edges(r.in1, r.x1);
  });
}

void DrawQuad(Target& target, const Texture& texture, const Affine& m, float x0, float y0, float w, float h,
              float u0, float vTop, float u1, float vBottom, Color color) {
  // 16.16 texel coordinates leave room for textures this large; SDL would refuse larger ones.
  constexpr int kMaxSide = 1 << 14;
  if (texture.Empty() || texture.width() > kMaxSide || texture.height() > kMaxSide) return;
  if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(vTop) || !std::isfinite(vBottom)) return;
  const Texture::Level& full = texture.levels[0];
  if (full.width <= 0 || full.height <= 0 || full.stride <= full.width ||
      full.pixels.size() < static_cast<size_t>(full.stride) * (full.height + 1))
    return;
  Sampler s{&full, 0, 0, 0, 0, {}, 0, 0, TintOf(color)};
  if (s.tint.alpha == 0) return;
  Quad q;
  if (!MakeQuad(m, x0, y0, w, h, 0, q)) return;
  const float tw = static_cast<float>(full.width), th = static_cast<float>(full.height);
  // Local units to texels: x0 shows u0, y0 (the bottom) shows vBottom.
  float su = (u1 - u0) * tw / w, sv = (vTop - vBottom) * th / h;
  Affine toTexels = Affine{su, 0, 0, sv, u0 * tw - x0 * su, vBottom * th - y0 * sv} * q.toLocal;
  if (!Finite(toTexels)) return;
  TexelRange(u0, u1, full.width, s.x0, s.x1);
  TexelRange(vTop, vBottom, full.height, s.y0, s.y1);

  // Texels per pixel along the screen's axes picks the level: each halving once that passes
  // the square root of two, as far as the region's edges stay on the smaller level's texels.
  float footprint = std::max(Length(toTexels.a, toTexels.b), Length(toTexels.c, toTexels.d));
  size_t level = 0;
  while (footprint > 1.4142f && level + 1 < texture.levels.size()) {
    const Texture::Level& next = texture.levels[level + 1];
    int step = 1 << (level + 1);
    auto kept = [&](int lo, int hi, int size) {
      return lo % step == 0 && ((hi + 1) % step == 0 || hi == size - 1);
    };
    if (!kept(s.x0, s.x1, full.width) || !kept(s.y0, s.y1, full.height)) break;
    ++level;
    footprint /= 2;
    s.tex = &next;
  }
  float shrink = 1.0f / static_cast<float>(1 << level);
  s.toTexels = Affine{shrink, 0, 0, shrink, 0, 0} * toTexels;
  s.x0 >>= level;
  s.y0 >>= level;
  s.x1 = std::min(s.x1 >> level, s.tex->width - 1);
  s.y1 = std::min(s.y1 >> level, s.tex->height - 1);
  s.du = Fixed(s.toTexels.a);
  s.dv = Fixed(s.toTexels.b);

  const Affine& k = s.toTexels;
  // One texel per pixel, texel centres on pixel centres (text placed on whole pixels): a
  // bilinear sample would read exactly one texel, so read it directly.
  bool exact = std::fabs(k.a - 1) < 1e-4f && std::fabs(k.d - 1) < 1e-4f && std::fabs(k.b) < 1e-4f &&
               std::fabs(k.c) < 1e-4f && NearInteger(k.tx) && NearInteger(k.ty);
  bool tinted = !s.tint.Plain();
  if (exact)
    tinted ? QuadRows<false, true>(target, q, s) : QuadRows<false, false>(target, q, s);
  else
    tinted ? QuadRows<true, true>(target, q, s) : QuadRows<true, false>(target, q, s);
}

}  // namespace frontend::raster
