#include "frontend/sdl/raster.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace frontend::raster {

namespace {

using engine::Affine;
using engine::Color;

// The innermost loops get a second build for processors with AVX2, chosen once at load time:
// the same code, wider vectors.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TARNWICK_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define TARNWICK_WIDE_VECTORS
#endif

// Whether the processor takes the four-pixel loops' 32-byte vectors in one step.
bool FourAtATime() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
#else
  return false;
#endif
}

static_assert(std::endian::native == std::endian::little,
              "a pixel's bytes are taken as b, g, r, a in memory");

// The channels of two pixels, one to a 16-bit lane in memory order (b, g, r, a, b, g, r, a):
// products up to 255 * 256 fit a lane, so the vector unit scales all of them at once.
using Bytes = uint8_t __attribute__((vector_size(8)));
using Lanes = uint16_t __attribute__((vector_size(16)));
// Four pixels the same way, twice the lanes.
using Bytes4 = uint8_t __attribute__((vector_size(16)));
using Lanes4 = uint16_t __attribute__((vector_size(32)));
using Signed4 = int16_t __attribute__((vector_size(32)));
using Words4 = uint32_t __attribute__((vector_size(16)));
using Longs2 = uint64_t __attribute__((vector_size(16)));

// Spelled as the interleave with zeros where SSE2 has one: the compiler builds the plain
// conversion of 8 bytes in two halves, each read and shuffled separately.
inline Lanes Widen(uint64_t two) {
#if defined(__SSE2__)
  return reinterpret_cast<Lanes>(
      _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(two)), _mm_setzero_si128()));
#else
  Bytes b;
  std::memcpy(&b, &two, sizeof b);
  return __builtin_convertvector(b, Lanes);
#endif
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
// Turns a source alpha into how much, out of 256, still shows of the destination under it
// (255 leaves nothing); for one alpha or lane by lane. In place, so that wide vectors never
// travel by value, whose calling convention would depend on the build's instruction set.
template <class T>
inline void ToRemaining(T& alpha) {
  alpha = 256 - alpha - (alpha >> 7);
}
// A premultiplied source (first pixel of `src`) over `dst`. Its channels never exceed its
// alpha, so no sum passes 255.
inline void Put(Pixel& dst, Lanes src) {
  uint32_t keep = src[3];
  if (keep == 255) {
    dst = First(src);
  } else if (keep) {
    ToRemaining(keep);
    dst = First(src + Times(Widen(dst), Splat(keep)));
  }
}
// Two premultiplied sources over two destination pixels, without a branch: an opaque source
// leaves nothing of what was there.
inline void Put2(Pixel* dst, Lanes src) {
  Lanes keep = __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7);
  ToRemaining(keep);
  uint64_t two;
  std::memcpy(&two, dst, sizeof two);
  two = Narrow(src + Times(Widen(two), keep));
  std::memcpy(dst, &two, sizeof two);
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
  float inverseA = 0;  // 1 / a, or 0 for a side lying along the rows
};

// The parallelogram a local rect becomes on screen, as the distances to its four sides:
// edges 0 and 1 bound the local x extent, 2 and 3 the local y extent.
struct Quad {
  Edge edges[4];
  float rs = 0, rt = 0;  // a rounded corner's reach in pixels across the x sides and the y sides
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // the corners' extent in pixels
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
  for (Edge& e : q.edges) e.inverseA = std::fabs(e.a) > 1e-9f ? 1 / e.a : 0;
  const engine::Vec2 corners[4] = {m.Apply({x0, y0}), m.Apply({x0 + w, y0}), m.Apply({x0, y0 + h}),
                                   m.Apply({x0 + w, y0 + h})};
  q.xMin = q.xMax = corners[0].x;
  q.yMin = q.yMax = corners[0].y;
  for (const engine::Vec2& p : corners) {
    q.xMin = std::min(q.xMin, p.x);
    q.xMax = std::max(q.xMax, p.x);
    q.yMin = std::min(q.yMin, p.y);
    q.yMax = std::max(q.yMax, p.y);
  }
  return std::isfinite(q.xMin) && std::isfinite(q.xMax) && std::isfinite(q.yMin) && std::isfinite(q.yMax);
}

// Pixel-centre x ranges, on the row through y: [lo, hi] where the x sides are at least `ts`
// inside and the y sides at least `tt`, and [inLo, inHi] the same for `inS` and `inT`; a
// range with lo > hi is empty.
void RowRanges(const Quad& q, float y, float ts, float tt, float inS, float inT, float& lo, float& hi,
               float& inLo, float& inHi) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  lo = inLo = -kInf;
  hi = inHi = kInf;
  for (int k = 0; k < 4; ++k) {
    const Edge& e = q.edges[k];
    float d = e.b * y + e.c;  // the side's distance is a x + d
    float out = d - (k < 2 ? ts : tt), in = d - (k < 2 ? inS : inT);
    if (e.inverseA > 0) {
      lo = std::max(lo, -out * e.inverseA);
      inLo = std::max(inLo, -in * e.inverseA);
    } else if (e.inverseA < 0) {
      hi = std::min(hi, -out * e.inverseA);
      inHi = std::min(inHi, -in * e.inverseA);
    } else {
      if (out < 0) lo = kInf;
      if (in < 0) inLo = kInf;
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

// How much of a pixel the shape covers, out of 256, from the pixel centre's distances to the
// four sides: the distance to the nearest side or arc, ramped over one pixel centred on the edge.
int Coverage(const Quad& q, const float (&d)[4]) {
  float ds = std::min(d[0], d[1]), dt = std::min(d[2], d[3]);
  float dist = std::min(ds, dt);
  float qx = q.rs - ds, qy = q.rt - dt;
  if (qx > 0 && qy > 0) dist = std::min(dist, ArcDistance(qx, qy, q.rs, q.rt));
  float c = (dist + 0.5f) * 256.0f;
  return c <= 0 ? 0 : (c >= 256 ? 256 : static_cast<int>(c + 0.5f));
}

// Coverage pixel by pixel along a row from pixel x. Each pixel's distances are worked out
// afresh rather than stepped from the last one's, so a pixel's coverage never depends on where
// the piece of the row it falls in begins: a frame painted in parts matches one painted whole.
class CoverageWalk {
 public:
  CoverageWalk(const Quad& q, int x, float yc) : q_(q), x_(x), yc_(yc) {}
  int Next() {
    float d[4];
    const float xc = x_ + 0.5f;
    for (int k = 0; k < 4; ++k) d[k] = q_.edges[k].a * xc + q_.edges[k].b * yc_ + q_.edges[k].c;
    ++x_;
    return Coverage(q_, d);
  }

 private:
  const Quad& q_;
  int x_;
  float yc_;
};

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
    RowRanges(q, y, sStands ? outer : -0.5f, sStands ? -0.5f : outer, sStands ? inner : 0.5f,
              sStands ? 0.5f : inner, lo, hi, inLo, inHi);
    return;
  }
  if (q.rs == 0) {
    RowRanges(q, y, -0.5f, -0.5f, 0.5f, 0.5f, lo, hi, inLo, inHi);
    return;
  }
  // Turned, full pixels are taken as those clear of the corner arcs: either past the arcs'
  // reach across the x sides, or across the y sides. Each test gives a range; they meet or
  // the wider one is kept, and the rest is left to per-pixel coverage.
  float alo, ahi, blo, bhi, again0, again1;
  RowRanges(q, y, -0.5f, -0.5f, q.rs + 0.5f, 0.5f, lo, hi, alo, ahi);
  RowRanges(q, y, 0.5f, q.rt + 0.5f, 0.5f, q.rt + 0.5f, blo, bhi, again0, again1);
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
  // Where the row's texture coordinates are anchored: pieces of a row step from here, so they
  // sample exactly as the whole row would.
  int origin;
};

// Pixel row y of the shape, cut to [cx0, cx1); false when it touches nothing there.
bool RowOf(const Quad& q, int y, int cx0, int cx1, Row& r) {
  r = Row{y, y + 0.5f, 0, 0, 0, 0, 0};
  float lo, hi, inLo, inHi;
  RowSpans(q, r.yc, lo, hi, inLo, inHi);
  PixelsIn(lo, hi, cx0, cx1, r.x0, r.x1);
  if (r.x0 >= r.x1) return false;
  r.origin = r.x0;
  PixelsIn(inLo, inHi, r.x0, r.x1, r.in0, r.in1);
  if (r.in0 >= r.in1) r.in0 = r.in1 = r.x1;
  return true;
}

// The piece of a row inside [a, b).
Row Narrowed(const Row& r, int a, int b) {
  Row n = r;
  n.x0 = std::max(r.x0, a);
  n.x1 = std::max(n.x0, std::min(r.x1, b));
  n.in0 = std::clamp(r.in0, n.x0, n.x1);
  n.in1 = std::clamp(r.in1, n.in0, n.x1);
  return n;
}

// The pixel rows [y0, y1) a shape may touch inside the clip.
void RowsOf(const Quad& q, const Bounds& c, int& y0, int& y1) {
  float fy0 = std::floor(q.yMin - 0.5f), fy1 = std::ceil(q.yMax + 0.5f);
  y0 = fy0 <= c.y0 ? c.y0 : (fy0 >= c.y1 ? c.y1 : static_cast<int>(fy0));
  y1 = fy1 >= c.y1 ? c.y1 : (fy1 <= y0 ? y0 : static_cast<int>(fy1));
}

// See-through constant colours over n pixels, each in turn: eight pixels a step in 16-bit
// lanes, as many as the widest vector unit takes in two registers. Between colours a pixel
// stays in its lanes, which hold exactly the bytes a store would (truncating keeps each sum at
// or below 255), so layers blended together come out as blended one by one.
template <int kLayers>
TARNWICK_WIDE_VECTORS void BlendRun(Pixel* p, int n, const Pixel (&colors)[kLayers]) {
  using Bytes8 = uint8_t __attribute__((vector_size(32)));
  using Lanes8 = uint16_t __attribute__((vector_size(64)));
  Lanes8 color[kLayers];
  uint16_t keep[kLayers];
  for (int k = 0; k < kLayers; ++k) {
    keep[k] = static_cast<uint16_t>(colors[k] >> 24);
    ToRemaining(keep[k]);
    Pixel eight[8];
    std::fill(eight, eight + 8, colors[k]);
    Bytes8 b;
    std::memcpy(&b, eight, sizeof b);
    color[k] = __builtin_convertvector(b, Lanes8);
  }
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Bytes8 d;
    std::memcpy(&d, p + i, sizeof d);
    Lanes8 l = __builtin_convertvector(d, Lanes8);
    for (int k = 0; k < kLayers; ++k) l = color[k] + ((l * keep[k]) >> 8);
    d = __builtin_convertvector(l, Bytes8);
    std::memcpy(p + i, &d, sizeof d);
  }
  for (; i < n; ++i) {
    Lanes l = Widen(p[i]);
    for (int k = 0; k < kLayers; ++k) l = Pair(colors[k], colors[k]) + ((l * keep[k]) >> 8);
    p[i] = First(l);
  }
}

// A constant colour over n pixels: a plain store when opaque, else the one blend.
TARNWICK_WIDE_VECTORS void FillRun(Pixel* p, int n, Pixel src) {
  if ((src >> 24) == 255) {
    std::fill(p, p + n, src);
    return;
  }
  const Pixel colors[1] = {src};
  BlendRun(p, n, colors);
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
  const Texture::Level* tex = nullptr;
  const Pixel* texels = nullptr;  // tex's, held here so a copy keeps them in registers
  int stride = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the texels a sample may read, inclusive
  Affine toTexels;                     // pixels to texel space (texel centres at half-integers)
  int64_t du = 0, dv = 0;              // per pixel step in x
  Tint tint;
  bool exact = false;  // one texel per pixel, centres on centres
};

constexpr float kFixedLimit = 1e9f;  // keeps the 16.16 products far from int64's edge

inline int64_t Fixed(float v) {
  return static_cast<int64_t>(std::clamp(v, -kFixedLimit, kFixedLimit) * 65536.0f);
}

inline int ClampInt(int64_t v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : static_cast<int>(v));
}

using Signed = int16_t __attribute__((vector_size(16)));

// Where a bilinear sample reads: the top-left of its 2 x 2 texels, and the weights (out of
// 128) of the right column and the bottom row.
struct Tap {
  const Pixel* texel;
  int16_t fx, fy;
};

// A 16.16 coordinate's fraction as a weight out of 128, rounded (128 reads the next texel
// whole): truncated, every blend would lean towards the top-left texel.
inline int16_t Weight(int64_t c) {
  return static_cast<int16_t>((((c >> 8) & 0xFF) + 1) >> 1);
}

inline Tap TapClamped(const Sampler& s, int64_t u, int64_t v) {
  int64_t xi = u >> 16, yi = v >> 16;
  Tap t{nullptr, Weight(u), Weight(v)};
  // Past the region's edge the edge texel takes the whole weight; its neighbour (perhaps the
  // spare column or row) is still read, at weight zero.
  if (xi < s.x0 || xi >= s.x1) {
    xi = xi < s.x0 ? s.x0 : s.x1;
    t.fx = 0;
  }
  if (yi < s.y0 || yi >= s.y1) {
    yi = yi < s.y0 ? s.y0 : s.y1;
    t.fy = 0;
  }
  t.texel = s.texels + yi * s.stride + xi;
  return t;
}

inline Signed TexelPair(const Pixel* p) {
  uint64_t two;
  std::memcpy(&two, p, sizeof two);
  return reinterpret_cast<Signed>(Widen(two));
}

// Two bilinear samples, one in each half: across the columns, then down the rows.
// Differences of bytes times at most 128 stay inside a signed lane, and the floor of a blend
// of premultiplied texels keeps every channel at or below its alpha (rounding would not).
// `fx` and `fy` hold each sample's weights in its four lanes.
inline Lanes Blend(const Pixel* a, const Pixel* b, Signed fx, Signed fy, int stride) {
  Signed topA = TexelPair(a), topB = TexelPair(b);
  Signed bottomA = TexelPair(a + stride), bottomB = TexelPair(b + stride);
  auto across = [&](Signed pa, Signed pb) {
    Signed left = __builtin_shufflevector(pa, pb, 0, 1, 2, 3, 8, 9, 10, 11);
    Signed right = __builtin_shufflevector(pa, pb, 4, 5, 6, 7, 12, 13, 14, 15);
    return left + (((right - left) * fx) >> 7);
  };
  Signed top = across(topA, topB), bottom = across(bottomA, bottomB);
  return reinterpret_cast<Lanes>(top + (((bottom - top) * fy) >> 7));
}

inline Lanes Blend(Tap a, Tap b, int stride) {
  return Blend(a.texel, b.texel, Signed{a.fx, a.fx, a.fx, a.fx, b.fx, b.fx, b.fx, b.fx},
               Signed{a.fy, a.fy, a.fy, a.fy, b.fy, b.fy, b.fy, b.fy}, stride);
}

// Weights out of 128, as Weight takes them, from 16-bit fractions lane by lane; a copy, in
// place, so that wide vectors never travel by value.
template <class V>
inline void ToWeights(const V& fractions, V& weights) {
  weights = ((fractions >> 8) + 1) >> 1;
}

inline Lanes Bilinear(const Sampler& s, int64_t u, int64_t v) {
  Tap t = TapClamped(s, u, v);
  return Blend(t, t, s.stride);
}

// Two neighbouring pixels' samples, one in each half.
inline Lanes Bilinear2(const Sampler& s, int64_t u, int64_t v) {
  return Blend(TapClamped(s, u, v), TapClamped(s, u + s.du, v + s.dv), s.stride);
}

// Four pixels at a time, for runs whose samples all read inside the region: twice the lanes,
// which processors with wide vectors take in one step.
//
// The four samples of pixels whose texel coordinates start at (u, v); `fx` and `fy` hold
// each pixel's weights (out of 128) in its four lanes. (Wide vectors travel by reference:
// by value their calling convention would depend on the build's instruction set.)
inline void Bilinear4(const Sampler& s, int64_t u, int64_t v, const Signed4& fx, const Signed4& fy,
                      Lanes4& out) {
  uint64_t top[4], bottom[4];
  for (int i = 0; i < 4; ++i, u += s.du, v += s.dv) {
    const Pixel* p = s.texels + (v >> 16) * s.stride + (u >> 16);
    std::memcpy(&top[i], p, sizeof top[i]);
    std::memcpy(&bottom[i], p + s.stride, sizeof bottom[i]);
  }
  // Each load holds a pixel's left and right texel; regroup them into lefts and rights.
  auto columns = [](const uint64_t* pairs, Signed4& left, Signed4& right) {
    Words4 a = reinterpret_cast<Words4>(Longs2{pairs[0], pairs[1]});
    Words4 b = reinterpret_cast<Words4>(Longs2{pairs[2], pairs[3]});
    left = reinterpret_cast<Signed4>(__builtin_convertvector(
        reinterpret_cast<Bytes4>(__builtin_shufflevector(a, b, 0, 2, 4, 6)), Lanes4));
    right = reinterpret_cast<Signed4>(__builtin_convertvector(
        reinterpret_cast<Bytes4>(__builtin_shufflevector(a, b, 1, 3, 5, 7)), Lanes4));
  };
  Signed4 tl, tr, bl, br;
  columns(top, tl, tr);
  columns(bottom, bl, br);
  Signed4 upper = tl + (((tr - tl) * fx) >> 7), lower = bl + (((br - bl) * fx) >> 7);
  out = reinterpret_cast<Lanes4>(upper + (((lower - upper) * fy) >> 7));
}

inline void Put4(Pixel* dst, const Lanes4& src) {
  Lanes4 keep = __builtin_shufflevector(src, src, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  ToRemaining(keep);
  Bytes4 d;
  std::memcpy(&d, dst, sizeof d);
  d = __builtin_convertvector(src + ((__builtin_convertvector(d, Lanes4) * keep + 128) >> 8), Bytes4);
  std::memcpy(dst, &d, sizeof d);
}

// Four pixels' nearest texels, for samples known to read inside the region.
inline void Nearest4(const Sampler& s, int64_t u, int64_t v, Lanes4& out) {
  Pixel texels[4];
  for (int i = 0; i < 4; ++i, u += s.du, v += s.dv)
    texels[i] = s.texels[((v + 0x8000) >> 16) * s.stride + ((u + 0x8000) >> 16)];
  Bytes4 b;
  std::memcpy(&b, texels, sizeof b);
  out = __builtin_convertvector(b, Lanes4);
}

// Each of four pixels' 16-bit fraction of a coordinate, in that pixel's four lanes.
inline void Fractions(int64_t start, int64_t step, Lanes4& out) {
  uint16_t f[4];
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint16_t>(start + i * step);
  out = Lanes4{f[0], f[0], f[0], f[0], f[1], f[1], f[1], f[1], f[2], f[2], f[2], f[2], f[3], f[3], f[3], f[3]};
}

inline Pixel NearestTexel(const Sampler& s, int64_t u, int64_t v) {
  int x = ClampInt((u + 0x8000) >> 16, s.x0, s.x1), y = ClampInt((v + 0x8000) >> 16, s.y0, s.y1);
  return s.texels[static_cast<size_t>(y) * s.stride + x];
}

inline Lanes Nearest(const Sampler& s, int64_t u, int64_t v) {
  Pixel p = NearestTexel(s, u, v);
  return Pair(p, p);
}

inline Lanes Nearest2(const Sampler& s, int64_t u, int64_t v) {
  return Pair(NearestTexel(s, u, v), NearestTexel(s, u + s.du, v + s.dv));
}

// kFour: runs that read inside take four pixels a step, which pays only where the vector unit
// is that wide; elsewhere they take two.
template <bool kBilinear, bool kTinted, bool kFour>
TARNWICK_WIDE_VECTORS void QuadSpan(Pixel* row, const Row& r, const Quad& quad, const Sampler& sampler) {
  // Local copies: stores to the row could alias the originals' fields, which would then be
  // read again for every pixel.
  const Sampler s = sampler;
  const Quad q = quad;
  // Bilinear weights are taken from the texel grid, whose centres sit half a texel in.
  const float xc = r.origin + 0.5f;
  const int64_t u0 = Fixed(s.toTexels.a * xc + s.toTexels.c * r.yc + s.toTexels.tx - 0.5f);
  const int64_t v0 = Fixed(s.toTexels.b * xc + s.toTexels.d * r.yc + s.toTexels.ty - 0.5f);
  auto at = [&](int x, int64_t& u, int64_t& v) {
    u = u0 + (x - r.origin) * s.du;
    v = v0 + (x - r.origin) * s.dv;
  };
  auto shade = [&](int64_t u, int64_t v) {
    Lanes p = kBilinear ? Bilinear(s, u, v) : Nearest(s, u, v);
    return kTinted ? Times(p, s.tint.factors) : p;
  };
  auto edges = [&](int from, int to) {
    int64_t u, v;
    at(from, u, v);
    CoverageWalk walk(q, from, r.yc);
    for (int x = from; x < to; ++x, u += s.du, v += s.dv) {
      int cov = walk.Next();
      if (cov) Put(row[x], cov == 256 ? shade(u, v) : Times(shade(u, v), Splat(cov)));
    }
  };
  edges(r.x0, r.in0);
  // A sample reads only inside the region when its texels (2 x 2 for bilinear, the nearest one
  // otherwise) all lie there. Samples move in a straight line, so those that do form one run:
  // the few pixels before and after it take the clamped path, the run itself reads directly.
  auto inside = [&](int64_t su, int64_t sv) {
    if (!kBilinear) {
      su += 0x8000;
      sv += 0x8000;
    }
    int64_t xi = su >> 16, yi = sv >> 16;
    return kBilinear ? xi >= s.x0 && xi < s.x1 && yi >= s.y0 && yi < s.y1
                     : xi >= s.x0 && xi <= s.x1 && yi >= s.y0 && yi <= s.y1;
  };
  int64_t u, v;
  at(r.in0, u, v);
  int x = r.in0, end = r.in1;
  for (; x < end && !inside(u, v); ++x, u += s.du, v += s.dv) Put(row[x], shade(u, v));
  int64_t ue, ve;
  at(end - 1, ue, ve);
  for (; end > x && !inside(ue, ve); ue -= s.du, ve -= s.dv) --end;
  if constexpr (kFour) {
    const Lanes4 tint = __builtin_shufflevector(s.tint.factors, s.tint.factors, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2,
                                                3, 0, 1, 2, 3);
    Lanes4 fu, fv, p;
    Fractions(u, s.du, fu);
    Fractions(v, s.dv, fv);
    const uint16_t stepU = static_cast<uint16_t>(4 * s.du), stepV = static_cast<uint16_t>(4 * s.dv);
    for (; x + 4 <= end; x += 4, u += 4 * s.du, v += 4 * s.dv, fu += stepU, fv += stepV) {
      if (kBilinear) {
        Lanes4 wu, wv;
        ToWeights(fu, wu);
        ToWeights(fv, wv);
        Bilinear4(s, u, v, reinterpret_cast<Signed4>(wu), reinterpret_cast<Signed4>(wv), p);
      } else {
        Nearest4(s, u, v, p);
      }
      if (kTinted) p = (p * tint + 128) >> 8;
      Put4(row + x, p);
    }
  } else if constexpr (kBilinear) {
    // The weights step in vector lanes, rather than being gathered from each coordinate.
    auto fractions = [](int64_t c, int64_t step) {
      uint16_t a = static_cast<uint16_t>(c), b = static_cast<uint16_t>(c + step);
      return Lanes{a, a, a, a, b, b, b, b};
    };
    Lanes fu = fractions(u, s.du), fv = fractions(v, s.dv);
    const uint16_t stepU = static_cast<uint16_t>(2 * s.du), stepV = static_cast<uint16_t>(2 * s.dv);
    for (; x + 2 <= end; x += 2, u += 2 * s.du, v += 2 * s.dv, fu += stepU, fv += stepV) {
      const Pixel* a = s.texels + (v >> 16) * s.stride + (u >> 16);
      const Pixel* b = s.texels + ((v + s.dv) >> 16) * s.stride + ((u + s.du) >> 16);
      Lanes wu, wv;
      ToWeights(fu, wu);
      ToWeights(fv, wv);
      Lanes p = Blend(a, b, reinterpret_cast<Signed>(wu), reinterpret_cast<Signed>(wv), s.stride);
      Put2(row + x, kTinted ? Times(p, s.tint.factors) : p);
    }
  }
  // What is left: pairs then single pixels, clamped (which costs nothing here but a compare).
  for (; x + 2 <= r.in1; x += 2, u += 2 * s.du, v += 2 * s.dv) {
    Lanes p2 = kBilinear ? Bilinear2(s, u, v) : Nearest2(s, u, v);
    Put2(row + x, kTinted ? Times(p2, s.tint.factors) : p2);
  }
  for (; x < r.in1; ++x, u += s.du, v += s.dv) Put(row[x], shade(u, v));
  edges(r.in1, r.x1);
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

// The largest rect of fully opaque texels found by insetting the picture's edges: sides in
// from all four edges, first by as little as the left and right need, then as the top and
// bottom need, so rounded corners give up one axis or the other. Empty when none.
engine::RectI OpaqueRect(const Texture::Level& l) {
  // Counts of texels short of opaque above and left of each corner, so any rect tests at once.
  const int w = l.width, h = l.height;
  std::vector<int> sum(static_cast<size_t>(w + 1) * (h + 1), 0);
  auto at = [&](int x, int y) -> int& { return sum[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + ((l.At(x, y) >> 24) != 255);
  auto clear = [&](int ix, int iy) {
    return at(w - ix, h - iy) - at(ix, h - iy) - at(w - ix, iy) + at(ix, iy) == 0;
  };
  engine::RectI best{};
  // For each vertical inset, the least horizontal inset that leaves only opaque texels; it
  // never grows as the vertical inset does.
  int ix = w / 2;
  for (int iy = 0; iy < (h + 1) / 2; ++iy) {
    while (ix > 0 && clear(ix - 1, iy)) --ix;
    if (ix * 2 >= w || !clear(ix, iy)) continue;
    engine::RectI r{ix, iy, w - 2 * ix, h - 2 * iy};
    if (static_cast<int64_t>(r.w) * r.h > static_cast<int64_t>(best.w) * best.h) best = r;
  }
  return best;
}

bool NearInteger(float v) {
  return std::fabs(v - std::round(v)) < 1e-3f;
}

}  // namespace

Texture FromRgba(const uint8_t* rgba, int width, int height, int pitch) {
  Texture t;
  if (!rgba || width <= 0 || height <= 0 || pitch < width * 4) return t;
  static std::atomic<uint64_t> made{0};
  t.serial = ++made;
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
  t.opaque = OpaqueRect(full);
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

namespace {

void FillSpan(Pixel* row, const Row& r, const Quad& q, Pixel src) {
  const Lanes wide = Pair(src, src);
  auto edges = [&](int from, int to) {
    CoverageWalk walk(q, from, r.yc);
    for (int x = from; x < to; ++x)
      if (int cov = walk.Next()) Put(row[x], Times(wide, Splat(cov)));
  };
  edges(r.x0, r.in0);
  FillRun(row + r.in0, r.in1 - r.in0, src);
  edges(r.in1, r.x1);
}

// One recorded drawing: a solid shape or a textured quad, and what of it is surely opaque.
struct Command {
  Quad quad;
  Sampler sampler;
  Pixel color = 0;
  void (*span)(Pixel* row, const Row& r, const Command& c) = nullptr;
  // Pixels this one fully covers hide everything drawn before it there: for a solid shape its
  // own full pixels, for a quad those of `occluder`, the area over opaque texels.
  bool occludes = false;
  bool hasOccluder = false;
  Quad occluder;
};

void FillSpanOf(Pixel* row, const Row& r, const Command& c) {
  FillSpan(row, r, c.quad, c.color);
}
template <bool kBilinear, bool kTinted, bool kFour>
void QuadSpanOf(Pixel* row, const Row& r, const Command& c) {
  QuadSpan<kBilinear, kTinted, kFour>(row, r, c.quad, c.sampler);
}

bool PrepareFill(const Affine& m, float x0, float y0, float w, float h, float radius, Color color,
                 Command& c) {
  c.color = Premultiplied(color);
  c.span = FillSpanOf;
  c.occludes = (c.color >> 24) == 255;
  return (c.color >> 24) && MakeQuad(m, x0, y0, w, h, radius, c.quad);
}

bool PrepareQuad(const Texture& texture, const Affine& m, float x0, float y0, float w, float h, float u0,
                 float vTop, float u1, float vBottom, Color color, Command& c) {
  // 16.16 texel coordinates leave room for textures this large; SDL would refuse larger ones.
  constexpr int kMaxSide = 1 << 14;
  if (texture.Empty() || texture.width() > kMaxSide || texture.height() > kMaxSide) return false;
  if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(vTop) || !std::isfinite(vBottom)) return false;
  const Texture::Level& full = texture.levels[0];
  if (full.width <= 0 || full.height <= 0 || full.stride <= full.width ||
      full.pixels.size() < static_cast<size_t>(full.stride) * (full.height + 1))
    return false;
  Sampler& s = c.sampler;
  s = Sampler{};
  s.tex = &full;
  s.tint = TintOf(color);
  if (s.tint.alpha == 0 || !MakeQuad(m, x0, y0, w, h, 0, c.quad)) return false;
  const float tw = static_cast<float>(full.width), th = static_cast<float>(full.height);
  // Local units to texels: x0 shows u0, y0 (the bottom) shows vBottom.
  float su = (u1 - u0) * tw / w, sv = (vTop - vBottom) * th / h;
  Affine toTexels = Affine{su, 0, 0, sv, u0 * tw - x0 * su, vBottom * th - y0 * sv} * c.quad.toLocal;
  if (!Finite(toTexels)) return false;
  TexelRange(u0, u1, full.width, s.x0, s.x1);
  TexelRange(vTop, vBottom, full.height, s.y0, s.y1);
  const engine::RectI region{s.x0, s.y0, s.x1 + 1 - s.x0, s.y1 + 1 - s.y0};

  // Texels per pixel along the screen's axes picks the level: each halving once that passes
  // the square root of two, as far as the region's edges stay on the smaller level's texels.
  float footprint = std::max(Length(toTexels.a, toTexels.b), Length(toTexels.c, toTexels.d));
  int level = 0;
  while (footprint > 1.4142f && static_cast<size_t>(level) + 1 < texture.levels.size()) {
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
  s.texels = s.tex->pixels.data();
  s.stride = s.tex->stride;

  const Affine& k = s.toTexels;
  // One texel per pixel, texel centres on pixel centres (text placed on whole pixels): a
  // bilinear sample would read exactly one texel, so read it directly.
  s.exact = std::fabs(k.a - 1) < 1e-4f && std::fabs(k.d - 1) < 1e-4f && std::fabs(k.b) < 1e-4f &&
            std::fabs(k.c) < 1e-4f && NearInteger(k.tx) && NearInteger(k.ty);
  bool tinted = !s.tint.Plain();
  const bool four = FourAtATime();
  if (s.exact)
    c.span = tinted ? (four ? QuadSpanOf<false, true, true> : QuadSpanOf<false, true, false>)
                    : (four ? QuadSpanOf<false, false, true> : QuadSpanOf<false, false, false>);
  else
    c.span = tinted ? (four ? QuadSpanOf<true, true, true> : QuadSpanOf<true, true, false>)
                    : (four ? QuadSpanOf<true, false, true> : QuadSpanOf<true, false, false>);

  // What surely shows opaque: the opaque texels inside the region, less the reach of a sample
  // on this level (a texel either way, each texel standing for 2^level of the full size),
  // mapped back to local units.
  if (s.tint.alpha == 256 && texture.opaque.w > 0) {
    const int margin = 2 << level;
    int ox0 = std::max(texture.opaque.x, region.x) + margin;
    int oy0 = std::max(texture.opaque.y, region.y) + margin;
    int ox1 = std::min(texture.opaque.x + texture.opaque.w, region.x + region.w) - margin;
    int oy1 = std::min(texture.opaque.y + texture.opaque.h, region.y + region.h) - margin;
    if (ox0 < ox1 && oy0 < oy1 && su != 0 && sv != 0) {
      float lx0 = x0 + (ox0 - u0 * tw) / su, lx1 = x0 + (ox1 - u0 * tw) / su;
      float ly0 = y0 + (oy0 - vBottom * th) / sv, ly1 = y0 + (oy1 - vBottom * th) / sv;
      float left = std::min(lx0, lx1), bottom = std::min(ly0, ly1);
      c.hasOccluder = MakeQuad(m, left, bottom, std::fabs(lx1 - lx0), std::fabs(ly1 - ly0), 0, c.occluder);
      c.occludes = c.hasOccluder;
    }
  }
  return true;
}

void Paint(Target& t, const Command& c) {
  Bounds b = ClipOf(t);
  if (b.Empty()) return;
  int y0, y1;
  RowsOf(c.quad, b, y0, y1);
  Row r;
  for (int y = y0; y < y1; ++y)
    if (RowOf(c.quad, y, b.x0, b.x1, r)) c.span(t.pixels + static_cast<size_t>(y) * t.stride, r, c);
}

struct Interval {
  int a, b;  // [a, b)
};

// [a, b) less the sorted, disjoint `covered`, appended to `out`.
void Uncovered(int a, int b, const std::vector<Interval>& covered, std::vector<Interval>& out) {
  for (const Interval& c : covered) {
    if (c.b <= a) continue;
    if (c.a >= b) break;
    if (c.a > a) out.push_back({a, c.a});
    a = std::max(a, c.b);
    if (a >= b) return;
  }
  if (a < b) out.push_back({a, b});
}

// Adds [a, b) to the sorted, disjoint `covered`, merging what it meets.
void Cover(int a, int b, std::vector<Interval>& covered) {
  if (a >= b) return;
  auto first = std::find_if(covered.begin(), covered.end(), [&](const Interval& c) { return c.b >= a; });
  auto last = first;
  while (last != covered.end() && last->a <= b) {
    a = std::min(a, last->a);
    b = std::max(b, last->b);
    ++last;
  }
  first = covered.erase(first, last);
  covered.insert(first, {a, b});
}

}  // namespace

void Clear(Target& target, Pixel color) {
  if (!target.pixels || target.width <= 0 || target.height <= 0 || target.stride < target.width) return;
  for (int y = 0; y < target.height; ++y) {
    Pixel* row = target.pixels + static_cast<size_t>(y) * target.stride;
    std::fill(row, row + target.width, color);
  }
}

void FillRect(Target& target, const Affine& m, float x0, float y0, float w, float h, float radius,
              Color color) {
  Command c;
  if (PrepareFill(m, x0, y0, w, h, radius, color, c)) Paint(target, c);
}

void DrawQuad(Target& target, const Texture& texture, const Affine& m, float x0, float y0, float w, float h,
              float u0, float vTop, float u1, float vBottom, Color color) {
  Command c;
  if (PrepareQuad(texture, m, x0, y0, w, h, u0, vTop, u1, vBottom, color, c)) Paint(target, c);
}

namespace {

// What one drawing was asked for, to the bit: two equal keys paint equal pixels.
struct Key {
  uint64_t texture = 0;  // the texture's serial; 0 for a solid shape
  bool known = true;     // false: a texture without a serial, which nothing may be taken for
  float values[18] = {};
};

uint64_t HashOf(const Key& k) {
  // FNV-1a over the key's bytes; only a quick way to tell most keys apart before comparing.
  uint64_t h = 1469598103934665603ull ^ k.texture;
  const auto* bytes = reinterpret_cast<const unsigned char*>(k.values);
  for (size_t i = 0; i < sizeof k.values; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

Key KeyOf(uint64_t texture, bool known, const Affine& m, std::initializer_list<float> rest, Color color) {
  Key k;
  k.texture = texture;
  k.known = known;
  float* v = k.values;
  for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty}) *v++ = f;
  for (float f : rest) *v++ = f;
  for (float f : {color.r, color.g, color.b, color.a}) *v++ = f;
  return k;
}

// The pixels a shape may write: those whose centres lie within half a pixel of its corners'
// extent, and one more on each side for what rounding may add.
Bounds ReachOf(const Quad& q) {
  static constexpr float kFar = 1 << 24;
  auto lo = [](float v) { return static_cast<int>(std::clamp(std::floor(v - 0.5f) - 1, -kFar, kFar)); };
  auto hi = [](float v) { return static_cast<int>(std::clamp(std::ceil(v + 0.5f) + 1, -kFar, kFar)); };
  return {lo(q.xMin), lo(q.yMin), hi(q.xMax), hi(q.yMax)};
}

Bounds Cut(const Bounds& a, const Bounds& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Bounds Joined(const Bounds& a, const Bounds& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

int64_t AreaOf(const Bounds& b) {
  return b.Empty() ? 0 : static_cast<int64_t>(b.x1 - b.x0) * (b.y1 - b.y0);
}

engine::RectI RectOf(const Bounds& b) {
  return {b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
}

}  // namespace

struct Frame::Command : raster::Command {};

struct Frame::Drawn {
  Key key;
  uint64_t hash = 0;
  Bounds reach;
  bool Same(const Drawn& o) const {
    return hash == o.hash && key.known && o.key.known && key.texture == o.key.texture &&
           std::memcmp(key.values, o.key.values, sizeof key.values) == 0;
  }
};

Frame::Frame() = default;
Frame::~Frame() = default;

void Frame::FillRect(const Affine& m, float x0, float y0, float w, float h, float radius, Color color) {
  Command c;
  if (!PrepareFill(m, x0, y0, w, h, radius, color, c)) return;
  commands_.push_back(c);
  Drawn d{KeyOf(0, true, m, {x0, y0, w, h, radius}, color), 0, ReachOf(c.quad)};
  d.hash = HashOf(d.key);
  drawing_.push_back(d);
}

void Frame::DrawQuad(const Texture& texture, const Affine& m, float x0, float y0, float w, float h, float u0,
                     float vTop, float u1, float vBottom, Color color) {
  Command c;
  if (!PrepareQuad(texture, m, x0, y0, w, h, u0, vTop, u1, vBottom, color, c)) return;
  commands_.push_back(c);
  Drawn d{KeyOf(texture.serial, texture.serial != 0, m, {x0, y0, w, h, u0, vTop, u1, vBottom}, color), 0,
          ReachOf(c.quad)};
  d.hash = HashOf(d.key);
  drawing_.push_back(d);
}

void Frame::Forget() {
  remembered_ = false;
  shown_.clear();
}

void Frame::Remember(const Target& target, Pixel background) {
  shown_.swap(drawing_);
  drawing_.clear();
  commands_.clear();
  remembered_ = true;
  shownWidth_ = target.width;
  shownHeight_ = target.height;
  shownClip_ = target.clip;
  shownBackground_ = background;
}

std::vector<engine::RectI> Frame::Changes(const Target& target, Pixel background) const {
  const engine::RectI whole{0, 0, target.width, target.height};
  if (!remembered_ || target.width != shownWidth_ || target.height != shownHeight_ ||
      !(target.clip == shownClip_) || background != shownBackground_)
    return {whole};
  // The drawings both frames hold in the same order, found by walking the two lists side by
  // side. Any pixel no other drawing reaches is covered by the same drawings in the same order
  // in both, so it comes out the same; only the reach of the rest can change. (The pairing
  // need not be the best one: a drawing left unpaired only costs its area.)
  const std::vector<Drawn>& before = shown_;
  const std::vector<Drawn>& now = drawing_;
  std::vector<char> keptBefore(before.size(), 0), keptNow(now.size(), 0);
  // How far ahead a drawing is looked for when the lists part: a few cards put down or picked
  // up between two frames.
  constexpr size_t kLookAhead = 16;
  auto find = [&](const std::vector<Drawn>& list, size_t from, const Drawn& d) {
    for (size_t k = from; k < list.size() && k < from + kLookAhead; ++k)
      if (list[k].Same(d)) return k - from + 1;
    return size_t{0};
  };
  for (size_t i = 0, j = 0; i < before.size() && j < now.size();) {
    if (before[i].Same(now[j])) {
      keptBefore[i++] = keptNow[j++] = 1;
      continue;
    }
    const size_t added = find(now, j + 1, before[i]), removed = find(before, i + 1, now[j]);
    if (added && (!removed || added <= removed)) {
      j += added;  // now[j .. j + added) are new; before[i] comes next
    } else if (removed) {
      i += removed;  // before[i .. i + removed) are gone
    } else {
      ++i;  // one drawing turned into another (it moved, turned or changed colour)
      ++j;
    }
  }
  // Outside the clip every frame paints the background.
  const Bounds inside = Cut(Bounds{target.clip.x, target.clip.y, target.clip.x + target.clip.w,
                                   target.clip.y + target.clip.h},
                            Bounds{0, 0, target.width, target.height});
  std::vector<Bounds> boxes;
  auto add = [&](const std::vector<Drawn>& list, const std::vector<char>& kept) {
    for (size_t k = 0; k < list.size(); ++k)
      if (!kept[k])
        if (Bounds b = Cut(list[k].reach, inside); !b.Empty()) boxes.push_back(b);
  };
  add(before, keptBefore);
  add(now, keptNow);
  if (boxes.empty()) return {};
  // Too many to be worth joining one by one: the frame has changed all over.
  constexpr size_t kMostBoxes = 256;
  if (boxes.size() > kMostBoxes) return {whole};
  // Neighbours are painted as one rect when that paints few pixels more than the two apart:
  // each rect costs a pass over the drawings that reach it, and a copy to the screen.
  constexpr int64_t kSlack = 64 * 64;
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t a = 0; a < boxes.size(); ++a)
      for (size_t b = a + 1; b < boxes.size();) {
        const Bounds u = Joined(boxes[a], boxes[b]);
        if (AreaOf(u) <= AreaOf(boxes[a]) + AreaOf(boxes[b]) + kSlack) {
          boxes[a] = u;
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(b));
          joined = true;
        } else {
          ++b;
        }
      }
  }
  int64_t area = 0;
  for (const Bounds& b : boxes) area += AreaOf(b);
  // Most of the screen: one pass over all of it is cheaper than many over parts.
  if (area * 4 >= AreaOf(inside) * 3) return {whole};
  std::vector<engine::RectI> rects;
  for (const Bounds& b : boxes) rects.push_back(RectOf(b));
  return rects;
}

void Frame::Render(Target& target, Pixel background) {
  Render(target, background, {engine::RectI{0, 0, target.width, target.height}});
}

void Frame::Render(Target& target, Pixel background, const std::vector<engine::RectI>& areas) {
  if (!target.pixels || target.width <= 0 || target.height <= 0 || target.stride < target.width) {
    commands_.clear();
    drawing_.clear();
    Forget();
    return;
  }
  for (const engine::RectI& a : areas) PaintArea(target, background, a);
  Remember(target, background);
}

void Frame::PaintArea(Target& target, Pixel background, const engine::RectI& rect) {
  const Bounds area = Cut(Bounds{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h},
                          Bounds{0, 0, target.width, target.height});
  if (area.Empty()) return;
  const Bounds clip = ClipOf(target);
  // Where drawings may show: inside both the clip and the area.
  const int x0 = std::max(clip.x0, area.x0), x1 = std::min(clip.x1, area.x1);
  // Bands of about 192 KB: every layer over a band is drawn while its pixels are in cache.
  const int bandRows = std::max(8, (192 << 10) / ((area.x1 - area.x0) * 4));
  std::vector<const Command*> live;
  std::vector<Row> rows;
  std::vector<Interval> covered, pieces;
  std::vector<size_t> firstPiece;
  for (int band = area.y0; band < area.y1; band += bandRows) {
    const int bandEnd = std::min(area.y1, band + bandRows);
    live.clear();
    for (const Command& c : commands_)
      if (c.quad.yMax + 1 >= band && c.quad.yMin - 1 <= bandEnd && c.quad.xMax + 1 >= area.x0 &&
          c.quad.xMin - 1 <= area.x1)
        live.push_back(&c);
    rows.resize(live.size());
    firstPiece.resize(live.size());
    for (int y = band; y < bandEnd; ++y) {
      Pixel* row = target.pixels + static_cast<size_t>(y) * target.stride;
      if (clip.Empty() || y < clip.y0 || y >= clip.y1 || x0 >= x1) {
        std::fill(row + area.x0, row + area.x1, background);
        continue;
      }
      std::fill(row + area.x0, row + x0, background);
      std::fill(row + x1, row + area.x1, background);
      // From the top layer down: where an opaque layer fully covers a pixel, nothing under it
      // can show, so nothing under it is drawn there. Rows are found against the whole clip,
      // so a row's texture coordinates are anchored where they are for the whole frame.
      covered.clear();
      pieces.clear();
      for (size_t k = live.size(); k-- > 0;) {
        const Command& c = *live[k];
        firstPiece[k] = pieces.size();
        Row& r = rows[k];
        if (y + 1 < c.quad.yMin - 0.5f || y > c.quad.yMax + 0.5f || !RowOf(c.quad, y, clip.x0, clip.x1, r)) {
          r.x0 = r.x1 = clip.x0;
          continue;
        }
        Uncovered(std::max(r.x0, x0), std::min(r.x1, x1), covered, pieces);
        if (!c.occludes) continue;
        if (!c.hasOccluder) {
          Cover(r.in0, r.in1, covered);
        } else if (Row o; RowOf(c.occluder, y, clip.x0, clip.x1, o)) {
          Cover(o.in0, o.in1, covered);
        }
      }
      // Pieces were gathered top layer first; each layer's own run stays in order.
      size_t backgroundFirst = pieces.size();
      Uncovered(x0, x1, covered, pieces);
      for (size_t i = backgroundFirst; i < pieces.size(); ++i)
        std::fill(row + pieces[i].a, row + pieces[i].b, background);
      // Two see-through solid layers in a row (a shade and a panel over it) take the pixels
      // both fully cover in one pass, each pixel read and written once instead of twice.
      // Neither hides anything, so there both were left the same uncovered pixels.
      auto seeThroughFill = [&](size_t k) {
        return live[k]->span == FillSpanOf && !live[k]->occludes && rows[k].x0 < rows[k].x1;
      };
      Interval done{0, 0};  // this layer's pixels already painted along with the one under it
      for (size_t k = 0; k < live.size(); ++k) {
        const Command& c = *live[k];
        Interval both{0, 0};
        if (done.a >= done.b && k + 1 < live.size() && seeThroughFill(k) && seeThroughFill(k + 1))
          both = {std::max(rows[k].in0, rows[k + 1].in0), std::min(rows[k].in1, rows[k + 1].in1)};
        if (both.a >= both.b) both = {0, 0};
        const Interval hole = both.a < both.b ? both : done;
        auto piece = [&](int from, int to) {
          if (from < to) c.span(row, Narrowed(rows[k], from, to), c);
        };
        size_t end = k == 0 ? backgroundFirst : firstPiece[k - 1];
        for (size_t i = firstPiece[k]; i < end; ++i) {
          const int a = pieces[i].a, b = pieces[i].b;
          piece(a, std::min(b, hole.a));
          piece(std::max(a, hole.b), b);
          if (int from = std::max(a, both.a), to = std::min(b, both.b); from < to) {
            const Pixel colors[2] = {c.color, live[k + 1]->color};
            BlendRun(row + from, to - from, colors);
          }
        }
        done = both;
      }
    }
  }
}

}  // namespace frontend::raster
