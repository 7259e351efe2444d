/*
 * Software drawing on RGBA images: antialiased shapes, polygons, strokes, image compositing and
 * text from two DejaVu faces. A shape is reduced to a coverage from 0 to 1 per touched pixel,
 * multiplied by the colour's alpha and blended by BlendInto into straight-alpha bytes. Boxes,
 * circles and ellipses get coverage from a signed distance, while polygons and polylines go
 * through the scanline filler in FillPolygons. Text takes coverage from cached stb_truetype
 * bitmaps. Fonts and glyphs are process-wide state behind one mutex; the shape code keeps no state
 * between calls.
 */
#include "assets/raster.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "engine/log.hpp"

#ifndef TARNWICK_FONT_DIR
// Used when the build defines no directory. Face appends "/DejaVuSans.ttf" or the bold name, so no
// trailing slash is needed.
#define TARNWICK_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace assets {

using engine::Color;
using engine::Image;
using engine::Vec2;

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Clamping first keeps the
// cast within 0..255.
uint8_t ToByte(float v01) { return static_cast<uint8_t>(Clamp01(v01) * 255.0f + 0.5f); }

// Coverage of a pixel whose centre lies at signed distance d from an edge (negative inside).
// Exact for straight edges crossing the pixel axis-aligned, and close enough for curves.
float CoverageFromDistance(float d) { return Clamp01(0.5f - d); }

// A colour clamped and converted once per fill rather than once per pixel.
struct Paint {
  // The floats serve the blend over a half-transparent pixel; the bytes below serve plain copies
  // and the integer blend over an opaque one.
  float r, g, b;
  uint8_t br, bg, bb;
  // Alpha is left out on purpose: callers multiply it into the coverage and pass the product to
  // BlendInto.
  explicit Paint(const Color& c)
      : r(Clamp01(c.r)), g(Clamp01(c.g)), b(Clamp01(c.b)), br(ToByte(r)), bg(ToByte(g)), bb(ToByte(b)) {}
  // Keeps the source bytes as they are, so an opaque pixel copied by Composite arrives unchanged.
  // Reads three bytes; the alpha is the caller's to pass.
  Paint(const uint8_t* rgb)
      : r(rgb[0] / 255.0f), g(rgb[1] / 255.0f), b(rgb[2] / 255.0f), br(rgb[0]), bg(rgb[1]), bb(rgb[2]) {}
};

// Source-over for one pixel, where `sa` is the colour's alpha times its coverage. It has three
// paths: overwrite, integer blend over an opaque pixel, and the general straight-alpha case.
inline void BlendInto(uint8_t* p, const Paint& c, float sa) {
  if (sa <= 0.0f) return;
  // An empty pixel has no colour worth mixing, so it takes the paint's colour whole and `sa` as
  // its alpha; otherwise its stale RGB would darken edges. From 0.999 up ToByte gives 255, so a
  // nearly full cover leaves the pixel opaque.
  if (sa >= 0.999f || p[3] == 0) {
    p[0] = c.br;
    p[1] = c.bg;
    p[2] = c.bb;
    p[3] = ToByte(sa);
    return;
  }
  if (p[3] == 255) {
    // Weights out of 256 let a shift replace the division, and 128 rounds. At sa = 0.5, k is 128,
    // and 200 over 100 gives (25600 + 12800 + 128) >> 8 = 150. Alpha stays 255 and need not be
    // written.
    int k = static_cast<int>(sa * 256.0f + 0.5f);
    p[0] = static_cast<uint8_t>((c.br * k + p[0] * (256 - k) + 128) >> 8);
    p[1] = static_cast<uint8_t>((c.bg * k + p[1] * (256 - k) + 128) >> 8);
    p[2] = static_cast<uint8_t>((c.bb * k + p[2] * (256 - k) + 128) >> 8);
    return;
  }
  // Straight alpha: colours are weighted by their alphas and divided back out.
  float da = p[3] / 255.0f;
  // What still shows of the old pixel. Half over half: keep = 0.5 * 0.5 = 0.25 and oa = 0.75, so
  // the new colour weighs two thirds. `oa` cannot be zero, since sa is positive here.
  float keep = da * (1.0f - sa);
  float oa = sa + keep;
  p[0] = ToByte((c.r * sa + p[0] / 255.0f * keep) / oa);
  p[1] = ToByte((c.g * sa + p[1] / 255.0f * keep) / oa);
  p[2] = ToByte((c.b * sa + p[2] / 255.0f * keep) / oa);
  p[3] = ToByte(oa);
}

struct PixelBounds {
  int x0, y0, x1, y1;  // half-open
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Rounds outwards to whole pixels, then cuts to the image. A shape wholly outside gives an empty
// range, over which the callers' loops simply do not run.
PixelBounds Clip(const Image& img, float x0, float y0, float x1, float y1) {
  PixelBounds b{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))};
  b.x0 = std::max(b.x0, 0);
  b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, img.width);
  b.y1 = std::min(b.y1, img.height);
  return b;
}

// Signed distance from a point to a rounded box of half-size (hx, hy), negative inside. The box is
// shrunk by r, measured as a sharp one, and r is taken off again. For a 20 x 20 box with r = 2 the
// centre gives qx = qy = -8, hence -8 - 2 = -10.
float RoundedBoxDistance(float px, float py, float cx, float cy, float hx, float hy, float r) {
  float qx = std::fabs(px - cx) - (hx - r);
  float qy = std::fabs(py - cy) - (hy - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Runs `fn(x, y, coverage)` over every pixel a rounded box touches.
template <typename Fn>
void ForRoundedBox(Image& img, float x, float y, float w, float h, float radius, Fn&& fn) {
  if (w <= 0 || h <= 0) return;
  float hx = w * 0.5f, hy = h * 0.5f;
  // A radius past half the shorter side would make the corner arcs overlap, so it stops there and
  // the box becomes a pill or a circle.
  float r = std::clamp(radius, 0.0f, std::min(hx, hy));
  float cx = x + hx, cy = y + hy;
  // One pixel of margin, because coverage reaches half a pixel beyond the outline.
  PixelBounds b = Clip(img, x - 1, y - 1, x + w + 1, y + h + 1);
  for (int py = b.y0; py < b.y1; ++py)
    for (int px = b.x0; px < b.x1; ++px) {
      float cov = CoverageFromDistance(RoundedBoxDistance(px + 0.5f, py + 0.5f, cx, cy, hx, hy, r));
      if (cov >= 1.0f) {
        // The distance is convex along the row and symmetric about cx, so everything up to the
        // mirror image of this pixel is fully covered too.
        int mirror = std::min(static_cast<int>(std::floor(2 * cx - (px + 0.5f) - 0.5f)), b.x1 - 1);
        // With cx = 10 and px = 3 the mirror is pixel 16, as centres 3.5 and 16.5 lie equally far
        // from 10. The loop stops on the mirror pixel itself, which the call below then draws with
        // the same full coverage, so no pixel is blended twice.
        for (; px < mirror; ++px) fn(px, py, 1.0f);
      }
      if (cov > 0) fn(px, py, cov);
    }
}

template <typename Fn>
void ForCircle(Image& img, float cx, float cy, float r, Fn&& fn) {
  if (r <= 0) return;
  // The same one-pixel margin as for boxes; `fn` gets pixels with some coverage, and StrokeCircle
  // relies on a ring's pixels being among them.
  PixelBounds b = Clip(img, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1);
  for (int py = b.y0; py < b.y1; ++py)
    for (int px = b.x0; px < b.x1; ++px) {
      float dx = px + 0.5f - cx, dy = py + 0.5f - cy;
      float cov = CoverageFromDistance(std::sqrt(dx * dx + dy * dy) - r);
      if (cov > 0) fn(px, py, cov);
    }
}

// Adds `weight` times the horizontal overlap of [xa, xb) with each pixel to acc.
void AddSpan(std::vector<float>& acc, int width, float xa, float xb, float weight) {
  // Clipping to the row first keeps the indices in range and makes truncation equal to floor. A
  // span of [2.25, 4.5) at weight 0.25 then adds 0.1875 to pixel 2, 0.25 to pixel 3 and 0.125 to
  // pixel 4.
  xa = std::max(xa, 0.0f);
  xb = std::min(xb, static_cast<float>(width));
  if (xb <= xa) return;
  int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
  if (ia == ib) {
    acc[ia] += (xb - xa) * weight;
    return;
  }
  acc[ia] += (ia + 1 - xa) * weight;
  for (int i = ia + 1; i < ib; ++i) acc[i] += weight;
  // A span ending at the right border has ib == width, which is no pixel of the row.
  if (ib < width) acc[ib] += (xb - ib) * weight;
}

// ---- Fonts ----------------------------------------------------------------------------------

struct FontFace {
  // Set before loading, so a font that fails is read and logged once, not on each text call.
  bool tried = false;
  bool ok = false;
  // The file's bytes. `info` points into them, so they must stay in place for as long as it is
  // used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0, capHeight = 0;
  std::unordered_map<uint32_t, int> glyphIndex;
};

// An 8-bit coverage bitmap with its offset from the pen position and baseline. A space has no size
// and no bits, but is cached all the same.
struct Glyph {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<uint8_t> bits;
};

// The mutex guards everything below it. The functions that draw, measure or change fonts take it
// once at the top; the helpers in this namespace assume it is held and must not lock it again.
struct FontState {
  std::mutex mutex;
  std::string directory = TARNWICK_FONT_DIR;
  FontFace faces[2];
  // Keyed by the packed value built in CachedGlyph. The key does not hold the font directory, so a
  // change of directory has to empty this map.
  std::unordered_map<uint64_t, Glyph> glyphs;
};

FontState& Fonts() {
  static FontState state;
  return state;
}

// Caller holds the font mutex.
FontFace* Face(bool bold) {
  FontState& fs = Fonts();
  FontFace& f = fs.faces[bold ? 1 : 0];
  if (!f.tried) {
    f.tried = true;
    std::string path = fs.directory + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    std::ifstream in(path, std::ios::binary);
    if (in) f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty or unreadable file gives -1 without letting stb_truetype look at a null buffer.
    int offset = f.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(f.data.data(), 0);
    f.ok = offset >= 0 && stbtt_InitFont(&f.info, f.data.data(), offset) != 0;
    if (f.ok) {
      stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
      int x0, y0, x1, y1;
      // Font units with y up, so the top of the H box is the cap height. It stays 0 if the font
      // has no such box.
      if (stbtt_GetCodepointBox(&f.info, 'H', &x0, &y0, &x1, &y1)) f.capHeight = y1;
    } else {
      f.data.clear();
      engine::Log::Warning("assets: cannot load font " + path + "; text will not be drawn");
    }
  }
  // Null makes the text functions draw nothing and return zero sizes, so a missing font does not
  // stop the program.
  return f.ok ? &f : nullptr;
}

// Remembers the character lookup per face. A code point the font lacks yields glyph 0, the font's
// missing-glyph shape, and that answer is kept too.
int GlyphIndex(FontFace& f, uint32_t cp) {
  auto it = f.glyphIndex.find(cp);
  if (it != f.glyphIndex.end()) return it->second;
  int g = stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp));
  f.glyphIndex.emplace(cp, g);
  return g;
}


// Quantised sizes keep the glyph cache small when callers pass computed fractional sizes.
float QuantiseHeight(float h) { return std::round(h * 8.0f) / 8.0f; }
// Steps of 1/256: 0.9 * 256 = 230.4 becomes 230 / 256, about 0.898.
float QuantiseWidthScale(float s) { return std::round(s * 256.0f) / 256.0f; }

// Glyphs are rendered at horizontal offsets of 0, 0.25, 0.5 and 0.75 pixel, which evens out letter
// spacing at the price of up to four bitmaps per glyph and size.
constexpr int kSubpixelPhases = 4;

// Returns the bitmap for one glyph, rendering it on first request. The reference survives later
// insertions, as unordered_map does not move its elements, but not the clearing in
// SetFontDirectory; hence callers use it under the lock.
const Glyph& CachedGlyph(FontFace& f, bool bold, int glyph, float height, float widthScale, int phase) {
  // Glyph in bits 0-19, bold in 20, phase in 21-22, height from 24 and width scale from 44. Height
  // and scale must come in quantised: the factors 8 and 256 then give whole numbers, and distinct
  // sizes get distinct keys.
  uint64_t key = static_cast<uint64_t>(glyph) | (static_cast<uint64_t>(bold) << 20) |
                 (static_cast<uint64_t>(phase) << 21) |
                 (static_cast<uint64_t>(height * 8.0f) << 24) |
                 (static_cast<uint64_t>(widthScale * 256.0f) << 44);
  auto& cache = Fonts().glyphs;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Glyph g;
  float scale = stbtt_ScaleForPixelHeight(&f.info, height);
  float sx = scale * widthScale;
  float shift = static_cast<float>(phase) / kSubpixelPhases;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBoxSubpixel(&f.info, glyph, sx, scale, shift, 0, &x0, &y0, &x1, &y1);
  g.x0 = x0;
  g.y0 = y0;
  g.w = std::max(0, x1 - x0);
  g.h = std::max(0, y1 - y0);
  if (g.w > 0 && g.h > 0) {
    g.bits.assign(static_cast<size_t>(g.w) * g.h, 0);
    stbtt_MakeGlyphBitmapSubpixel(&f.info, g.bits.data(), g.w, g.h, g.w, sx, scale, shift, 0, glyph);
  }
  return cache.emplace(key, std::move(g)).first->second;
}

// Sums advances and kerning exactly as DrawText moves its pen. The two must stay in step, or
// centred and right-aligned lines would be misplaced.
float LineWidth(FontFace& f, std::string_view line, float scale, float widthScale) {
  float w = 0;
  int prev = -1;
  for (size_t i = 0; i < line.size();) {
    int g = GlyphIndex(f, NextCodepoint(line, i));
    if (prev >= 0) w += stbtt_GetGlyphKernAdvance(&f.info, prev, g) * scale * widthScale;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&f.info, g, &adv, &lsb);
    w += adv * scale * widthScale;
    prev = g;
  }
  return w;
}

template <typename PerLine>
void ForLines(std::string_view text, PerLine&& fn) {
  // Calls `fn` with each line and its index. Text without a newline is one line, and a trailing
  // newline yields a last empty one.
  size_t start = 0, line = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    fn(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start), line++);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

}  // namespace

// ---- Fills ----------------------------------------------------------------------------------

void BlendPixel(Image& image, int x, int y, const Color& color, float coverage) {
  // Points outside the image are ignored, so callers may plot without clipping.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  BlendInto(image.At(x, y), Paint(color), Clamp01(color.a) * Clamp01(coverage));
}

void FillRect(Image& image, float x, float y, float w, float h, const Color& color) {
  if (w <= 0 || h <= 0) return;
  PixelBounds b = Clip(image, x, y, x + w, y + h);
  float a = Clamp01(color.a);
  const Paint paint(color);
  for (int py = b.y0; py < b.y1; ++py) {
    // Height of the overlap between this pixel row and the rectangle; cx below is the same across.
    // Their product is the exact covered area. With x = 1.25 and w = 2, pixels 1, 2 and 3 get
    // 0.75, 1 and 0.25.
    float cy = std::min(py + 1.0f, y + h) - std::max(static_cast<float>(py), y);
    for (int px = b.x0; px < b.x1; ++px) {
      float cx = std::min(px + 1.0f, x + w) - std::max(static_cast<float>(px), x);
      BlendInto(image.At(px, py), paint, a * Clamp01(cx) * Clamp01(cy));
    }
  }
}

void FillRoundedRect(Image& image, float x, float y, float w, float h, float radius, const Color& color) {
  float a = Clamp01(color.a);
  const Paint paint(color);
  ForRoundedBox(image, x, y, w, h, radius,
                [&](int px, int py, float cov) { BlendInto(image.At(px, py), paint, a * cov); });
}

void FillRoundedRectShaded(Image& image, float x, float y, float w, float h, float radius,
                           const Shader& shader) {
  ForRoundedBox(image, x, y, w, h, radius, [&](int px, int py, float cov) {
    // The shader is asked at the pixel's centre in image coordinates. On the rim that centre may
    // lie slightly outside the shape, so shaders must cope with such points.
    Color c = shader(px + 0.5f, py + 0.5f);
    BlendInto(image.At(px, py), Paint(c), Clamp01(c.a) * cov);
  });
}

void StrokeRoundedRect(Image& image, float x, float y, float w, float h, float radius, float thickness,
                       const Color& color) {
  if (w <= 0 || h <= 0 || thickness <= 0) return;
  float hx = w * 0.5f, hy = h * 0.5f;
  float r = std::clamp(radius, 0.0f, std::min(hx, hy));
  float cx = x + hx, cy = y + hy;
  float a = Clamp01(color.a);
  const Paint paint(color);
  PixelBounds b = Clip(image, x - 1, y - 1, x + w + 1, y + h + 1);
  for (int py = b.y0; py < b.y1; ++py)
    for (int px = b.x0; px < b.x1; ++px) {
      float d = RoundedBoxDistance(px + 0.5f, py + 0.5f, cx, cy, hx, hy, r);
      // Deeper than the stroke plus a pixel there is nothing to draw, so the hollow middle is
      // jumped over. px lands on the mirror pixel and the loop's increment moves past it.
      if (d < -thickness - 1.0f) {
        // The distance is convex along the row and symmetric about cx, so every pixel up to
        // the mirror image of this one is at least as deep.
        int mirror = static_cast<int>(std::floor(2 * cx - (px + 0.5f) - 0.5f));
        if (mirror > px) px = std::min(mirror, b.x1 - 1);
        continue;
      }
      // Coverage of the outer shape minus that of the same shape sunk by `thickness`, so the
      // stroke lies inside the outline. With thickness 2, d = -1 gives 1 - 0 = 1 and d = -3 gives
      // 1 - 1 = 0.
      float cov = CoverageFromDistance(d) - CoverageFromDistance(d + thickness);
      if (cov > 0) BlendInto(image.At(px, py), paint, a * cov);
    }
}

void FillVerticalGradient(Image& image, float x, float y, float w, float h, const Color& top,
                          const Color& bottom, float radius) {
  if (h <= 0) return;
  FillRoundedRectShaded(image, x, y, w, h, radius, [&](float, float py) {
    // Clamped because rim pixels can have their centre above or below the box. For h = 4 on a
    // whole y the rows get t = 0.125, 0.375, 0.625 and 0.875.
    float t = Clamp01((py - y) / h);
    return Color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                 top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
  });
}

void FillCircle(Image& image, float cx, float cy, float r, const Color& color) {
  float a = Clamp01(color.a);
  const Paint paint(color);
  ForCircle(image, cx, cy, r, [&](int px, int py, float cov) { BlendInto(image.At(px, py), paint, a * cov); });
}

void FillCircleShaded(Image& image, float cx, float cy, float r, const Shader& shader) {
  ForCircle(image, cx, cy, r, [&](int px, int py, float cov) {
    Color c = shader(px + 0.5f, py + 0.5f);
    BlendInto(image.At(px, py), Paint(c), Clamp01(c.a) * cov);
  });
}

void StrokeCircle(Image& image, float cx, float cy, float r, float thickness, const Color& color) {
  if (thickness <= 0) return;
  float a = Clamp01(color.a);
  const Paint paint(color);
  // Uses ForCircle to visit the disc and ignores its coverage; the ring is worked out below and
  // runs from r - thickness out to r.
  ForCircle(image, cx, cy, r, [&](int px, int py, float) {
    float dx = px + 0.5f - cx, dy = py + 0.5f - cy;
    float d = std::sqrt(dx * dx + dy * dy) - r;
    float cov = CoverageFromDistance(d) - CoverageFromDistance(d + thickness);
    if (cov > 0) BlendInto(image.At(px, py), paint, a * cov);
  });
}

void FillEllipse(Image& image, float cx, float cy, float rx, float ry, const Color& color) {
  if (rx <= 0 || ry <= 0) return;
  float a = Clamp01(color.a);
  const Paint paint(color);
  PixelBounds b = Clip(image, cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1);
  for (int py = b.y0; py < b.y1; ++py)
    for (int px = b.x0; px < b.x1; ++px) {
      float dx = px + 0.5f - cx, dy = py + 0.5f - cy;
      // -1 at the centre, 0 on the outline, positive outside. For a circle of radius 10 and a
      // point 11 away, f / g is 21 / 22 = 0.95, against a true distance of 1.
      float f = dx * dx / (rx * rx) + dy * dy / (ry * ry) - 1.0f;
      float gx = 2 * dx / (rx * rx), gy = 2 * dy / (ry * ry);
      // The gradient vanishes at the centre, where dividing would give no usable number; such a
      // pixel counts as deep inside.
      float g = std::sqrt(gx * gx + gy * gy);
      // f / |grad f| is the first-order distance to the outline; exact enough at the edge.
      float d = g > 1e-6f ? f / g : -1e6f;
      float cov = CoverageFromDistance(d);
      if (cov > 0) BlendInto(image.At(px, py), paint, a * cov);
    }
}

void FillPolygon(Image& image, const Contour& points, const Color& color) {
  FillPolygons(image, {points}, color, FillRule::NonZero);
}

// Scanline fill of several contours as one shape, so overlaps blend once. Edges are gathered and
// sorted by top, each sample row finds its crossings, and the spans between them that `rule` calls
// inside add up to the pixel coverage in `acc`.
void FillPolygons(Image& image, const std::vector<Contour>& contours, const Color& color, FillRule rule) {
  struct Edge {
    float x0, y0, y1, dxdy;
    int dir;
  };
  std::vector<Edge> edges;
  float minY = 1e30f, maxY = -1e30f, minX = 1e30f, maxX = -1e30f;
  for (const Contour& c : contours) {
    if (c.size() < 3) continue;
    for (size_t i = 0; i < c.size(); ++i) {
      // The last point joins the first, so contours need not repeat their starting point.
      Vec2 p = c[i], q = c[(i + 1) % c.size()];
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
      // A horizontal edge adds no crossing to a sample row, and its slope would divide by zero.
      if (p.y == q.y) continue;
      int dir = q.y > p.y ? 1 : -1;
      // Edges are stored top to bottom, while `dir` keeps the direction they were drawn in for the
      // winding count.
      if (dir < 0) std::swap(p, q);
      edges.push_back({p.x, p.y, q.y, (q.x - p.x) / (q.y - p.y), dir});
    }
  }
  if (edges.empty()) return;
  PixelBounds b = Clip(image, minX, minY, maxX, maxY);
  if (b.Empty()) return;
  float a = Clamp01(color.a);
  const Paint paint(color);
  // Edges enter the active list in order of their top, so each sample row only looks at the
  // few edges that span it.
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
  // nextEdge and `active` carry over from row to row, so rows must be visited downwards. `active`
  // points into `edges`, which must not grow or be reordered from here on.
  size_t nextEdge = 0;
  std::vector<const Edge*> active;

  // Four sample rows per pixel with exact horizontal coverage on each.
  constexpr int kRows = 4;
  constexpr float kWeight = 1.0f / kRows;
  std::vector<float> acc(static_cast<size_t>(image.width) + 1, 0.0f);
  std::vector<std::pair<float, int>> crossings;
  for (int py = b.y0; py < b.y1; ++py) {
    // Clears one entry past the last column too, as a span ending exactly on b.x1 touches it; that
    // is why `acc` is one longer than the row.
    std::fill(acc.begin() + b.x0, acc.begin() + b.x1 + 1, 0.0f);
    bool any = false;
    for (int s = 0; s < kRows; ++s) {
      // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel's height.
      float sy = py + (s + 0.5f) * kWeight;
      while (nextEdge < edges.size() && edges[nextEdge].y0 <= sy) active.push_back(&edges[nextEdge++]);
      // An edge counts from its top inclusive to its bottom exclusive, so a vertex shared by two
      // stacked edges gives one crossing, not two.
      active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= sy; }),
                   active.end());
      crossings.clear();
      for (const Edge* e : active) crossings.emplace_back(e->x0 + (sy - e->y0) * e->dxdy, e->dir);
      if (crossings.size() < 2) continue;
      std::sort(crossings.begin(), crossings.end(),
                [](const auto& l, const auto& r) { return l.first < r.first; });
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        // For two overlapping squares wound alike the count runs 1, 2, 1, 0: NonZero fills all
        // three spans, while the even-odd rule leaves the middle one open.
        winding += crossings[i].second;
        bool inside = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
        if (inside) {
          AddSpan(acc, image.width, crossings[i].first, crossings[i + 1].first, kWeight);
          any = true;
        }
      }
    }
    if (!any) continue;
    for (int px = b.x0; px < b.x1; ++px)
      if (acc[px] > 0) BlendInto(image.At(px, py), paint, a * std::min(acc[px], 1.0f));
  }
}

void StrokePolyline(Image& image, const Contour& points, float thickness, const Color& color, bool closed) {
  if (points.empty() || thickness <= 0) return;
  float half = thickness * 0.5f;
  // One fill of the union, so overlapping segments and joins are not blended twice.
  std::vector<Contour> parts;
  size_t n = points.size();
  // An open line has one segment fewer than points; a closed one also joins the last point to the
  // first.
  size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    Vec2 p = points[i], q = points[(i + 1) % n];
    Vec2 d = q - p;
    float len = d.Length();
    // Repeated points have no direction to take a normal from. Their disc below still gets drawn,
    // so a single point becomes a round dot.
    if (len < 1e-6f) continue;
    Vec2 nrm{-d.y / len * half, d.x / len * half};
    parts.push_back({p + nrm, q + nrm, q - nrm, p - nrm});
  }
  // Thicker lines get rounder discs: thickness 5 gives 15 sides, held between 8 and 32.
  int joinSegments = std::clamp(static_cast<int>(thickness * 3), 8, 32);
  // A disc on each point rounds the joins and, on an open line, the ends, which therefore reach
  // half the thickness beyond the end points.
  for (Vec2 p : points) parts.push_back(EllipseContour(p.x, p.y, half, half, joinSegments));
  // Segment boxes and discs must turn the same way, or overlaps could cancel to a winding of 0 and
  // leave holes.
  FillPolygons(image, SameWinding(std::move(parts)), color, FillRule::NonZero);
}

// ---- Contours -------------------------------------------------------------------------------

Contour RoundedRectContour(float x, float y, float w, float h, float radius, int segmentsPerCorner) {
  float r = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
  segmentsPerCorner = std::max(1, segmentsPerCorner);
  Contour out;
  const float kPi = 3.14159265358979f;
  // Corner centres clockwise on screen from the top-left.
  const Vec2 centres[4] = {{x + r, y + r}, {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}};
  for (int c = 0; c < 4; ++c) {
    // Angles grow clockwise on screen because y points down. The first corner starts at its left
    // end (angle pi) and finishes at its top, where the straight top side follows.
    float start = kPi + c * kPi * 0.5f;
    for (int i = 0; i <= segmentsPerCorner; ++i) {
      float t = start + (kPi * 0.5f) * i / segmentsPerCorner;
      out.push_back({centres[c].x + r * std::cos(t), centres[c].y + r * std::sin(t)});
    }
  }
  return out;
}

// Starts at the right-hand point and runs clockwise on screen, which SignedArea reports as
// positive. The closing point is not repeated, and fewer than 3 segments are raised to 3.
Contour EllipseContour(float cx, float cy, float rx, float ry, int segments) {
  Contour out;
  segments = std::max(3, segments);
  for (int i = 0; i < segments; ++i) {
    float t = 2.0f * 3.14159265358979f * i / segments;
    out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return out;
}

// Appends points after p0 up to and including p3. p0 is left out because the contour is expected
// to end there already, so chained curves do not double their joints.
void AppendCubic(Contour& out, Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, int segments) {
  segments = std::max(1, segments);
  for (int i = 1; i <= segments; ++i) {
    float t = static_cast<float>(i) / segments, u = 1 - t;
    float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    out.push_back({b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p3.x, b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p3.y});
  }
}

// Keeps the order of the points, so a mirroring transform reverses the winding; SameWinding
// restores it when shapes are to be filled together.
Contour Transformed(const Contour& contour, const engine::Affine& transform) {
  Contour out;
  out.reserve(contour.size());
  for (Vec2 p : contour) out.push_back(transform.Apply(p));
  return out;
}

std::vector<Contour> Transformed(const std::vector<Contour>& contours, const engine::Affine& transform) {
  std::vector<Contour> out;
  out.reserve(contours.size());
  for (const Contour& c : contours) out.push_back(Transformed(c, transform));
  return out;
}

// Shoelace sum, positive for contours clockwise on screen. The square (0,0), (1,0), (1,1), (0,1)
// gives 2 * 0.5 = 1.
float SignedArea(const Contour& contour) {
  float sum = 0;
  for (size_t i = 0; i < contour.size(); ++i) {
    Vec2 p = contour[i], q = contour[(i + 1) % contour.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return sum * 0.5f;
}

// Turns contours of negative area round so that NonZero fills their union. An inner contour meant
// as a hole would be filled as well.
std::vector<Contour> SameWinding(std::vector<Contour> contours) {
  for (Contour& c : contours)
    if (SignedArea(c) < 0) std::reverse(c.begin(), c.end());
  return contours;
}

// ---- Images ---------------------------------------------------------------------------------

void Composite(Image& dst, const Image& src, int dx, int dy) {
  // The overlap in dst coordinates. dx and dy may be negative or past the border; what sticks out
  // is dropped.
  int x0 = std::max(0, dx), y0 = std::max(0, dy);
  int x1 = std::min(dst.width, dx + src.width), y1 = std::min(dst.height, dy + src.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* s = src.At(x - dx, y - dy);
      if (s[3] == 0) continue;
      BlendInto(dst.At(x, y), Paint(s), s[3] / 255.0f);
    }
}

Image Rotated180(const Image& src) {
  Image out(src.width, src.height);
  size_t n = static_cast<size_t>(src.width) * src.height;
  // Reversing the row-major order flips both axes at once: in a 3 x 2 image pixel 0 goes to 5. The
  // bytes are copied without resampling.
  for (size_t i = 0; i < n; ++i)
    std::copy_n(&src.pixels[i * 4], 4, &out.pixels[(n - 1 - i) * 4]);
  return out;
}

// ---- Text -----------------------------------------------------------------------------------

float DrawText(Image& image, std::string_view utf8, float x, float y, float pixelHeight, const Color& color,
               bool bold, Align align, float widthScale) {
  if (utf8.empty() || pixelHeight <= 0 || widthScale <= 0) return 0;
  // Held for the whole call, since the face and the cached bitmaps are shared and a change of font
  // directory would discard them midway.
  std::lock_guard<std::mutex> lock(Fonts().mutex);
  FontFace* f = Face(bold);
  if (!f) return 0;
  // Bitmaps and advances use the same quantised size, so letters and spacing agree with each other
  // and with MeasureText.
  float height = QuantiseHeight(pixelHeight);
  float ws = QuantiseWidthScale(widthScale);
  float scale = stbtt_ScaleForPixelHeight(&f->info, height);
  // stb_truetype gives the descent as a negative number, so subtracting it adds the depth below
  // the baseline.
  float lineStep = (f->ascent - f->descent + f->lineGap) * scale;
  float alpha = Clamp01(color.a);
  const Paint paint(color);
  float widest = 0;
  ForLines(utf8, [&](std::string_view line, size_t index) {
    float width = LineWidth(*f, line, scale, ws);
    widest = std::max(widest, width);
    float pen = align == Align::Left ? x : align == Align::Center ? x - width * 0.5f : x - width;
    // `y` is the top of the first line. Baselines snap to whole pixels, which is why glyphs need
    // horizontal phases but no vertical ones.
    int baseline = static_cast<int>(std::lround(y + index * lineStep + f->ascent * scale));
    int prev = -1;
    for (size_t i = 0; i < line.size();) {
      int g = GlyphIndex(*f, NextCodepoint(line, i));
      if (prev >= 0) pen += stbtt_GetGlyphKernAdvance(&f->info, prev, g) * scale * ws;
      float whole = std::floor(pen);
      int phase = static_cast<int>(std::lround((pen - whole) * kSubpixelPhases));
      // Rounding may reach a full pixel: a pen at 10.9 gives phase 4, which becomes pixel 11 at
      // phase 0. A pen at 10.3 stays on pixel 10 at phase 1.
      int ix = static_cast<int>(whole) + phase / kSubpixelPhases;
      phase %= kSubpixelPhases;
      const Glyph& glyph = CachedGlyph(*f, bold, g, height, ws, phase);
      for (int gy = 0; gy < glyph.h; ++gy) {
        int py = baseline + glyph.y0 + gy;
        if (py < 0 || py >= image.height) continue;
        for (int gx = 0; gx < glyph.w; ++gx) {
          int px = ix + glyph.x0 + gx;
          uint8_t cov = glyph.bits[static_cast<size_t>(gy) * glyph.w + gx];
          if (cov == 0 || px < 0 || px >= image.width) continue;
          BlendInto(image.At(px, py), paint, alpha * (cov / 255.0f));
        }
      }
      int adv, lsb;
      stbtt_GetGlyphHMetrics(&f->info, g, &adv, &lsb);
      // The pen keeps its fraction, so rounding to a phase does not build up along the line.
      pen += adv * scale * ws;
      prev = g;
    }
  });
  return widest;
}

// Decodes one UTF-8 character at `i` and moves past it. `i` must be inside the text. At least one
// byte is consumed even on bad input, which is what ends the callers' loops; bad input yields
// U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i++);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // Drops the length marker of the lead byte, keeping 5, 4 or 3 bits. For C3 A9 that leaves 3, and
  // (3 << 6) | 0x29 = 0xE9.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so a valid character after a cut-off sequence is still
    // read.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

// Width of the widest line without drawing, by the same quantised sizes and LineWidth as DrawText,
// so it equals what DrawText returns. May load the font.
float MeasureText(std::string_view utf8, float pixelHeight, bool bold, float widthScale) {
  if (utf8.empty() || pixelHeight <= 0 || widthScale <= 0) return 0;
  std::lock_guard<std::mutex> lock(Fonts().mutex);
  FontFace* f = Face(bold);
  if (!f) return 0;
  float scale = stbtt_ScaleForPixelHeight(&f->info, QuantiseHeight(pixelHeight));
  float ws = QuantiseWidthScale(widthScale);
  float widest = 0;
  ForLines(utf8, [&](std::string_view line, size_t) { widest = std::max(widest, LineWidth(*f, line, scale, ws)); });
  return widest;
}

TextMetrics FontMetrics(float pixelHeight, bool bold) {
  std::lock_guard<std::mutex> lock(Fonts().mutex);
  FontFace* f = Face(bold);
  if (!f || pixelHeight <= 0) return {};
  float scale = stbtt_ScaleForPixelHeight(&f->info, QuantiseHeight(pixelHeight));
  // The descent's sign is turned, so callers get a positive depth. The last value is the same line
  // step that DrawText uses.
  return {f->ascent * scale, -f->descent * scale, f->capHeight * scale,
          (f->ascent - f->descent + f->lineGap) * scale};
}

void SetFontDirectory(std::string directory) {
  FontState& fs = Fonts();
  std::lock_guard<std::mutex> lock(fs.mutex);
  fs.directory = std::move(directory);
  // Drops the file bytes together with the info that points into them and clears `tried`, so the
  // next text call loads from the new directory.
  for (FontFace& f : fs.faces) f = FontFace{};
  fs.glyphs.clear();
}

}  // namespace assets
