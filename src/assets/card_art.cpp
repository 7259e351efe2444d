#include "assets/card_art.hpp"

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

bool IsRed(char suit) { return suit == 'L' || suit == 'K'; }

Contour Mirrored(const Contour& half) {
  // Walks the right half back in reverse with x negated, closing the shape on the axis.
  Contour out = half;
  for (size_t i = half.size(); i-- > 0;) {
    Vec2 p = half[i];
    if (std::fabs(p.x) < 1e-6f) continue;
    out.push_back({-p.x, p.y});
  }
  return out;
}

Contour HeartHalf() {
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
  c.pop_back();
  return c;
}

// Draws everything in one layer with `draw` and returns it with its 180-degree copy on top, the
// way double-ended court cards and corner indices read from both ends.
template <typename Fn>
Image DoubleEnded(int w, int h, Fn&& draw) {
  Image layer(w, h);
  draw(layer);
  Image both = layer;
  Composite(both, Rotated180(layer), 0, 0);
  return both;
}

void DrawCardBlank(Image& card) {
  FillRoundedRect(card, 0, 0, kW, kH, kCornerRadius, kPaper);
  StrokeRoundedRect(card, 0, 0, kW, kH, kCornerRadius, 1.6f, kEdge);
}

// The index and its suit, for the top-left corner of a layer covering the whole card.
void DrawCornerIndex(Image& layer, char suit, int value) {
  std::string label = CardIndexLabel(value);
  const float textHeight = 40.0f;
  const float centreX = 20.0f;
  const float glyphTop = 10.0f;
  // Two digits must fit the same narrow column as one letter.
  float widthScale = label.size() > 1 ? 0.68f : 1.0f;
  TextMetrics m = FontMetrics(textHeight, true);
  Color ink = SuitColor(suit);
  DrawText(layer, label, centreX, glyphTop - (m.ascent - m.capHeight), textHeight, ink, true, Align::Center,
           widthScale);
  float capHeight = m.capHeight > 0 ? m.capHeight : textHeight * 0.63f;
  DrawSuit(layer, suit, centreX, glyphTop + capHeight + 19.0f, 22.0f, false, ink);
}

// Pip centres for the number cards, in card pixels.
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

void DrawPips(Image& card, char suit, int rank) {
  Color ink = SuitColor(suit);
  for (Vec2 p : PipLayout(rank)) DrawSuit(card, suit, p.x, p.y, 36.0f, p.y > kH * 0.5f + 1, ink);
}

void DrawAce(Image& card, char suit) {
  Color ink = SuitColor(suit);
  float size = suit == 'S' ? 112.0f : 96.0f;
  DrawSuit(card, suit, kW * 0.5f, kH * 0.5f, size, false, ink);
}

// Crown, coronet or cap above the court letter; (cx, top) is the emblem's top centre.
void DrawEmblem(Image& layer, char letter, char suit, float cx, float top) {
  auto at = [&](std::initializer_list<Vec2> pts) {
    Contour c;
    for (Vec2 p : pts) c.push_back({cx + p.x, top + p.y});
    return c;
  };
  Color jewel = SuitColor(suit);
  if (letter == 'K') {
    Contour crown = at({{-19, 24}, {-19, 5}, {-10, 15}, {0, 0}, {10, 15}, {19, 5}, {19, 24}});
    Contour band = at({{-19, 22}, {19, 22}, {19, 30}, {-19, 30}});
    FillPolygon(layer, crown, kGold);
    FillPolygon(layer, band, kGold);
    StrokePolyline(layer, crown, 1.3f, kGoldDark, true);
    StrokePolyline(layer, band, 1.3f, kGoldDark, true);
    for (Vec2 p : {Vec2{-19, 4}, Vec2{0, -1}, Vec2{19, 4}}) FillCircle(layer, cx + p.x, top + p.y, 3.0f, kGoldDark);
    FillCircle(layer, cx, top + 26, 2.6f, jewel);
    FillCircle(layer, cx - 11, top + 26, 2.0f, jewel);
    FillCircle(layer, cx + 11, top + 26, 2.0f, jewel);
  } else if (letter == 'Q') {
    Contour coronet = at({{-17, 24}, {-17, 10}, {-8, 17}, {0, 6}, {8, 17}, {17, 10}, {17, 24}});
    FillPolygon(layer, coronet, kGold);
    StrokePolyline(layer, coronet, 1.3f, kGoldDark, true);
    FillRoundedRect(layer, cx - 18, top + 22, 36, 7, 3, kGold);
    StrokeRoundedRect(layer, cx - 18, top + 22, 36, 7, 3, 1.2f, kGoldDark);
    for (Vec2 p : {Vec2{-17, 7}, Vec2{0, 2}, Vec2{17, 7}}) {
      FillCircle(layer, cx + p.x, top + p.y, 3.6f, kGoldDark);
      FillCircle(layer, cx + p.x, top + p.y, 2.4f, Color::White());
    }
    FillCircle(layer, cx, top + 25.5f, 2.2f, jewel);
  } else {
    // A soft cap with a plume, the knave's traditional headgear.
    Contour plume;
    plume.push_back({cx + 8, top + 16});
    AppendCubic(plume, {cx + 8, top + 16}, {cx + 14, top + 4}, {cx + 22, top - 1}, {cx + 27, top + 1});
    AppendCubic(plume, {cx + 27, top + 1}, {cx + 22, top + 6}, {cx + 17, top + 12}, {cx + 13, top + 19});
    FillPolygon(layer, plume, jewel);
    StrokePolyline(layer, plume, 1.0f, kGoldDark, true);
    FillEllipse(layer, cx - 1, top + 20, 17, 11, kGoldDark);
    FillEllipse(layer, cx - 1, top + 20, 15.6f, 9.6f, kGold);
    FillRoundedRect(layer, cx - 20, top + 22, 40, 7, 3, kGold);
    StrokeRoundedRect(layer, cx - 20, top + 22, 40, 7, 3, 1.2f, kGoldDark);
    FillCircle(layer, cx - 1, top + 25.5f, 2.2f, jewel);
  }
}

void DrawCourt(Image& card, char suit, char letter) {
  // The panel is centred on the card, so turning it about its own centre turns it about the card's.
  const int pw = 96, ph = kCardHeight - 28;
  const int px = (kCardWidth - pw) / 2, py = (kCardHeight - ph) / 2;
  Color ink = SuitColor(suit);
  FillRoundedRect(card, px, py, pw, ph, 6, kCourtPaper);
  Image halves = DoubleEnded(pw, ph, [&](Image& layer) {
    const float cx = pw * 0.5f;
    DrawEmblem(layer, letter, suit, cx, 12);
    const float letterHeight = 66.0f;
    TextMetrics m = FontMetrics(letterHeight, true);
    const float glyphTop = 50;
    DrawText(layer, std::string(1, letter), cx, glyphTop - (m.ascent - m.capHeight), letterHeight, ink, true,
             Align::Center);
    float capHeight = m.capHeight > 0 ? m.capHeight : letterHeight * 0.63f;
    float pipY = glyphTop + capHeight * 0.5f;
    DrawSuit(layer, suit, 14, pipY, 17, false, ink);
    DrawSuit(layer, suit, pw - 14, pipY, 17, false, ink);
  });
  Composite(card, halves, px, py);
  FillRect(card, px + 8, kH * 0.5f - 0.75f, pw - 16, 1.5f, ink);
  StrokeRoundedRect(card, px + 4, py + 4, pw - 8, ph - 8, 4, 1.0f, kGold);
  StrokeRoundedRect(card, px, py, pw, ph, 6, 2.2f, ink);
}

}  // namespace

std::string CardIndexLabel(int value) {
  static const char* const kLabels[8] = {"7", "8", "Q", "K", "10", "A", "9", "J"};
  return value >= 1 && value <= 8 ? kLabels[value - 1] : "";
}

std::string CardFaceName(char suit, int value) { return std::string(1, suit) + "_" + std::to_string(value); }

Color SuitColor(char suit) { return IsRed(suit) ? Color::Rgba8(204, 20, 38) : Color::Rgba8(22, 22, 28); }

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
      for (Vec2& p : body) p = {p.x * 0.92f, -p.y * 0.76f - 0.12f};
      return SameWinding({body, Stem(0.05f, 0.19f)});
    }
    case 'F': {
      const float r = 0.215f;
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
  float s = upsideDown ? -height : height;
  FillPolygons(image, Transformed(SuitContours(suit), engine::Affine{s, 0, 0, s, cx, cy}), color);
}

Image DrawSuitSymbol(char suit, int size) {
  Image img(std::max(size, 0), std::max(size, 0));
  if (size > 0) DrawSuit(img, suit, size * 0.5f, size * 0.5f, size * 0.92f, false, SuitColor(suit));
  return img;
}

Image DrawCardFace(char suit, int value) {
  Image card(kCardWidth, kCardHeight);
  DrawCardBlank(card);
  std::string label = CardIndexLabel(value);
  if (label.empty()) return card;
  if (label == "A")
    DrawAce(card, suit);
  else if (label == "Q" || label == "K" || label == "J")
    DrawCourt(card, suit, label[0]);
  else
    DrawPips(card, suit, std::stoi(label));
  // Only the corner strip is drawn, then turned into the opposite corner.
  const int cw = 40, ch = 72;
  Image corner(cw, ch);
  DrawCornerIndex(corner, suit, value);
  Composite(card, corner, 0, 0);
  Composite(card, Rotated180(corner), kCardWidth - cw, kCardHeight - ch);
  return card;
}

std::vector<engine::SpritePtr> DrawCardFaces() {
  std::vector<engine::SpritePtr> faces;
  faces.reserve(32);
  for (char suit : kSuits)
    for (int value = 1; value <= 8; ++value)
      faces.push_back(engine::Sprite::Create(CardFaceName(suit, value),
                                             std::make_shared<const Image>(DrawCardFace(suit, value))));
  return faces;
}

engine::SpritePtr DrawCardBack() {
  Image card(kCardWidth, kCardHeight);
  DrawCardBlank(card);
  const float inset = 8;
  const Color deep = Color::Rgba8(142, 18, 34), deeper = Color::Rgba8(104, 10, 24);
  const Color line = Color::Rgba8(214, 96, 104);
  const float spacing = 12.0f, lineWidth = 1.4f;
  const float inv = 1.0f / std::sqrt(2.0f);
  FillRoundedRectShaded(card, inset, inset, kW - 2 * inset, kH - 2 * inset, 7, [&](float x, float y) {
    // Distance to the nearest line of each diagonal family gives an anti-aliased lattice.
    auto nearest = [&](float t) {
      float m = std::fmod(t, spacing);
      if (m < 0) m += spacing;
      return std::min(m, spacing - m);
    };
    float d = std::min(nearest((x + y) * inv), nearest((x - y + 1000.0f) * inv));
    float cov = std::clamp(lineWidth * 0.5f + 0.5f - d, 0.0f, 1.0f);
    float t = std::fabs(y - kH * 0.5f) / (kH * 0.5f);
    Color base{deep.r + (deeper.r - deep.r) * t, deep.g + (deeper.g - deep.g) * t,
               deep.b + (deeper.b - deep.b) * t, 1};
    return Color{base.r + (line.r - base.r) * cov, base.g + (line.g - base.g) * cov,
                 base.b + (line.b - base.b) * cov, 1};
  });
  StrokeRoundedRect(card, inset + 5, inset + 5, kW - 2 * inset - 10, kH - 2 * inset - 10, 4, 1.5f, kGold);
  const float cx = kW * 0.5f, cy = kH * 0.5f;
  FillEllipse(card, cx, cy, 34, 46, kGold);
  FillEllipse(card, cx, cy, 31, 43, deeper);
  FillEllipse(card, cx, cy, 27, 39, deep);
  TextMetrics m = FontMetrics(56, true);
  float capHeight = m.capHeight > 0 ? m.capHeight : 35.0f;
  DrawText(card, "T", cx, cy - capHeight * 0.5f - (m.ascent - m.capHeight), 56, kGold, true, Align::Center);
  return engine::Sprite::Create("CardBack", std::make_shared<const Image>(std::move(card)));
}

}  // namespace assets
