#include "assets/wheel_art.hpp"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>

#include "assets/raster.hpp"
#include "engine/language.hpp"

namespace assets {

using engine::Color;
using engine::Image;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kScale = kWheelPixelsPerUnit;

// The clamp lets callers pass a raw gradient position: a pixel slightly outside the shape gets an
// end colour instead of an extrapolated one. Alpha is mixed as well.
Color Mix(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// A factor above 1 lightens, and each channel stops at full strength. Alpha is left alone, so
// shading never changes coverage.
Color Shade(const Color& c, float k) {
  return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}
Color WithAlpha(Color c, float a) {
  c.a = std::clamp(a, 0.0f, 1.0f);
  return c;
}
float Smooth(float edge0, float edge1, float x) {
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

const Color kGoldLight = Color::Rgba8(255, 232, 140);
const Color kGold = Color::Rgba8(240, 186, 52);
const Color kGoldDark = Color::Rgba8(150, 96, 18);
const Color kInk = Color::Rgba8(40, 16, 8);

// The eight segment colours, repeated for longer lists; neighbours always differ.
const Color kSegmentColors[8] = {
    Color::Rgba8(214, 38, 58),   // crimson
    Color::Rgba8(246, 160, 24),  // amber
    Color::Rgba8(118, 56, 196),  // purple
    Color::Rgba8(18, 158, 138),  // teal
    Color::Rgba8(222, 46, 140),  // magenta
    Color::Rgba8(34, 108, 222),  // blue
    Color::Rgba8(46, 170, 70),   // green
    Color::Rgba8(252, 128, 22),  // orange
};

engine::SpritePtr Sprite(const char* name, Image img) {
  return engine::Sprite::Create(name, std::make_shared<const Image>(std::move(img)));
}

// Direction of an angle measured clockwise from the top, in image space (y down).
Vec2 Dir(float degrees) {
  // Sine goes to x and negated cosine to y because y grows downwards: 0 degrees gives (0, -1),
  // straight up, and 90 gives (1, 0), to the right.
  float a = degrees * kPi / 180;
  return {std::sin(a), -std::cos(a)};
}

// Blends `src`, turned clockwise by `degrees` about its centre, centred at (cx, cy) of `dst`.
// Bilinear on premultiplied values, so the turned edges stay soft.
void CompositeTurned(Image& dst, const Image& src, float cx, float cy, float degrees) {
  const float a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  const float hw = src.width / 2.0f, hh = src.height / 2.0f;
  // Half the diagonal covers the source at whatever angle it is turned, and two more pixels leave
  // room for the soft edge. The box built from it is cut to the destination, so the loops visit
  // only pixels that exist.
  const float reach = std::sqrt(hw * hw + hh * hh) + 2;
  const int x0 = std::max(0, static_cast<int>(cx - reach)), x1 = std::min(dst.width - 1, static_cast<int>(cx + reach));
  const int y0 = std::max(0, static_cast<int>(cy - reach)), y1 = std::min(dst.height - 1, static_cast<int>(cy + reach));
  // Outside the source everything reads as transparent, which is what fades the turned border.
  // Colour is multiplied by alpha here so that a transparent texel adds no colour of its own to
  // the mix.
  auto texel = [&](int x, int y, float out[4]) {
    if (x < 0 || y < 0 || x >= src.width || y >= src.height) {
      out[0] = out[1] = out[2] = out[3] = 0;
      return;
    }
    const uint8_t* p = src.At(x, y);
    float al = p[3] / 255.0f;
    out[0] = p[0] / 255.0f * al;
    out[1] = p[1] / 255.0f * al;
    out[2] = p[2] / 255.0f * al;
    out[3] = al;
  };
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float px = x + 0.5f - cx, py = y + 0.5f - cy;
      // Turned back by the same angle to find where the pixel comes from.
      float sx = px * c + py * s + hw - 0.5f, sy = -px * s + py * c + hh - 0.5f;
      int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
      // Index -1 is kept because its right or lower neighbour is still row or column 0 of the
      // source, and the border pixel blends with transparency there.
      if (ix < -1 || iy < -1 || ix >= src.width || iy >= src.height) continue;
      float fx = sx - ix, fy = sy - iy;
      float t00[4], t10[4], t01[4], t11[4], v[4];
      texel(ix, iy, t00);
      texel(ix + 1, iy, t10);
      texel(ix, iy + 1, t01);
      texel(ix + 1, iy + 1, t11);
      // The fractions weigh the four neighbours: fx = 0.25 and fy = 0 takes three quarters of the
      // left texel and one quarter of the right.
      for (int k = 0; k < 4; ++k)
        v[k] = (t00[k] * (1 - fx) + t10[k] * fx) * (1 - fy) + (t01[k] * (1 - fx) + t11[k] * fx) * fy;
      // Nearly empty samples are dropped, which also keeps the division below away from zero.
      if (v[3] <= 0.002f) continue;
      // The colour is divided by its alpha again, and the alpha goes in separately as the
      // coverage.
      BlendPixel(dst, x, y, Color{v[0] / v[3], v[1] / v[3], v[2] / v[3], 1}, v[3]);
    }
  }
}

// A ring between two radii, coloured by `shader` (given the distance from the centre).
void FillRing(Image& img, float cx, float cy, float inner, float outer,
              const std::function<Color(float x, float y, float dist)>& shader) {
  // The outer edge is left to the circle fill, while the hole is cut through alpha over one pixel:
  // half at the inner radius, none half a pixel inside it, full half a pixel outside. The shader
  // still runs for pixels within the hole, so it must cope with small distances.
  FillCircleShaded(img, cx, cy, outer, [&](float x, float y) {
    float dist = std::hypot(x - cx, y - cy);
    Color col = shader(x, y, dist);
    col.a *= std::clamp(dist - inner + 0.5f, 0.0f, 1.0f);
    return col;
  });
}

void DrawSmallCoin(Image& img, float cx, float cy, float r) {
  FillCircle(img, cx + 1, cy + 2, r, WithAlpha(kInk, 0.45f));
  // The gradient position is 0 at the coin's top edge and 1 at its bottom edge, whatever the
  // radius.
  FillCircleShaded(img, cx, cy, r, [&](float, float y) { return Mix(kGoldLight, kGoldDark, (y - (cy - r)) / (2 * r)); });
  StrokeCircle(img, cx, cy, r, std::max(1.2f, r * 0.12f), kGoldDark);
  StrokeCircle(img, cx, cy, r * 0.66f, std::max(1.0f, r * 0.1f), WithAlpha(kGoldDark, 0.8f));
}

// One segment's label drawn upright: the amount, "CHIPS" and a coin beneath.
Image DrawLabel(int32_t chips, float maxWidth) {
  const int w = static_cast<int>(maxWidth) + 16, h = 150;
  Image label(w, h);
  const std::string text = WheelPrizeLabel(chips);
  const float size = 50;
  float measured = MeasureText(text, size, true);
  float squeeze = measured > maxWidth ? maxWidth / measured : 1.0f;
  const float mid = w / 2.0f;
  const Color shadow = WithAlpha(kInk, 0.55f);
  DrawText(label, text, mid + 2, 10 + 3, size, shadow, true, Align::Center, squeeze);
  DrawText(label, text, mid, 10, size, Color::White(), true, Align::Center, squeeze);
  const std::string word = engine::language::Shown("CHIPS");
  DrawText(label, word, mid + 1, 66 + 2, 22, shadow, true, Align::Center);
  DrawText(label, word, mid, 66, 22, Color::Rgba8(255, 244, 214), true, Align::Center);
  DrawSmallCoin(label, mid, 118, 14);
  return label;
}

}  // namespace

std::string WheelPrizeLabel(int32_t chips) { return engine::language::Grouped(chips); }

engine::SpritePtr DrawWheelDisc(const std::vector<int32_t>& prizes) {
  // A radius of 200 units at 1.6 pixels each makes a 640 pixel square. The circle is drawn one
  // pixel smaller than half of that, so its soft edge is not cut off.
  const int size = static_cast<int>(2 * kWheelDiscRadius * kScale);
  Image img(size, size);
  const float c = size / 2.0f, r = c - 1;
  // An empty list still draws a disc of one segment, which keeps the share from dividing by zero.
  // The label loop further down uses the real size, so that disc carries no label.
  const int n = std::max<int>(1, static_cast<int>(prizes.size()));
  const float share = 360.0f / n;
  FillCircleShaded(img, c, c, r, [&](float x, float y) {
    float dx = x - c, dy = y - c;
    float dist = std::hypot(dx, dy);
    // With x first and y negated the angle runs clockwise from the top. Half a share is added so
    // that segment 0 is centred on the top instead of starting there: with eight prizes, a point
    // to the right is 90 + 22.5 = 112.5, which divided by 45 falls in segment 2.
    float deg = std::atan2(dx, -dy) * 180 / kPi + share / 2;
    // The left half comes out of the arctangent negative; adding two full turns makes it positive
    // before the remainder is taken.
    deg = std::fmod(deg + 720, 360.0f);
    // Rounding just below a full turn could yield index n, so the last segment takes that case.
    int seg = std::min(n - 1, static_cast<int>(deg / share));
    float fromMiddle = std::fabs(deg - (seg + 0.5f) * share) / (share / 2);  // 0 mid, 1 at the edge
    Color base = kSegmentColors[seg % 8];
    // With 9 prizes the last segment would be colour 0 again, right beside segment 0 where the
    // circle closes. Teal differs from both its neighbours there, colours 7 and 0.
    if (n % 8 == 1 && seg == n - 1 && n > 1) base = kSegmentColors[3];  // never two alike side by side
    Color inner = Shade(base, 0.62f), outer = Mix(base, Color::White(), 0.18f);
    Color col = Mix(inner, outer, std::pow(dist / r, 0.9f));
    // Squaring keeps the middle of a segment flat and gathers the darkening near its sides, down
    // to 0.84 at the boundary.
    return Shade(col, 1.0f - 0.16f * fromMiddle * fromMiddle);
  });
  // Gold spokes between the segments, with a stud where each meets the rim.
  for (int i = 0; i < n; ++i) {
    // The half step puts a spoke on each boundary: 22.5, 67.5 and so on for eight prizes.
    Vec2 d = Dir((i + 0.5f) * share);
    Contour spoke{{c + d.x * 40, c + d.y * 40}, {c + d.x * (r - 6), c + d.y * (r - 6)}};
    // The wide dark line goes first and the narrow light one over it, which leaves a dark outline
    // on both sides.
    StrokePolyline(img, spoke, 7, kGoldDark);
    StrokePolyline(img, spoke, 3.5f, kGoldLight);
    FillCircle(img, c + d.x * (r - 14), c + d.y * (r - 14), 7, kGoldDark);
    FillCircle(img, c + d.x * (r - 14) - 1, c + d.y * (r - 14) - 1, 4.5f, kGoldLight);
  }
  // The rings come after the spokes, so the inner one at about a third of the radius passes over
  // them.
  StrokeCircle(img, c, c, r, 6, kGoldDark);
  StrokeCircle(img, c, c, r - 5, 2.5f, WithAlpha(kGoldLight, 0.9f));
  StrokeCircle(img, c, c, r * 0.34f, 3, WithAlpha(kGoldLight, 0.7f));
  // Labels upright when their segment is under the pointer: turned with the segment.
  const float labelRadius = r * 0.63f;
  // The straight distance across a segment at the label's radius. For eight prizes that is about
  // 154 pixels, and 82 percent of it allows a label 126 wide. The clamp matters at the extremes: a
  // single prize has a chord of nearly zero and gets 60, two prizes have about 402 and get 220.
  const float chord = 2 * labelRadius * std::sin(share / 2 * kPi / 180);
  const float maxWidth = std::clamp(chord * 0.82f, 60.0f, 220.0f);
  for (int i = 0; i < static_cast<int>(prizes.size()); ++i) {
    Image label = DrawLabel(prizes[i], maxWidth);
    Vec2 d = Dir(i * share);
    // Position and turn use the same angle, so the label's foot points at the hub and it stands
    // upright once the disc is turned back by that angle.
    CompositeTurned(img, label, c + d.x * labelRadius, c + d.y * labelRadius, i * share);
  }
  return Sprite("WheelDisc", std::move(img));
}

namespace {

// The sizes the rim, its lights and the pictures over the disc share.
constexpr float kDiscPx = kWheelDiscRadius * kScale;
const int kRimSize = static_cast<int>(2 * kWheelRimRadius * kScale) + 4;
const float kRimCentre = kRimSize / 2.0f, kRimOuter = kWheelRimRadius * kScale, kRimInner = kDiscPx - 8;
const float kBulbRadius = (kRimInner + kRimOuter) / 2 + 2;
const int kDiscSize = static_cast<int>(2 * kDiscPx);
const float kDiscCentre = kDiscSize / 2.0f;
// The other pictures' sizes in pixels.
constexpr int kPointerWidth = 112, kPointerHeight = 150;
constexpr int kHubSize = 190;
constexpr int kButtonSize = 168;
constexpr int kRibbonWidth = 580, kRibbonHeight = 120;
constexpr int kPanelWidth = 620, kPanelHeight = 540;
constexpr int kRaysSize = 560;
constexpr int kHaloSize = 256;

// The rim: a lacquered red band between gold beads, with sockets for the bulbs.
engine::SpritePtr DrawRim() {
  const int rimSize = kRimSize;
  const float rc = kRimCentre, outer = kRimOuter, inner = kRimInner, bulbRadius = kBulbRadius;
  Image rim(rimSize, rimSize);
  FillCircle(rim, rc + 3, rc + 7, outer, WithAlpha(kInk, 0.4f));
  const Color red = Color::Rgba8(168, 22, 36), redDark = Color::Rgba8(84, 8, 20);
  FillRing(rim, rc, rc, inner, outer, [&](float, float y, float dist) {
    float light = 1.12f - 0.3f * (y / rimSize);
    Color col;
    if (dist < inner + 6 || dist > outer - 6)
      col = kGoldDark;
    else if (dist < inner + 10 || dist > outer - 11)
      col = Mix(kGold, kGoldLight, 0.5f);
    else
      col = Mix(redDark, red, 1 - std::fabs((dist - bulbRadius) / (outer - inner)) * 1.6f);
    return Shade(col, light);
  });
  for (int k = 0; k < kWheelBulbs; ++k) {
    Vec2 d = Dir(k * 360.0f / kWheelBulbs);
    float x = rc + d.x * bulbRadius, y = rc + d.y * bulbRadius;
    FillCircle(rim, x, y, 11, kGoldDark);
    FillCircle(rim, x, y, 8.5f, Color::Rgba8(128, 96, 52));
    FillCircle(rim, x - 2.5f, y - 2.5f, 3, Color::Rgba8(220, 200, 150, 160));
  }
  return Sprite("WheelRim", std::move(rim));
}

// Every other bulb lit: set 0 starts with the one at the top, set 1 with the next.
engine::SpritePtr DrawLights(int set) {
  const float rc = kRimCentre, bulbRadius = kBulbRadius;
  Image lights(kRimSize, kRimSize);
  for (int k = set; k < kWheelBulbs; k += 2) {
    Vec2 d = Dir(k * 360.0f / kWheelBulbs);
    float x = rc + d.x * bulbRadius, y = rc + d.y * bulbRadius;
    FillCircleShaded(lights, x, y, 26, [&](float px, float py) {
      float t = std::hypot(px - x, py - y) / 26;
      return WithAlpha(Color::Rgba8(255, 236, 150), 0.55f * (1 - t) * (1 - t));
    });
    FillCircleShaded(lights, x, y, 9, [&](float px, float py) {
      float t = std::hypot(px - x + 2, py - y + 2) / 11;
      return Mix(Color::White(), Color::Rgba8(255, 214, 90), t);
    });
  }
  return Sprite(set == 0 ? "WheelLightsA" : "WheelLightsB", std::move(lights));
}

// Light from the top left over glass: brighter there, a little shade at the far edge.
engine::SpritePtr DrawGloss() {
  const float dc = kDiscCentre;
  Image gloss(kDiscSize, kDiscSize);
  FillCircleShaded(gloss, dc, dc, dc - 2, [&](float x, float y) {
    float hx = (x - dc * 0.55f) / dc, hy = (y - dc * 0.45f) / dc;
    float highlight = 0.3f * (1 - Smooth(0.0f, 0.85f, std::hypot(hx, hy)));
    float edge = Smooth(0.75f, 1.0f, std::hypot(x - dc, y - dc) / dc);
    float shade = 0.22f * edge * Smooth(-0.2f, 0.8f, ((x - dc) + (y - dc)) / dc);
    if (highlight >= shade) return WithAlpha(Color::White(), highlight);
    return WithAlpha(kInk, shade);
  });
  return Sprite("WheelGloss", std::move(gloss));
}

// A bright streak off the centre: turned about the centre it sweeps across the disc.
engine::SpritePtr DrawShine() {
  const float dc = kDiscCentre;
  Image shine(kDiscSize, kDiscSize);
  FillCircleShaded(shine, dc, dc, dc - 4, [&](float x, float y) {
    float across = ((x - dc) - (y - dc)) / std::sqrt(2.0f);  // distance from the diagonal
    float along = ((x - dc) + (y - dc)) / std::sqrt(2.0f);
    float band = std::exp(-std::pow((across - dc * 0.35f) / (dc * 0.12f), 2.0f));
    float fade = 1 - Smooth(0.4f, 1.0f, std::fabs(along) / dc);
    return WithAlpha(Color::White(), 0.72f * band * fade);
  });
  return Sprite("WheelShine", std::move(shine));
}

// The pointer: a gold drop hanging over the rim, with a red jewel.
engine::SpritePtr DrawPointer() {
  const int w = kPointerWidth, h = kPointerHeight;
  Image ptr(w, h);
  auto drop = [&](float inset, float dx, float dy) {
    Contour c;
    const float cx = w / 2.0f + dx, cy = 48 + dy, rr = 44 - inset;
    const float tipY = h - 6 - inset * 1.6f + dy;
    for (int i = 0; i <= 40; ++i) {
      float a = kPi * (0.82f + 1.36f * i / 40);  // the round top, from lower left to lower right
      c.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    c.push_back({cx, tipY});
    return c;
  };
  FillPolygon(ptr, drop(0, 3, 5), WithAlpha(kInk, 0.45f));
  FillPolygon(ptr, drop(0, 0, 0), kGoldDark);
  FillPolygon(ptr, drop(4, 0, 0), kGold);
  FillPolygon(ptr, drop(10, -2, -4), WithAlpha(kGoldLight, 0.8f));
  FillCircle(ptr, w / 2.0f, 48, 20, kGoldDark);
  FillCircleShaded(ptr, w / 2.0f, 48, 17, [&](float x, float y) {
    float t = std::hypot(x - w / 2.0f + 5, y - 42) / 24;
    return Mix(Color::Rgba8(255, 120, 130), Color::Rgba8(150, 8, 28), t);
  });
  FillCircle(ptr, w / 2.0f - 6, 41, 5, Color::Rgba8(255, 255, 255, 200));
  return Sprite("WheelPointer", std::move(ptr));
}

engine::SpritePtr DrawHub() {
  const int s = kHubSize;
  const float hc = s / 2.0f;
  Image hub(s, s);
  FillCircle(hub, hc + 2, hc + 5, hc - 4, WithAlpha(kInk, 0.45f));
  FillCircleShaded(hub, hc, hc, hc - 4, [&](float, float y) { return Mix(kGoldLight, kGoldDark, y / s); });
  FillCircleShaded(hub, hc, hc, hc - 16, [&](float, float y) { return Mix(kGoldDark, kGold, y / s); });
  for (int k = 0; k < 12; ++k) {
    Vec2 d = Dir(k * 30.0f);
    FillCircle(hub, hc + d.x * (hc - 10), hc + d.y * (hc - 10), 3.2f, kGoldLight);
  }
  return Sprite("WheelHub", std::move(hub));
}

engine::SpritePtr DrawRoundButton(const char* name, Color top, Color bottom, bool play) {
  const int s = kButtonSize;
  const float bc = s / 2.0f;
  Image b(s, s);
  FillCircle(b, bc, bc + 4, bc - 4, WithAlpha(kInk, 0.5f));
  FillCircle(b, bc, bc, bc - 4, kGoldDark);
  FillCircleShaded(b, bc, bc, bc - 10, [&](float, float y) { return Mix(top, bottom, (y - 10) / (s - 20)); });
  FillEllipse(b, bc, bc - 34, bc - 36, 30, WithAlpha(Color::White(), 0.28f));
  if (play) {
    Contour tri{{bc - 11, 26}, {bc + 15, 40}, {bc - 11, 54}};
    FillPolygon(b, tri, Color::White());
  }
  return Sprite(name, std::move(b));
}

// A red banner with gold edges and folded tails.
engine::SpritePtr DrawRibbon() {
  const int w = kRibbonWidth, h = kRibbonHeight;
  Image rib(w, h);
  const Color red = Color::Rgba8(206, 30, 48), redDark = Color::Rgba8(120, 10, 26);
  for (int side = 0; side < 2; ++side) {
    float x0 = side == 0 ? 6.0f : w - 96.0f, x1 = x0 + 90;
    float notch = side == 0 ? x0 + 26 : x1 - 26;
    Contour tail{{x0, 34}, {x1, 34}, {x1, 112}, {x0, 112}, {notch, 73}};
    if (side == 1) tail = {{x0, 34}, {x1, 34}, {notch, 73}, {x1, 112}, {x0, 112}};
    FillPolygon(rib, tail, redDark);
  }
  FillRoundedRect(rib, 58, 10, w - 116.0f, 90, 10, kGoldDark);
  FillRoundedRectShaded(rib, 62, 14, w - 124.0f, 82, 8, [&](float, float y) { return Mix(red, redDark, (y - 14) / 82); });
  FillRect(rib, 66, 20, w - 132.0f, 3, WithAlpha(kGoldLight, 0.7f));
  FillRect(rib, 66, 88, w - 132.0f, 3, WithAlpha(kGoldLight, 0.5f));
  return Sprite("WheelRibbon", std::move(rib));
}

engine::SpritePtr DrawPanel() {
  const int w = kPanelWidth, h = kPanelHeight;
  Image panel(w, h);
  FillRoundedRect(panel, 6, 12, w - 12.0f, h - 14.0f, 36, WithAlpha(kInk, 0.5f));
  FillRoundedRect(panel, 4, 4, w - 8.0f, h - 12.0f, 36, kGoldDark);
  FillRoundedRectShaded(panel, 10, 10, w - 20.0f, h - 24.0f, 30, [&](float, float y) {
    return Mix(Color::Rgba8(74, 34, 120), Color::Rgba8(26, 12, 52), y / h);
  });
  StrokeRoundedRect(panel, 20, 20, w - 40.0f, h - 44.0f, 22, 2.5f, WithAlpha(kGoldLight, 0.55f));
  return Sprite("WheelPanel", std::move(panel));
}

engine::SpritePtr DrawRays() {
  const int s = kRaysSize;
  const float c = s / 2.0f;
  Image rays(s, s);
  FillCircleShaded(rays, c, c, c - 1, [&](float x, float y) {
    float a = std::atan2(y - c, x - c) / (2 * kPi) * 14;
    float f = a - std::floor(a);
    float wedge = Smooth(0.0f, 0.08f, f) * (1 - Smooth(0.42f, 0.5f, f));
    float t = std::hypot(x - c, y - c) / c;
    return WithAlpha(Color::Rgba8(255, 214, 100), 0.55f * wedge * (1 - t) * (1 - t));
  });
  return Sprite("WheelRays", std::move(rays));
}

engine::SpritePtr DrawHalo() {
  const int s = kHaloSize;
  const float c = s / 2.0f;
  Image halo(s, s);
  FillCircleShaded(halo, c, c, c - 1, [&](float x, float y) {
    float t = std::hypot(x - c, y - c) / c;
    return WithAlpha(Color::White(), (1 - t) * (1 - t));
  });
  return Sprite("WheelHalo", std::move(halo));
}

// Each picture, its size in pixels and how it is drawn; only the disc depends on the prizes.
struct Piece {
  PendingSprite WheelArt::*member;
  int width, height;
  engine::SpritePtr (*draw)(const std::vector<int32_t>& prizes);
};
using Prizes = std::vector<int32_t>;
const Piece kPieces[] = {
    {&WheelArt::disc, kDiscSize, kDiscSize, DrawWheelDisc},
    {&WheelArt::rim, kRimSize, kRimSize, [](const Prizes&) { return DrawRim(); }},
    {&WheelArt::lightsA, kRimSize, kRimSize, [](const Prizes&) { return DrawLights(0); }},
    {&WheelArt::lightsB, kRimSize, kRimSize, [](const Prizes&) { return DrawLights(1); }},
    {&WheelArt::gloss, kDiscSize, kDiscSize, [](const Prizes&) { return DrawGloss(); }},
    {&WheelArt::shine, kDiscSize, kDiscSize, [](const Prizes&) { return DrawShine(); }},
    {&WheelArt::pointer, kPointerWidth, kPointerHeight, [](const Prizes&) { return DrawPointer(); }},
    {&WheelArt::hub, kHubSize, kHubSize, [](const Prizes&) { return DrawHub(); }},
    {&WheelArt::freeButton, kButtonSize, kButtonSize,
     [](const Prizes&) {
       return DrawRoundButton("WheelFreeButton", Color::Rgba8(255, 212, 84), Color::Rgba8(222, 96, 16), false);
     }},
    {&WheelArt::videoButton, kButtonSize, kButtonSize,
     [](const Prizes&) {
       return DrawRoundButton("WheelVideoButton", Color::Rgba8(200, 110, 255), Color::Rgba8(96, 24, 170), true);
     }},
    {&WheelArt::ribbon, kRibbonWidth, kRibbonHeight, [](const Prizes&) { return DrawRibbon(); }},
    {&WheelArt::panel, kPanelWidth, kPanelHeight, [](const Prizes&) { return DrawPanel(); }},
    {&WheelArt::rays, kRaysSize, kRaysSize, [](const Prizes&) { return DrawRays(); }},
    {&WheelArt::halo, kHaloSize, kHaloSize, [](const Prizes&) { return DrawHalo(); }},
};
static_assert(sizeof(WheelArt) == std::size(kPieces) * sizeof(PendingSprite), "a picture missing from the list");

// What the lobby shows from the start (its header's small wheel): drawn on the worker while the
// splash shows. Everything else waits until the bonus wheel or an offer first reads it.
bool ShownInTheLobby(PendingSprite WheelArt::*member) {
  return member == &WheelArt::disc || member == &WheelArt::rim;
}

}  // namespace

WheelArt DrawWheelArt(const std::vector<int32_t>& prizes) {
  WheelArt art;
  for (const Piece& piece : kPieces) art.*piece.member = piece.draw(prizes);
  return art;
}

namespace {

// Workers still drawing when the process ends. Their last reader may be any static object,
// destroyed after the fonts the worker reads; so the end of the process waits for them first.
struct Workers {
  // Guards the list below, which is changed at each start and read at exit.
  std::mutex mutex;
  std::vector<std::shared_future<WheelArt>> running;
};
Workers& RunningWorkers() {
  static Workers* workers = new Workers;  // never destroyed: the wait at exit reads it
  return *workers;
}
// The lock is held through the waits; that cannot block a worker, because drawing does not take
// this mutex. It waits without fetching the result, so an exception stored by a worker is not
// thrown during exit.
void WaitForWorkers() {
  Workers& w = RunningWorkers();
  std::lock_guard<std::mutex> lock(w.mutex);
  for (const auto& f : w.running) f.wait();
}

}  // namespace

WheelArt StartWheelArt(const std::vector<int32_t>& prizes) {
  // The fonts are loaded here, so they exist before the wait at exit is registered below and
  // are destroyed only after it has run (exit runs both in the reverse order of their making).
  MeasureText("0", 12, true);
  MeasureText("0", 12, false);
  WheelArt art;
  // Most of the megabytes are pictures only the open wheel shows: its first reader draws each,
  // on the reader's thread, and a run that never opens the wheel never holds them.
  for (const Piece& piece : kPieces) {
    if (ShownInTheLobby(piece.member)) continue;
    art.*piece.member = PendingSprite(
        std::async(std::launch::deferred, [prizes, draw = piece.draw] { return draw(prizes); }).share(),
        piece.width, piece.height);
  }
  auto drawLobby = [prizes] {
    WheelArt lobby;
    for (const Piece& piece : kPieces)
      if (ShownInTheLobby(piece.member)) lobby.*piece.member = piece.draw(prizes);
    return lobby;
  };
  static const bool waitsAtExit = std::atexit(WaitForWorkers) == 0;
  std::shared_future<WheelArt> drawn;
  try {
    if (waitsAtExit) drawn = std::async(std::launch::async, drawLobby).share();
  } catch (const std::system_error&) {
    // No thread to be had: drawn now, below.
  }
  if (!drawn.valid()) {
    WheelArt lobby = drawLobby();
    for (const Piece& piece : kPieces)
      if (ShownInTheLobby(piece.member)) art.*piece.member = lobby.*piece.member;
    return art;
  }
  {
    Workers& w = RunningWorkers();
    std::lock_guard<std::mutex> lock(w.mutex);
    std::erase_if(w.running, [](const std::shared_future<WheelArt>& f) {
      return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    w.running.push_back(drawn);
  }
  for (const Piece& piece : kPieces) {
    if (!ShownInTheLobby(piece.member)) continue;
    // Each waits for the one worker; a deferred read runs on the reader's thread.
    art.*piece.member = PendingSprite(std::async(std::launch::deferred, [drawn, member = piece.member] {
                                        return ((drawn.get()).*member).get();
                                      }).share(),
                                      piece.width, piece.height);
  }
  return art;
}

}  // namespace assets
