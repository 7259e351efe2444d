#pragma once
// A small anti-aliased software rasteriser for drawing the game's pictures at start-up.
// Every fill blends source-over into straight-alpha RGBA8, so shapes can be layered onto a
// transparent image and the result composited again later.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image.hpp"
#include "engine/types.hpp"

namespace assets {

using Contour = std::vector<engine::Vec2>;

enum class FillRule { NonZero, EvenOdd };
enum class Align { Left, Center, Right };

// Colour for a pixel centre (x, y); its alpha is multiplied by the shape's coverage.
using Shader = std::function<engine::Color(float x, float y)>;

// Blends `color` into one pixel with extra `coverage` in [0, 1]; ignores pixels off the image.
void BlendPixel(engine::Image& image, int x, int y, const engine::Color& color, float coverage);

void FillRect(engine::Image& image, float x, float y, float w, float h, const engine::Color& color);
void FillRoundedRect(engine::Image& image, float x, float y, float w, float h, float radius,
                     const engine::Color& color);
void FillRoundedRectShaded(engine::Image& image, float x, float y, float w, float h, float radius,
                           const Shader& shader);
// The stroke lies inside the rectangle, so a stroked and a filled rect share their outline.
void StrokeRoundedRect(engine::Image& image, float x, float y, float w, float h, float radius,
                       float thickness, const engine::Color& color);
void FillVerticalGradient(engine::Image& image, float x, float y, float w, float h,
                          const engine::Color& top, const engine::Color& bottom, float radius = 0);

void FillCircle(engine::Image& image, float cx, float cy, float r, const engine::Color& color);
void FillCircleShaded(engine::Image& image, float cx, float cy, float r, const Shader& shader);
// A ring whose outer edge is at r and inner edge at r - thickness.
void StrokeCircle(engine::Image& image, float cx, float cy, float r, float thickness,
                  const engine::Color& color);
void FillEllipse(engine::Image& image, float cx, float cy, float rx, float ry,
                 const engine::Color& color);

void FillPolygon(engine::Image& image, const Contour& points, const engine::Color& color);
// A line of the given width along the points, with round joins and caps.
void StrokePolyline(engine::Image& image, const Contour& points, float thickness,
                    const engine::Color& color, bool closed = false);
// Several contours filled together, so with NonZero same-wound contours merge and
// opposite-wound ones cut holes.
void FillPolygons(engine::Image& image, const std::vector<Contour>& contours,
                  const engine::Color& color, FillRule rule = FillRule::NonZero);

// Outlines for shapes that must be transformed (rotated cards, mirrored emblems).
Contour RoundedRectContour(float x, float y, float w, float h, float radius, int segmentsPerCorner = 8);
Contour EllipseContour(float cx, float cy, float rx, float ry, int segments = 48);
// Flattened cubic Bezier from p0 to p3, without p0, so consecutive curves chain.
void AppendCubic(Contour& out, engine::Vec2 p0, engine::Vec2 c1, engine::Vec2 c2, engine::Vec2 p3,
                 int segments = 16);
Contour Transformed(const Contour& contour, const engine::Affine& transform);
std::vector<Contour> Transformed(const std::vector<Contour>& contours, const engine::Affine& transform);
float SignedArea(const Contour& contour);  // positive when clockwise on screen (y down)
// Winds every contour the same way, so NonZero filling gives their union.
std::vector<Contour> SameWinding(std::vector<Contour> contours);

// Source-over blit of `src` with its top-left corner at (dx, dy).
void Composite(engine::Image& dst, const engine::Image& src, int dx, int dy);
engine::Image Rotated180(const engine::Image& src);

// Text through the DejaVu fonts. (x, y) is the anchor at the top of the line box, which is
// pixelHeight tall; x is the left edge, centre or right edge per `align`. '\n' starts a new
// line. widthScale squeezes glyphs horizontally (e.g. a narrow "10"). Returns the width of the
// widest line. A missing font file draws nothing and is reported once.
float DrawText(engine::Image& image, std::string_view utf8, float x, float y, float pixelHeight,
               const engine::Color& color, bool bold = false, Align align = Align::Left,
               float widthScale = 1.0f);
// The code point of UTF-8 `s` at `i`, moving `i` past it; U+FFFD for a broken sequence.
uint32_t NextCodepoint(std::string_view s, size_t& i);
float MeasureText(std::string_view utf8, float pixelHeight, bool bold = false, float widthScale = 1.0f);

struct TextMetrics {
  float ascent = 0;      // line-box top to baseline
  float descent = 0;     // baseline to line-box bottom (positive)
  float capHeight = 0;   // baseline to the top of a capital
  float lineHeight = 0;  // baseline to baseline
};
// All zero when the font cannot be loaded.
TextMetrics FontMetrics(float pixelHeight, bool bold = false);

// Where the font files are read from; TARNWICK_FONT_DIR unless changed. Changing it drops the
// loaded fonts and their glyph cache.
void SetFontDirectory(std::string directory);

}  // namespace assets
