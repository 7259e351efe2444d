/*
 * Paints playing cards from shapes and text: faces, the back and single suit symbols, at the scale
 * the style asks for. A face starts as blank paper, gets an ace, court or pip centre chosen by its
 * index label, and then its corner indices, drawn once and turned for the opposite corner. Suits
 * are contours one unit high around the origin, y pointing down, scaled and moved into place when
 * filled. Layout is in card units, which Pen turns into pixels; layers are sized and composited in
 * rounded whole pixels.
 */
#include "assets/card_art.hpp"
#include "model/model.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace assets {

using engine::Color;
using engine::Image;
using engine::Vec2;

namespace {

constexpr float kW = static_cast<float>(kCardWidth);
constexpr float kH = static_cast<float>(kCardHeight);
constexpr float kCornerRadius = 12.0f;

const Color kPaper = Color::Rgba8(253, 253, 250);
const Color kEdge = Color::Rgba8(140, 140, 140);
const Color kGold = Color::Rgba8(226, 176, 56);
const Color kGoldDark = Color::Rgba8(96, 62, 14);
const Color kCourtPaper = Color::Rgba8(252, 244, 222);

// By the contours below, 'L' is the heart and 'K' the diamond. The suit 'K' is not the court
// letter 'K', which gets the crown; both are plain chars, so the compiler will not catch a mix-up.
bool IsRed(char suit) { return suit == 'L' || suit == 'K'; }

int Scaled(float units, float scale) { return static_cast<int>(std::lround(units * scale)); }

// Drawing in card units (a card is kW x kH) onto a picture `scale` times larger, so one
// description of the card serves every output size.
struct Pen {
  Image& img;
  float s;
  bool fourColour;

  Color Ink(char suit) const { return SuitColor(suit, fourColour); }
  void RoundedRect(float x, float y, float w, float h, float r, const Color& c) const {
    FillRoundedRect(img, x * s, y * s, w * s, h * s, r * s, c);
  }
  void RoundedRectShaded(float x, float y, float w, float h, float r, const Shader& shader) const {
    // The fill works in pixels, so each point is divided by the scale before the shader sees it,
    // and shaders can use card units too.
    const float inv = 1.0f / s;
    FillRoundedRectShaded(img, x * s, y * s, w * s, h * s, r * s,
                          [&](float px, float py) { return shader(px * inv, py * inv); });
  }
  void StrokeRect(float x, float y, float w, float h, float r, float t, const Color& c) const {
    StrokeRoundedRect(img, x * s, y * s, w * s, h * s, r * s, t * s, c);
  }
  void Rect(float x, float y, float w, float h, const Color& c) const { FillRect(img, x * s, y * s, w * s, h * s, c); }
  void Circle(float cx, float cy, float r, const Color& c) const { FillCircle(img, cx * s, cy * s, r * s, c); }
  void Ellipse(float cx, float cy, float rx, float ry, const Color& c) const {
    FillEllipse(img, cx * s, cy * s, rx * s, ry * s, c);
  }
  Contour Px(const Contour& c) const { return Transformed(c, engine::Affine{s, 0, 0, s, 0, 0}); }
  void Polygon(const Contour& c, const Color& color) const { FillPolygon(img, Px(c), color); }
  void Polyline(const Contour& c, float t, const Color& color, bool closed) const {
    StrokePolyline(img, Px(c), t * s, color, closed);
  }
  void Suit(char suit, float cx, float cy, float height, bool upsideDown, const Color& c) const {
    DrawSuit(img, suit, cx * s, cy * s, height * s, upsideDown, c);
  }
  // Text whose capitals start `glyphTop` card units down; returns the cap height in card units.
  float Caps(const std::string& text, float cx, float glyphTop, float height, const Color& c,
             float widthScale = 1.0f) const {
    TextMetrics m = FontMetrics(height * s, true);
    // The text is placed by the top of its line, so it moves up by the space between ascent and
    // cap height. With an ascent of 50 pixels and capitals of 36, it starts 14 pixels above
    // glyphTop.
    DrawText(img, text, cx * s, glyphTop * s - (m.ascent - m.capHeight), height * s, c, true, Align::Center,
             widthScale);
    // Callers place suits by this height, so a font without the metric gets an estimate: 40 units
    // of text give 25.2.
    return m.capHeight > 0 ? m.capHeight / s : height * 0.63f;
  }
};

Contour Mirrored(const Contour& half) {
  // Walks the right half back in reverse with x negated, closing the shape on the axis.
  Contour out = half;
  for (size_t i = half.size(); i-- > 0;) {
    Vec2 p = half[i];
    // Points on the axis are skipped on the way back, so the notch and the tip of a heart appear
    // once each.
    if (std::fabs(p.x) < 1e-6f) continue;
    out.push_back({-p.x, p.y});
  }
  return out;
}

Contour HeartHalf() {
  // Runs from the notch at y = -0.30 down the right side to the tip at y = 0.50, both on the axis
  // as Mirrored needs. The lobe reaches y = -0.50, which makes the shape one unit high.
  Contour c{{0, -0.30f}};
  AppendCubic(c, {0, -0.30f}, {0.02f, -0.43f}, {0.12f, -0.50f}, {0.25f, -0.50f});
  AppendCubic(c, {0.25f, -0.50f}, {0.40f, -0.50f}, {0.50f, -0.39f}, {0.50f, -0.22f});
  AppendCubic(c, {0.50f, -0.22f}, {0.50f, 0.02f}, {0.24f, 0.22f}, {0, 0.50f}, 20);
  return c;
}

// A flared stem from a narrow neck at y = top to the base at y = 0.5.
Contour Stem(float top, float baseHalfWidth) {
  Contour c{{-0.035f, top}, {0.035f, top}};
  AppendCubic(c, {0.035f, top}, {0.045f, 0.30f}, {0.10f, 0.45f}, {baseHalfWidth, 0.50f});
  c.push_back({-baseHalfWidth, 0.50f});
  AppendCubic(c, {-baseHalfWidth, 0.50f}, {-0.10f, 0.45f}, {-0.045f, 0.30f}, {-0.035f, top});
  // The last curve ends on the point the contour began with, so the repeat is dropped.
  c.pop_back();
  return c;
}

// Draws everything in one layer with `draw` and returns it with its 180-degree copy on top, the
// way double-ended court cards and corner indices read from both ends.
template <typename Fn>
Image DoubleEnded(int w, int h, Fn&& draw) {
  Image layer(w, h);
  // Runs once, and should keep to the upper half: whatever crosses the middle meets the turned
  // copy, which lies on top.
  draw(layer);
  Image both = layer;
  Composite(both, Rotated180(layer), 0, 0);
  return both;
}

void DrawCardBlank(const Pen& pen) {
  pen.RoundedRect(0, 0, kW, kH, kCornerRadius, kPaper);
  pen.StrokeRect(0, 0, kW, kH, kCornerRadius, 1.6f, kEdge);
}

// The corner strip's size in card units: the four-colour deck's larger suit needs more height.
Vec2 CornerStrip(bool fourColour) { return fourColour ? Vec2{40, 86} : Vec2{40, 72}; }

// The index and its suit, for the top-left corner of a layer covering the corner strip.
void DrawCornerIndex(const Pen& pen, char suit, int value) {
  std::string label = CardIndexLabel(value);
  const float centreX = 20.0f;
  const float glyphTop = 10.0f;
  // Two digits must fit the same narrow column as one letter.
  float widthScale = label.size() > 1 ? 0.68f : 1.0f;
  Color ink = pen.Ink(suit);
  // The suit hangs from the measured cap height. With capitals of 25.2 units the larger suit is
  // centred at 60.2 and ends at 76.2, inside the 86-unit strip; the smaller one ends at 65.2 of
  // 72. Whatever passes the strip's edge is lost, so change these sizes and CornerStrip together.
  float capHeight = pen.Caps(label, centreX, glyphTop, 40.0f, ink, widthScale);
  if (pen.fourColour)
    pen.Suit(suit, centreX, glyphTop + capHeight + 25.0f, 32.0f, false, ink);
  else
    pen.Suit(suit, centreX, glyphTop + capHeight + 19.0f, 22.0f, false, ink);
}

// Pip centres for the number cards, in card units.
std::vector<Vec2> PipLayout(int rank) {
  const float left = 57, mid = 90, right = 123;
  const float top = 46, bottom = 206, centre = (top + bottom) * 0.5f;
  auto row = [&](float t) { return top + (bottom - top) * t; };
  std::vector<Vec2> pips;
  auto sides = [&](std::initializer_list<float> rows) {
    for (float t : rows) {
      pips.push_back({left, row(t)});
      pips.push_back({right, row(t)});
    }
  };
  // Each row in sides adds two pips, so a seven is 3 x 2 + 1 and a ten 4 x 2 + 2. Row 0 lies at
  // 46, 0.25 at 86 and 1 at 206. Other ranks give an empty list and no pips.
  switch (rank) {
    case 7:
      sides({0, 0.5f, 1});
      pips.push_back({mid, row(0.25f)});
      break;
    case 8:
      sides({0, 0.5f, 1});
      pips.push_back({mid, row(0.25f)});
      pips.push_back({mid, row(0.75f)});
      break;
    case 9:
      sides({0, 1 / 3.0f, 2 / 3.0f, 1});
      pips.push_back({mid, centre});
      break;
    case 10:
      sides({0, 1 / 3.0f, 2 / 3.0f, 1});
      pips.push_back({mid, row(1 / 6.0f)});
      pips.push_back({mid, row(5 / 6.0f)});
      break;
    default:
      break;
  }
  return pips;
}

void DrawPips(const Pen& pen, char suit, int rank) {
  Color ink = pen.Ink(suit);
  // Pips in the lower half are turned upside down. The extra unit keeps a pip at half height
  // upright even if its position rounds slightly low.
  for (Vec2 p : PipLayout(rank)) pen.Suit(suit, p.x, p.y, 36.0f, p.y > kH * 0.5f + 1, ink);
}

void DrawAce(const Pen& pen, char suit) {
  float size = suit == 'S' ? 112.0f : 96.0f;
  pen.Suit(suit, kW * 0.5f, kH * 0.5f, size, false, pen.Ink(suit));
}

// Crown, coronet or cap above the court letter; (cx, top) is the emblem's top centre.
void DrawEmblem(const Pen& pen, char letter, char suit, float cx, float top) {
  auto at = [&](std::initializer_list<Vec2> pts) {
    Contour c;
    for (Vec2 p : pts) c.push_back({cx + p.x, top + p.y});
    return c;
  };
  Color jewel = pen.Ink(suit);
  if (letter == 'K') {
    Contour crown = at({{-19, 24}, {-19, 5}, {-10, 15}, {0, 0}, {10, 15}, {19, 5}, {19, 24}});
    Contour band = at({{-19, 22}, {19, 22}, {19, 30}, {-19, 30}});
    pen.Polygon(crown, kGold);
    pen.Polygon(band, kGold);
    pen.Polyline(crown, 1.3f, kGoldDark, true);
    pen.Polyline(band, 1.3f, kGoldDark, true);
    for (Vec2 p : {Vec2{-19, 4}, Vec2{0, -1}, Vec2{19, 4}}) pen.Circle(cx + p.x, top + p.y, 3.0f, kGoldDark);
    pen.Circle(cx, top + 26, 2.6f, jewel);
    pen.Circle(cx - 11, top + 26, 2.0f, jewel);
    pen.Circle(cx + 11, top + 26, 2.0f, jewel);
  } else if (letter == 'Q') {
    Contour coronet = at({{-17, 24}, {-17, 10}, {-8, 17}, {0, 6}, {8, 17}, {17, 10}, {17, 24}});
    pen.Polygon(coronet, kGold);
    pen.Polyline(coronet, 1.3f, kGoldDark, true);
    pen.RoundedRect(cx - 18, top + 22, 36, 7, 3, kGold);
    pen.StrokeRect(cx - 18, top + 22, 36, 7, 3, 1.2f, kGoldDark);
    for (Vec2 p : {Vec2{-17, 7}, Vec2{0, 2}, Vec2{17, 7}}) {
      pen.Circle(cx + p.x, top + p.y, 3.6f, kGoldDark);
      pen.Circle(cx + p.x, top + p.y, 2.4f, Color::White());
    }
    pen.Circle(cx, top + 25.5f, 2.2f, jewel);
  } else {
    // A soft cap with a plume, the knave's traditional headgear.
    Contour plume;
    plume.push_back({cx + 8, top + 16});
    AppendCubic(plume, {cx + 8, top + 16}, {cx + 14, top + 4}, {cx + 22, top - 1}, {cx + 27, top + 1});
    AppendCubic(plume, {cx + 27, top + 1}, {cx + 22, top + 6}, {cx + 17, top + 12}, {cx + 13, top + 19});
    // The plume goes first so that the cap covers its root.
    pen.Polygon(plume, jewel);
    pen.Polyline(plume, 1.0f, kGoldDark, true);
    pen.Ellipse(cx - 1, top + 20, 17, 11, kGoldDark);
    pen.Ellipse(cx - 1, top + 20, 15.6f, 9.6f, kGold);
    pen.RoundedRect(cx - 20, top + 22, 40, 7, 3, kGold);
    pen.StrokeRect(cx - 20, top + 22, 40, 7, 3, 1.2f, kGoldDark);
    pen.Circle(cx - 1, top + 25.5f, 2.2f, jewel);
  }
}

void DrawCourt(const Pen& pen, char suit, char letter) {
  // The panel is centred on the card, so turning it about its own centre turns it about the card's.
  const float pw = 96, ph = kH - 28;
  const float px = (kW - pw) / 2, py = (kH - ph) / 2;
  Color ink = pen.Ink(suit);
  pen.RoundedRect(px, py, pw, ph, 6, kCourtPaper);
  Image halves = DoubleEnded(Scaled(pw, pen.s), Scaled(ph, pen.s), [&](Image& layer) {
    // This pen paints the layer, whose origin is the panel's corner, so positions here are
    // measured from the panel and not from the card.
    Pen half{layer, pen.s, pen.fourColour};
    const float cx = pw * 0.5f;
    DrawEmblem(half, letter, suit, cx, 12);
    const float glyphTop = 50;
    float capHeight = half.Caps(std::string(1, letter), cx, glyphTop, 66.0f, ink);
    float pipY = glyphTop + capHeight * 0.5f;
    half.Suit(suit, 14, pipY, 17, false, ink);
    half.Suit(suit, pw - 14, pipY, 17, false, ink);
  });
  Composite(pen.img, halves, Scaled(px, pen.s), Scaled(py, pen.s));
  pen.Rect(px + 8, kH * 0.5f - 0.75f, pw - 16, 1.5f, ink);
  pen.StrokeRect(px + 4, py + 4, pw - 8, ph - 8, 4, 1.0f, kGold);
  pen.StrokeRect(px, py, pw, ph, 6, 2.2f, ink);
}

}  // namespace

int CardPixelWidth(const CardStyle& style) { return Scaled(kW, style.scale); }
int CardPixelHeight(const CardStyle& style) { return Scaled(kH, style.scale); }

std::string CardIndexLabel(int value) { return model::ValueLabel(value); }

std::string CardFaceName(char suit, int value) { return std::string(1, suit) + "_" + std::to_string(value); }

Color SuitColor(char suit, bool fourColour) {
  // The four-colour deck changes two suits: 'K' becomes blue and 'F' green, while 'L' stays red
  // and 'S' black. Any other char falls through to the black.
  if (fourColour) {
    if (suit == 'K') return Color::Rgba8(18, 86, 206);
    if (suit == 'F') return Color::Rgba8(18, 138, 58);
  }
  return IsRed(suit) ? Color::Rgba8(204, 20, 38) : Color::Rgba8(22, 22, 28);
}

// The pieces of a suit overlap in 'S' and 'F'. SameWinding gives them one direction, because under
// a non-zero fill pieces wound opposite ways cancel where they overlap. An unknown suit has no
// contours, so DrawSuit has nothing to fill.
std::vector<Contour> SuitContours(char suit) {
  switch (suit) {
    case 'L':
      return SameWinding({Mirrored(HeartHalf())});
    case 'K': {
      Contour c{{0, -0.5f}};
      // Sides bowed slightly inwards, as printed diamonds are.
      AppendCubic(c, {0, -0.5f}, {0.11f, -0.31f}, {0.25f, -0.14f}, {0.40f, 0});
      AppendCubic(c, {0.40f, 0}, {0.25f, 0.14f}, {0.11f, 0.31f}, {0, 0.5f});
      AppendCubic(c, {0, 0.5f}, {-0.11f, 0.31f}, {-0.25f, 0.14f}, {-0.40f, 0});
      AppendCubic(c, {-0.40f, 0}, {-0.25f, -0.14f}, {-0.11f, -0.31f}, {0, -0.5f});
      c.pop_back();
      return SameWinding({c});
    }
    case 'S': {
      // An upturned heart on a stem.
      Contour body = Mirrored(HeartHalf());
      // Turns the heart over and squeezes it: its tip moves from 0.50 to -0.50, its notch from
      // -0.30 to about 0.11. The stem starts at 0.05, inside the body, so no gap shows between
      // them.
      for (Vec2& p : body) p = {p.x * 0.92f, -p.y * 0.76f - 0.12f};
      return SameWinding({body, Stem(0.05f, 0.19f)});
    }
    case 'F': {
      const float r = 0.215f;
      // The three circles do not touch: the lower centres lie 0.54 apart and the upper one about
      // 0.45 from each, against a diameter of 0.43. The triangle between the centres joins them,
      // and the stem starts inside it.
      const Vec2 top{0, -0.5f + r}, left{-0.485f + r, 0.07f}, right{0.485f - r, 0.07f};
      return SameWinding({EllipseContour(top.x, top.y, r, r, 40), EllipseContour(left.x, left.y, r, r, 40),
                          EllipseContour(right.x, right.y, r, r, 40), Contour{top, right, left},
                          Stem(0.0f, 0.19f)});
    }
    default:
      return {};
  }
}

void DrawSuit(Image& image, char suit, float cx, float cy, float height, bool upsideDown, const Color& color) {
  // A negative scale on both axes is a half turn, not a mirror image, so the winding of the
  // contours is kept.
  float s = upsideDown ? -height : height;
  FillPolygons(image, Transformed(SuitContours(suit), engine::Affine{s, 0, 0, s, cx, cy}), color);
}

Image DrawSuitSymbol(char suit, int size) { return DrawSuitSymbol(suit, size, SuitColor(suit)); }

Image DrawSuitSymbol(char suit, int size, const Color& color) {
  Image img(std::max(size, 0), std::max(size, 0));
  // The symbol takes 92% of the height: a size of 100 leaves 4 pixels above and below.
  if (size > 0) DrawSuit(img, suit, size * 0.5f, size * 0.5f, size * 0.92f, false, color);
  return img;
}

Image DrawCardFace(char suit, int value, const CardStyle& style) {
  Image card(CardPixelWidth(style), CardPixelHeight(style));
  const Pen pen{card, style.scale, style.fourColour};
  DrawCardBlank(pen);
  std::string label = CardIndexLabel(value);
  // The label, not the value, picks the centre. An empty one means plain paper and has to leave
  // here, because std::stoi below throws on text without a number.
  if (label.empty()) return card;
  if (label == "A")
    DrawAce(pen, suit);
  else if (label == "Q" || label == "K" || label == "J")
    DrawCourt(pen, suit, label[0]);
  else
    DrawPips(pen, suit, std::stoi(label));
  // Only the corner strip is drawn, then turned into the opposite corner.
  const Vec2 strip = CornerStrip(style.fourColour);
  const int cw = Scaled(strip.x, style.scale), ch = Scaled(strip.y, style.scale);
  Image corner(cw, ch);
  DrawCornerIndex(Pen{corner, style.scale, style.fourColour}, suit, value);
  Composite(card, corner, 0, 0);
  // The position is counted back from the rounded card size, so the turned corner sits flush with
  // the edges at any scale.
  Composite(card, Rotated180(corner), card.width - cw, card.height - ch);
  if (style.fourColour) {
    // The two corners without an index carry the suit too, so a fanned hand shows it either way.
    const int side = Scaled(28, style.scale);
    Image mark(side, side);
    Pen{mark, style.scale, true}.Suit(suit, 14, 14, 24, false, pen.Ink(suit));
    const int inset = Scaled(5, style.scale);
    Composite(card, mark, card.width - side - inset, inset);
    Composite(card, Rotated180(mark), inset, card.height - side - inset);
  }
  return card;
}

std::vector<engine::SpritePtr> DrawCardFaces(const CardStyle& style) {
  std::vector<engine::SpritePtr> faces;
  faces.reserve(32);
  // The order is by suit and then value, so a face stands at 8 x the suit's place in kSuits,
  // counted from 0, + value - 1: the third suit's 5 is at 20.
  for (char suit : kSuits)
    for (int value = 1; value <= 8; ++value)
      faces.push_back(engine::Sprite::Create(CardFaceName(suit, value),
                                             std::make_shared<const Image>(DrawCardFace(suit, value, style))));
  return faces;
}

Image DrawCardBackImage(const CardStyle& style) {
  Image card(CardPixelWidth(style), CardPixelHeight(style));
  const Pen pen{card, style.scale, style.fourColour};
  DrawCardBlank(pen);
  const float inset = 8;
  const Color deep = Color::Rgba8(142, 18, 34), deeper = Color::Rgba8(104, 10, 24);
  const Color line = Color::Rgba8(214, 96, 104);
  const float spacing = 12.0f, lineWidth = 1.4f;
  const float inv = 1.0f / std::sqrt(2.0f);
  // The lattice's anti-aliasing is a pixel wide whatever the scale.
  const float feather = 0.5f / style.scale;
  pen.RoundedRectShaded(inset, inset, kW - 2 * inset, kH - 2 * inset, 7, [&](float x, float y) {
    // Distance to the nearest line of each diagonal family gives an anti-aliased lattice.
    auto nearest = [&](float t) {
      // fmod keeps the sign of t, so a negative rest is moved up by one spacing. For t = 29 the
      // rest is 5 and the nearest line is 5 away; for t = 34 the rest is 10 and the line is 2
      // away.
      float m = std::fmod(t, spacing);
      if (m < 0) m += spacing;
      return std::min(m, spacing - m);
    };
    float d = std::min(nearest((x + y) * inv), nearest((x - y + 1000.0f) * inv));
    // Coverage falls from 1 inside a line to 0 outside it. At scale 1 the feather is 0.5, so d =
    // 0.2 gives 1, d = 0.7 gives 0.5 and d = 1.2 gives 0.
    float cov = std::clamp((lineWidth * 0.5f + feather - d) / (2 * feather), 0.0f, 1.0f);
    float t = std::fabs(y - kH * 0.5f) / (kH * 0.5f);
    Color base{deep.r + (deeper.r - deep.r) * t, deep.g + (deeper.g - deep.g) * t,
               deep.b + (deeper.b - deep.b) * t, 1};
    return Color{base.r + (line.r - base.r) * cov, base.g + (line.g - base.g) * cov,
                 base.b + (line.b - base.b) * cov, 1};
  });
  pen.StrokeRect(inset + 5, inset + 5, kW - 2 * inset - 10, kH - 2 * inset - 10, 4, 1.5f, kGold);
  const float cx = kW * 0.5f, cy = kH * 0.5f;
  // Each smaller ellipse leaves a ring of the one below it: 3 units of gold, then 4 of the darker
  // red.
  pen.Ellipse(cx, cy, 34, 46, kGold);
  pen.Ellipse(cx, cy, 31, 43, deeper);
  pen.Ellipse(cx, cy, 27, 39, deep);
  TextMetrics m = FontMetrics(56 * style.scale, true);
  float capHeight = m.capHeight > 0 ? m.capHeight / style.scale : 35.0f;
  pen.Caps("T", cx, cy - capHeight * 0.5f, 56, kGold);
  return card;
}

engine::SpritePtr DrawCardBack(const CardStyle& style) {
  return engine::Sprite::Create("CardBack", std::make_shared<const Image>(DrawCardBackImage(style)));
}

}  // namespace assets
