/*
 * Draws avatars, the blank profile picture, the game icon and the coin in code, using the shape
 * and text helpers from the raster code. Both portrait kinds go through one path: a Look holding
 * colours, hair style and a face flag is filled in, then DrawPortrait paints it as a figure
 * clipped to a disc. For avatars, arithmetic on the id picks the Look, so the result needs no
 * stored state or random source. Painting runs back to front, so the order of the fill calls
 * decides what stays visible.
 */
#include "assets/portraits.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>

#include "assets/card_art.hpp"
#include "assets/raster.hpp"

namespace assets {

using engine::Color;
using engine::Image;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;

// Both multipliers are odd and the shift-xors can be undone, so different inputs always give
// different outputs. DrawAvatar then slices several features out of this one value.
uint32_t Mix(uint32_t x) {
  // A cheap avalanche so neighbouring ids get unrelated features.
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Takes hue in turns, not degrees, and wraps it, so callers may add offsets that run past 1. For h
// 0.02, s 0.42, v 0.95: c is 0.399, x about 0.048 and m 0.551, giving roughly (0.95, 0.60, 0.55).
Color Hsv(float h, float s, float v) {
  h = h - std::floor(h);
  float c = v * s, x = c * (1 - std::fabs(std::fmod(h * 6, 2.0f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  // A tiny negative hue can round up to exactly 1 after the wrap. The modulo sends that back to
  // sector 0.
  switch (static_cast<int>(h * 6) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  return {r + m, g + m, b + m, 1};
}

Color Scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color Mixed(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Multiplies the layer's alpha by a disc's coverage, so a figure drawn past the disc is cut off
// with an anti-aliased edge.
void ClipToDisc(Image& layer, float cx, float cy, float r) {
  for (int y = 0; y < layer.height; ++y)
    for (int x = 0; x < layer.width; ++x) {
      uint8_t* p = layer.At(x, y);
      if (p[3] == 0) continue;
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      // Coverage is 1 from half a pixel inside the edge, 0 from half a pixel outside, and linear
      // between. Only alpha changes, because the pixels hold straight, not premultiplied, colour.
      float cov = std::clamp(0.5f - (std::sqrt(dx * dx + dy * dy) - r), 0.0f, 1.0f);
      p[3] = static_cast<uint8_t>(p[3] * cov + 0.5f);
    }
}

enum class Hair { Short, Long, Bun, Bald };

struct Look {
  Color disc, clothes, skin, hair;
  Hair style = Hair::Short;
  bool face = true;
};

// Angles from pi to 2 pi give the upper half because y grows downwards, and points below fringeY
// are lifted onto it. The second loop returns right to left along the fringe in two waves of about
// 2.2 pixels either way, so the outline closes without crossing itself.
Contour HairCap(float cx, float cy, float rx, float ry, float fringeY) {
  // Upper half of an ellipse closed by a gently scalloped fringe.
  Contour c;
  for (int i = 0; i <= 24; ++i) {
    float t = kPi + kPi * i / 24;
    c.push_back({cx + rx * std::cos(t), std::min(cy + ry * std::sin(t), fringeY)});
  }
  for (int i = 1; i < 12; ++i) {
    float x = cx + rx - 2 * rx * i / 12.0f;
    c.push_back({x, fringeY + 2.5f * std::sin(i * kPi / 3)});
  }
  return c;
}

// The figure gets its own layer so that clipping it cannot cut into the background disc. Skin,
// hair and clothes overlap on purpose, and moving a fill up or down changes what hides what.
Image DrawPortrait(const Look& look) {
  const float size = kAvatarSize, cx = size * 0.5f, cy = size * 0.5f, r = size * 0.5f - 2;
  Image img(kAvatarSize, kAvatarSize);
  Color light = Mixed(look.disc, Color::White(), 0.25f), dark = Scaled(look.disc, 0.78f);
  FillCircleShaded(img, cx, cy, r, [&](float, float y) { return Mixed(light, dark, y / size); });

  Image figure(kAvatarSize, kAvatarSize);
  const float headX = cx, headY = 56;
  // Long hair goes down first so that the neck and head cover its middle and leave it showing at
  // the sides.
  if (look.style == Hair::Long) FillRoundedRect(figure, headX - 25, headY - 22, 50, 58, 22, look.hair);
  // The ellipse is centred at y 132, below the image, so only its top from y 94 shows as
  // shoulders.
  FillEllipse(figure, cx, size + 4, 47, 38, look.clothes);
  // Shading under the chin only where there is a face; the plain silhouette stays one flat shape.
  FillRoundedRect(figure, headX - 8, headY + 14, 16, 22, 6, look.face ? Scaled(look.skin, 0.88f) : look.skin);
  if (look.face) FillEllipse(figure, cx, size - 30, 13, 5, Scaled(look.clothes, 0.8f));
  // The bun spans about y 19.5 to 38.5. The head and hair cap painted later hide its lower part.
  if (look.style == Hair::Bun) FillCircle(figure, headX, headY - 27, 9.5f, look.hair);
  FillEllipse(figure, headX, headY, 20.5f, 24, look.skin);
  if (look.style != Hair::Bald) FillPolygon(figure, HairCap(headX, headY - 4, 22.5f, 22, headY - 9), look.hair);
  if (look.face) {
    Color eye = Color::Rgba8(40, 30, 30);
    FillCircle(figure, headX - 7.5f, headY + 2, 2.3f, eye);
    FillCircle(figure, headX + 7.5f, headY + 2, 2.3f, eye);
    Contour smile;
    for (int i = 0; i <= 8; ++i) {
      // The arc runs from 0.2 pi to 0.8 pi, where the sine is positive. With y downwards the
      // middle therefore sits lower than the ends, which makes a smile.
      float t = kPi * (0.2f + 0.6f * i / 8);
      smile.push_back({headX + 7.5f * std::cos(t), headY + 8 + 4.5f * std::sin(t)});
    }
    StrokePolyline(figure, smile, 1.8f, Color::Rgba8(120, 50, 50));
  }
  ClipToDisc(figure, cx, cy, r);
  Composite(img, figure, 0, 0);
  // The stroke lies inward from radius 63 to 60, so it covers the clipped edge at radius 62.
  StrokeCircle(img, cx, cy, r + 1, 3.0f, Color{1, 1, 1, 0.9f});
  return img;
}

// Upper-cases ASCII only; a multi-byte character is kept as it is. The unsigned cast matters
// twice: toupper must not get a negative value, and lead bytes must compare as 0x80 or more.
std::string Initial(const std::string& name) {
  if (name.empty()) return "";
  unsigned char c = static_cast<unsigned char>(name[0]);
  if (c < 0x80) return std::string(1, static_cast<char>(std::toupper(c)));
  // Keep a whole multi-byte character rather than a fragment of one.
  size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  return name.substr(0, len);
}

// Ten points 36 degrees apart alternate between the outer and inner radius, starting with a tip
// pointing straight up.
Contour Star(float cx, float cy, float outer, float inner) {
  Contour c;
  for (int i = 0; i < 10; ++i) {
    float t = -kPi * 0.5f + kPi * i / 5;
    float r = (i % 2) ? inner : outer;
    c.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return c;
}

}  // namespace

engine::SpritePtr DrawAvatar(int id, const std::string& name) {
  static const Color kSkins[] = {Color::Rgba8(255, 221, 189), Color::Rgba8(241, 194, 150),
                                 Color::Rgba8(224, 172, 120), Color::Rgba8(198, 134, 86),
                                 Color::Rgba8(150, 96, 60),   Color::Rgba8(110, 70, 44)};
  static const Color kHair[] = {Color::Rgba8(40, 28, 22),  Color::Rgba8(78, 50, 30),  Color::Rgba8(130, 84, 40),
                                Color::Rgba8(196, 150, 80), Color::Rgba8(150, 60, 30), Color::Rgba8(60, 60, 66)};
  // Unsigned arithmetic makes the multiplication wrap in a defined way, for negative ids as well.
  // Changing these constants or the shifts below changes the look of existing players.
  uint32_t h = Mix(static_cast<uint32_t>(id) * 2654435761U + 12345U);
  // Twelve hues 30 degrees apart, visited in steps of 150 degrees so consecutive ids (the robots'
  // 101, 102, ...) contrast; hue neighbours alternate light and deep so no two of a dozen match.
  int slot = static_cast<int>((static_cast<uint32_t>(id) * 5U) % 12U);
  float hue = 0.02f + slot / 12.0f;
  Look look;
  look.disc = slot % 2 == 0 ? Hsv(hue, 0.42f, 0.95f) : Hsv(hue, 0.68f, 0.70f);
  // Clothes sit 0.45, 0.55 or 0.65 of a turn from the disc's hue, so they stand out against it.
  // Hsv wraps the sum.
  look.clothes = Hsv(hue + 0.45f + 0.1f * ((h >> 20) % 3), 0.60f, 0.50f);
  look.skin = kSkins[h % 6];
  look.hair = kHair[(h >> 4) % 6];
  // Short and Long are listed twice, which makes them twice as likely as Bun or Bald.
  static const Hair kStyles[] = {Hair::Short, Hair::Long, Hair::Short, Hair::Bun, Hair::Long, Hair::Bald};
  look.style = kStyles[(h >> 8) % 6];
  Image img = DrawPortrait(look);
  std::string initial = Initial(name);
  if (!initial.empty()) {
    TextMetrics m = FontMetrics(24, true);
    float glyphTop = 102;
    // DrawText takes the top of the line, while capitals start lower by ascent minus capHeight.
    // Subtracting that puts the top of a capital at y 102, provided size and weight match the
    // FontMetrics call.
    DrawText(img, initial, 64, glyphTop - (m.ascent - m.capHeight), 24, Color{1, 1, 1, 0.95f}, true,
             Align::Center);
  }
  return engine::Sprite::Create("U_" + std::to_string(id), std::make_shared<const Image>(std::move(img)));
}

// Clothes and skin share one colour and the face is off, which also turns off the chin shading and
// collar, so the shapes merge into one silhouette.
Image DrawDefaultProfilePicture() {
  Look look;
  look.disc = Color::Rgba8(176, 182, 190);
  look.clothes = Color::Rgba8(232, 235, 239);
  look.skin = look.clothes;
  look.hair = look.clothes;
  look.style = Hair::Bald;
  look.face = false;
  return DrawPortrait(look);
}

Image DrawGameIcon() {
  Image img(256, 256);
  const Color felt = Color::Rgba8(28, 122, 70), feltDark = Color::Rgba8(10, 66, 38);
  // The blend follows the squared distance from (128, 110): 75 pixels away it is a quarter dark,
  // and from 150 pixels on fully dark.
  FillRoundedRectShaded(img, 8, 8, 240, 240, 44, [&](float x, float y) {
    float dx = (x - 128) / 150, dy = (y - 110) / 150;
    return Mixed(felt, feltDark, std::min(1.0f, dx * dx + dy * dy));
  });
  StrokeRoundedRect(img, 8, 8, 240, 240, 44, 4, Color::Rgba8(226, 176, 56));

  const Vec2 pivot{128, 206};
  const char suits[3] = {'L', 'S', 'K'};
  const float angles[3] = {-24, 0, 24};
  // The card is laid out relative to the pivot, with its lower edge 42 units above it, so turning
  // it about the origin swings it like a card held in a hand.
  const Contour card = RoundedRectContour(-40, -156, 80, 114, 9, 6);
  for (int i = 0; i < 3; ++i) {
    float t = angles[i] * kPi / 180;
    float c = std::cos(t), s = std::sin(t);
    engine::Affine place{c, s, -s, c, pivot.x, pivot.y};
    engine::Affine shadow = place;
    // The offset is added after the rotation is set, so the three shadows fall in the same
    // direction.
    shadow.tx += 3;
    shadow.ty += 4;
    FillPolygon(img, Transformed(card, shadow), Color{0, 0, 0, 0.3f});
    Contour outline = Transformed(card, place);
    FillPolygon(img, outline, Color::Rgba8(253, 253, 250));
    StrokePolyline(img, outline, 1.5f, Color::Rgba8(120, 120, 120), true);
    // In a fan only the upper-left of each card shows, as it does in a hand.
    float size = i == 2 ? 50.0f : 30.0f;
    Vec2 at = i == 2 ? Vec2{0, -99} : Vec2{-21, -132};
    engine::Affine suit = place * engine::Affine{size, 0, 0, size, at.x, at.y};
    FillPolygons(img, Transformed(SuitContours(suits[i]), suit), SuitColor(suits[i]));
    if (i == 2) {
      engine::Affine corner = place * engine::Affine{22, 0, 0, 22, -25, -138};
      FillPolygons(img, Transformed(SuitContours(suits[i]), corner), SuitColor(suits[i]));
    }
  }
  TextMetrics m = FontMetrics(40, true);
  float glyphTop = 198;
  float y = glyphTop - (m.ascent - m.capHeight);
  DrawText(img, "Tarnwick", 129.5f, y + 1.5f, 40, Color{0, 0, 0, 0.45f}, true, Align::Center);
  DrawText(img, "Tarnwick", 128, y, 40, Color::Rgba8(246, 204, 92), true, Align::Center);
  return img;
}

engine::SpritePtr DrawCoin() {
  Image img(64, 64);
  const float cx = 32, cy = 32, r = 31;
  const Color gold = Color::Rgba8(240, 190, 60), goldLight = Color::Rgba8(255, 228, 130);
  const Color goldDark = Color::Rgba8(170, 112, 20), inlay = Color::Rgba8(255, 246, 214);
  const int notches = 8;
  FillCircleShaded(img, cx, cy, r, [&](float x, float y) {
    float dx = x - cx, dy = y - cy;
    float dist = std::sqrt(dx * dx + dy * dy);
    Color base = Mixed(goldLight, goldDark, std::clamp((y - 4) / 60, 0.0f, 1.0f));
    // The inner disc and its ring, drawn below, cover this area, so the inlay work is skipped
    // here.
    if (dist < 22) return base;
    // Edge inlays: the arc length to the nearest inlay border gives a soft edge.
    float a = std::atan2(dy, dx) / (2 * kPi) * notches + 0.25f;
    float f = a - std::floor(a);
    float arc = std::min(std::fabs(f - 0.25f), std::fabs(f - 0.75f));  // 0 on a border
    bool inside = f > 0.25f && f < 0.75f;
    // Turns a fraction of a period into pixels along the arc. At dist 28 and f 0.27, arc is 0.02
    // and px about 0.44, so coverage is 0.94; on the border both sides give 0.5 and meet smoothly.
    float px = arc / notches * 2 * kPi * dist;
    float k = std::clamp(0.5f + px, 0.0f, 1.0f);
    float inlayCov = inside ? k : 1 - k;
    return Mixed(base, inlay, inlayCov * 0.85f);
  });
  StrokeCircle(img, cx, cy, r + 0.5f, 1.2f, goldDark);
  const Color goldDeep = Color::Rgba8(212, 146, 30);
  FillCircleShaded(img, cx, cy, 21, [&](float, float y) { return Mixed(gold, goldDeep, (y - 11) / 42); });
  StrokeCircle(img, cx, cy, 22.5f, 2.0f, goldDark);
  // The darker star is larger and set slightly lower, so it remains as a rim around the light one.
  FillPolygon(img, Star(cx, cy + 0.6f, 14, 6.0f), goldDark);
  FillPolygon(img, Star(cx, cy - 0.2f, 12.2f, 5.0f), inlay);
  return engine::Sprite::Create("Coin", std::make_shared<const Image>(std::move(img)));
}

}  // namespace assets
