/*
 * Draws the game's pictures, text and sound clips, builds the asset library and robot roster, and
 * checks the results by measurement rather than against stored reference files. The helpers at the
 * top reduce an image to a number: covered area, the box round its ink, the count of pixels that
 * differ between two images, or a mean colour. Each test then draws into a fresh image and holds
 * those numbers against geometry or a tolerance. The tests share no fixture, but the engine log
 * and the font directory are global, so the missing-font test clears the one and puts the other
 * back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "assets/card_art.hpp"
#include "assets/library.hpp"
#include "assets/portraits.hpp"
#include "assets/raster.hpp"
#include "assets/roster.hpp"
#include "assets/sounds.hpp"
#include "engine/log.hpp"

namespace {

using engine::Color;
using engine::Image;
using engine::Vec2;

// Adds up alpha as fractions of a pixel, so an edge pixel that is half covered counts 0.5 and the
// sum comes close to the true geometric area. Colour plays no part, and the figure describes one
// shape only if the image was blank before it was drawn.
double AlphaArea(const Image& img) {
  double sum = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) sum += img.At(x, y)[3] / 255.0;
  return sum;
}

// Bounds are inclusive. The starting values lie outside any image, so the first ink pixel sets all
// four; with a count of 0 the box is inside out and its corners mean nothing, so check the count
// first.
struct InkBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
};

// The default threshold takes pixels at least half opaque, which keeps a faint antialiased fringe
// from widening the box. Pass 1 to catch even the slightest trace, as the missing-font test does.
InkBox FindInk(const Image& img, int threshold = 128) {
  InkBox b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y)[3] >= threshold) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
        ++b.count;
      }
  return b;
}

// Pixels of a region whose colour differs clearly between two images.
int DifferingPixels(const Image& a, const Image& b, int x0, int y0, int w, int h) {
  // A pixel counts once however many of its channels differ, and a difference of exactly 64 is not
  // enough. The region must lie inside both images, since nothing here clips it.
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      for (int c = 0; c < 4; ++c)
        if (std::abs(p[c] - q[c]) > 64) {
          ++n;
          break;
        }
    }
  return n;
}

// Mean colour of a patch of an avatar's disc that the figure never covers.
std::array<double, 3> BackdropColour(const Image& img) {
  std::array<double, 3> sum{0, 0, 0};
  int n = 0;
  // The patch is 12 by 12, so n ends at 144; it is counted in the inner loop's header. Alpha is
  // ignored, which suits a patch that is expected to be opaque.
  for (int y = 36; y < 48; ++y)
    for (int x = 18; x < 30; ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += img.At(x, y)[c];
  for (double& v : sum) v /= n;
  return sum;
}

// Half the absolute sum of cross products, with the modulo joining the last point to the first.
// Taking the absolute value makes the winding direction irrelevant. For the triangle in the area
// test the terms are about -392.7, 6863.5 and -270.1, which gives 3100.3.
double ShoelaceArea(const std::vector<Vec2>& pts) {
  double s = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    Vec2 p = pts[i], q = pts[(i + 1) % pts.size()];
    // Each product is widened to double before multiplying, so float rounding does not eat into
    // the area tolerance.
    s += double(p.x) * q.y - double(q.x) * p.y;
  }
  return std::fabs(s) * 0.5;
}

const double kPi = 3.14159265358979323846;

// A game nobody sees gets the shipped library's names, sizes, sounds and robots, and no
// picture a screen alone needs: whatever reads a card or an avatar reads what a window's game
// reads, and nothing was drawn for it.
TEST(Library, TheUnseenOneIsTheShippedOneWithoutPixels) {
  const auto shown = assets::Default();
  const auto unseen = assets::Unseen();
  EXPECT_FALSE(shown->unseen);
  EXPECT_TRUE(unseen->unseen);
  // A failed ASSERT leaves this lambda and not the test, so the remaining pictures are still
  // compared. The unseen sprite must keep a texture object with the right width; it is the pixel
  // buffer inside that has to be empty.
  const auto same = [](const engine::SpritePtr& a, const engine::SpritePtr& b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->rect.w, b->rect.w) << a->name;
    EXPECT_EQ(a->rect.h, b->rect.h) << a->name;
    ASSERT_TRUE(b->texture);
    EXPECT_EQ(a->texture->width, b->texture->width) << a->name;
    EXPECT_TRUE(b->texture->pixels.empty()) << b->name;
  };
  // The size checks are ASSERTs because the loops index both lists by the shown library's length.
  ASSERT_EQ(unseen->cards.size(), shown->cards.size());
  for (size_t i = 0; i < shown->cards.size(); ++i) same(shown->cards[i], unseen->cards[i]);
  same(shown->cardBack, unseen->cardBack);
  ASSERT_EQ(unseen->avatars.size(), shown->avatars.size());
  for (size_t i = 0; i < shown->avatars.size(); ++i) same(shown->avatars[i], unseen->avatars[i]);
  EXPECT_EQ(unseen->roster, shown->roster);
  ASSERT_EQ(unseen->clips.size(), shown->clips.size());
  for (size_t i = 0; i < shown->clips.size(); ++i) EXPECT_EQ(unseen->clips[i]->samples, shown->clips[i]->samples);
  EXPECT_EQ(unseen->coin->name, shown->coin->name);
  // The icon is the exception among the pictures: the unseen library carries it with the same
  // pixels.
  EXPECT_EQ(unseen->gameIcon->pixels, shown->gameIcon->pixels);
  EXPECT_FALSE(unseen->wheel.disc);
}

}  // namespace

TEST(Raster, FilledShapesCoverTheirGeometricArea) {
  const Color white = Color::White();
  const std::vector<Vec2> triangle{{5.3f, 5.1f}, {90.2f, 12.7f}, {30.6f, 80.4f}};
  const std::vector<Vec2> outer{{10, 10}, {90, 10}, {90, 90}, {10, 90}};
  // Both squares run in the same direction, so a point in the inner one has winding number 2:
  // even, hence a hole of 1,600 under EvenOdd (4,800 left), but not zero, hence filled under
  // NonZero (6,400). Reversing the inner square makes the number 1 - 1 = 0, and NonZero leaves the
  // hole too.
  const std::vector<Vec2> innerSameWay{{30, 30}, {70, 30}, {70, 70}, {30, 70}};
  std::vector<Vec2> innerReversed(innerSameWay.rbegin(), innerSameWay.rend());
  struct Case {
    const char* name;
    std::function<void(Image&)> draw;
    double area;
  };
  // Expected areas come from plain geometry. Four rounded corners of radius 8 lose (4 - pi) * 64,
  // about 54.9, from 2,400. Strokes are expected to lie wholly inside the outline: a 2-wide stroke
  // of a 60 by 40 rectangle leaves 56 by 36 open, and a 4-wide ring of radius 30 has an inner
  // radius of 26. The clipped rectangle ends at (30, 10), so 30 by 10 of it is on the image.
  const Case cases[] = {
      {"fractional rect", [&](Image& i) { assets::FillRect(i, 10.25f, 20.5f, 30.5f, 12.25f, white); },
       30.5 * 12.25},
      {"rounded rect", [&](Image& i) { assets::FillRoundedRect(i, 10, 10, 60, 40, 8, white); },
       60 * 40 - (4 - kPi) * 64},
      {"circle", [&](Image& i) { assets::FillCircle(i, 50, 50, 20.3f, white); }, kPi * 20.3 * 20.3},
      {"ellipse", [&](Image& i) { assets::FillEllipse(i, 50, 50, 30, 12, white); }, kPi * 30 * 12},
      {"triangle", [&](Image& i) { assets::FillPolygon(i, triangle, white); }, ShoelaceArea(triangle)},
      {"even-odd hole", [&](Image& i) { assets::FillPolygons(i, {outer, innerSameWay}, white, assets::FillRule::EvenOdd); },
       80 * 80 - 40 * 40},
      {"non-zero merges same winding",
       [&](Image& i) { assets::FillPolygons(i, {outer, innerSameWay}, white, assets::FillRule::NonZero); }, 80 * 80},
      {"non-zero hole from opposite winding",
       [&](Image& i) { assets::FillPolygons(i, {outer, innerReversed}, white, assets::FillRule::NonZero); },
       80 * 80 - 40 * 40},
      {"rect stroke", [&](Image& i) { assets::StrokeRoundedRect(i, 10, 10, 60, 40, 0, 2, white); },
       60 * 40 - 56 * 36},
      {"ring", [&](Image& i) { assets::StrokeCircle(i, 50, 50, 30, 4, white); }, kPi * (30 * 30 - 26 * 26)},
      {"clipped at the image edge", [&](Image& i) { assets::FillRect(i, -20, -20, 50, 30, white); }, 30 * 10},
  };
  for (const Case& c : cases) {
    Image img(100, 100);
    c.draw(img);
    // The tolerance is one pixel plus half a percent: about 16.5 for the triangle, under 3 for the
    // fractional rectangle.
    EXPECT_NEAR(AlphaArea(img), c.area, 1.0 + c.area * 0.005) << c.name;
  }
}

TEST(Raster, EdgesAreAntiAliased) {
  Image img(40, 20);
  // The left edge at x = 10.5 cuts column 10 in half, so its alpha should be near 127.5 while
  // columns 9 and 11 are fully out and fully in.
  assets::FillPolygon(img, {{10.5f, 0}, {30, 0}, {30, 20}, {10.5f, 20}}, Color::White());
  EXPECT_EQ(img.At(9, 10)[3], 0);
  EXPECT_NEAR(img.At(10, 10)[3], 128, 2);
  EXPECT_EQ(img.At(11, 10)[3], 255);
  Image circle(40, 40);
  assets::FillCircle(circle, 20, 20, 15, Color::White());
  // A hard-edged circle would score 0 here. The rim of a circle of radius 15 is about 94 pixels
  // long, so more than 40 partial pixels is a modest demand.
  int partial = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (circle.At(x, y)[3] > 0 && circle.At(x, y)[3] < 255) ++partial;
  EXPECT_GT(partial, 40);  // a soft rim all the way round, not a jagged one
}

TEST(Raster, BlendsSourceOverWithStraightAlpha) {
  struct Case {
    const char* name;
    uint8_t dst[4];
    Color src;
    uint8_t expected[4];
  };
  // Colours are stored unmultiplied: half-transparent red over nothing stays 255 red with alpha
  // 128. For the translucent case the result's alpha is 0.5 + 0.502 * 0.5 = 0.751, or 191; red is
  // 0.251 / 0.751 of 255, about 85, and blue 0.5 / 0.751, about 170.
  const Case cases[] = {
      {"over opaque", {0, 0, 255, 255}, {1, 0, 0, 0.5f}, {128, 0, 127, 255}},
      {"over transparent", {0, 0, 0, 0}, {1, 0, 0, 0.5f}, {255, 0, 0, 128}},
      {"over translucent", {255, 0, 0, 128}, {0, 0, 1, 0.5f}, {85, 0, 170, 191}},
      {"opaque replaces", {10, 200, 30, 90}, {0.2f, 0.4f, 0.6f, 1}, {51, 102, 153, 255}},
      {"invisible leaves alone", {10, 200, 30, 90}, {1, 1, 1, 0}, {10, 200, 30, 90}},
  };
  for (const Case& c : cases) {
    Image img(1, 1);
    std::copy_n(c.dst, 4, img.At(0, 0));
    assets::BlendPixel(img, 0, 0, c.src, 1.0f);
    // One level of slack, because halves such as 127.5 may round either way.
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(img.At(0, 0)[ch], c.expected[ch], 1) << c.name << " channel " << ch;
  }
}

TEST(Raster, TextIsPlacedByAlignment) {
  const float height = 30;
  float width = assets::MeasureText("Hello", height);
  ASSERT_GT(width, 40);
  EXPECT_GT(assets::MeasureText("Hello, world", height), width);
  EXPECT_EQ(assets::MeasureText("", height), 0);
  EXPECT_NEAR(assets::MeasureText("line\nHello", height), width, 0.01);  // the widest line
  // The last argument squeezes the width alone: at 0.5 the same text height gives half the
  // advance.
  EXPECT_NEAR(assets::MeasureText("Hello", height, false, 0.5f), width * 0.5f, 1.0);
  // A two-byte character is one glyph, as wide as its unaccented letter.
  EXPECT_NEAR(assets::MeasureText("\xC3\xA9", height), assets::MeasureText("e", height), 0.5);

  struct Case {
    assets::Align align;
    float x;
  };
  for (Case c : {Case{assets::Align::Left, 60}, Case{assets::Align::Center, 150}, Case{assets::Align::Right, 240}}) {
    Image img(300, 60);
    assets::DrawText(img, "Hello", c.x, 10, height, Color::Black(), false, c.align);
    InkBox ink = FindInk(img);
    ASSERT_GT(ink.count, 50);
    // The x passed in is the left edge, the middle or the right edge of the advance box, so the
    // box's left side is x, x - width / 2 or x - width.
    float left = c.align == assets::Align::Left ? c.x : c.align == assets::Align::Center ? c.x - width / 2 : c.x - width;
    // Side bearings keep the ink a few pixels inside the advance box.
    EXPECT_NEAR(ink.x0, left, 4);
    EXPECT_NEAR(ink.x1, left + width, 4);
    // The y passed to DrawText is the top of the line, not the baseline, which lies one ascent
    // lower. "Hello" has no letter that hangs below the line, so its lowest ink should sit on the
    // baseline.
    assets::TextMetrics m = assets::FontMetrics(height);
    EXPECT_NEAR(ink.y0, 10 + m.ascent - m.capHeight, 1.5);  // top of the capital H
    EXPECT_NEAR(ink.y1, 10 + m.ascent, 1.5);                  // on the baseline
  }
}

TEST(Raster, MissingFontDrawsNothingAndSaysSoOnce) {
  engine::Log::Clear();
  // This setting outlives the test. The checks before it is restored are EXPECTs, so a failure
  // among them still reaches the restoring call instead of leaving later tests without a font.
  assets::SetFontDirectory("/nonexistent/fonts");
  Image img(100, 40);
  EXPECT_EQ(assets::DrawText(img, "Hi", 5, 5, 20, Color::Black()), 0);
  EXPECT_EQ(assets::DrawText(img, "Again", 5, 5, 20, Color::Black()), 0);
  EXPECT_EQ(assets::MeasureText("Hi", 20), 0);
  EXPECT_EQ(FindInk(img, 1).count, 0);
  int reports = 0;
  for (const std::string& line : engine::Log::Lines())
    if (line.find("DejaVuSans.ttf") != std::string::npos) ++reports;
  // Three calls needed the font, two to draw and one to measure, yet one log line is allowed.
  EXPECT_EQ(reports, 1);
  assets::SetFontDirectory(TARNWICK_FONT_DIR);
  // Drawing must work again once the directory is right, so an earlier failure to load must not be
  // remembered for good.
  EXPECT_GT(assets::DrawText(img, "Hi", 5, 5, 20, Color::Black()), 0);
  EXPECT_GT(FindInk(img).count, 0);
}

TEST(CardArt, FacesAreTheThirtyTwoNamedCards) {
  auto faces = assets::DrawCardFaces();
  ASSERT_EQ(faces.size(), 32u);
  // Four letters times eight digits allow exactly 32 names, so 32 distinct well-formed names prove
  // that the whole set is there with no gaps.
  auto wellFormed = [](const std::string& n) {
    return n.size() == 3 && std::string("SFLK").find(n[0]) != std::string::npos && n[1] == '_' && n[2] >= '1' &&
           n[2] <= '8';
  };
  std::set<std::string> names;
  for (const auto& face : faces) {
    ASSERT_TRUE(face && face->texture);
    EXPECT_TRUE(wellFormed(face->name)) << face->name;
    names.insert(face->name);
    const Image& img = *face->texture;
    EXPECT_EQ(img.width, assets::kCardWidth);
    EXPECT_EQ(img.height, assets::kCardHeight);
    EXPECT_EQ(face->rect, (engine::RectI{0, 0, img.width, img.height}));
    int opaque = 0, ink = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const uint8_t* p = img.At(x, y);
        if (p[3] == 255) ++opaque;
        // Testing the darkest channel finds red ink as well as black, since red has low green and
        // blue. The alpha check keeps the empty corners from passing as black.
        if (p[3] > 0 && std::min({p[0], p[1], p[2]}) < 128) ++ink;
      }
    // The missing 5 percent leaves room for the rounded corners and their soft edges.
    EXPECT_GT(opaque, img.width * img.height * 95 / 100) << face->name;
    EXPECT_GT(ink, 1500) << face->name << " has too little drawn on it";
    EXPECT_EQ(img.At(0, 0)[3], 0) << face->name << " corners should be rounded off";
  }
  EXPECT_EQ(names.size(), 32u);
}

TEST(CardArt, CornerIndexHasTheSuitColourAndDiffersByValue) {
  const int x0 = 3, y0 = 6, w = 36, h = 40;  // the top-left index glyph
  for (char suit : assets::kSuits) {
    bool red = suit == 'L' || suit == 'K';
    std::vector<Image> faces;
    for (int value = 1; value <= 8; ++value) faces.push_back(assets::DrawCardFace(suit, value));
    for (int value = 1; value <= 8; ++value) {
      const Image& img = faces[value - 1];
      double r = 0, g = 0, b = 0;
      int n = 0;
      for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
          const uint8_t* p = img.At(x, y);
          // Light paper has all three channels high, so it drops out, and the averages below
          // describe the glyph alone.
          if (std::min({p[0], p[1], p[2]}) < 150) {
            r += p[0], g += p[1], b += p[2];
            ++n;
          }
        }
      // Must stop the test here, since n divides the sums next.
      ASSERT_GT(n, 60) << suit << value << " has no index";
      r /= n, g /= n, b /= n;
      if (red) {
        EXPECT_GT(r, 150) << suit << value;
        EXPECT_LT(std::max(g, b), 90) << suit << value;
      } else {
        EXPECT_LT(std::max({r, g, b}), 80) << suit << value;
      }
      // Compares with the lower values only, so each pair of a suit is checked once.
      for (int other = 1; other < value; ++other)
        EXPECT_GT(DifferingPixels(img, faces[other - 1], x0, y0, w, h), 30)
            << suit << ": index of " << value << " looks like that of " << other;
    }
  }
}

TEST(CardArt, BottomRightCornerIsTheTopLeftTurnedRound) {
  const int w = 40, h = 72;
  for (char suit : assets::kSuits)
    for (int value = 1; value <= 8; ++value) {
      Image img = assets::DrawCardFace(suit, value);
      double diff = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = img.At(x, y);
          // Both coordinates are flipped, which is a half turn and not a mirror image.
          const uint8_t* q = img.At(img.width - 1 - x, img.height - 1 - y);
          for (int c = 0; c < 4; ++c) diff += std::abs(p[c] - q[c]);
        }
      // The mean over 11,520 channel values must stay below one level in 255, which allows
      // rounding noise but not a shifted or unturned glyph.
      EXPECT_LT(diff / (w * h * 4), 1.0) << suit << value;
    }
}

TEST(CardArt, SuitSymbolsAreDistinctSymmetricAndColoured) {
  const int size = 64;
  std::vector<Image> symbols;
  for (char suit : assets::kSuits) {
    Image img = assets::DrawSuitSymbol(suit, size);
    ASSERT_EQ(img.width, size);
    ASSERT_EQ(img.height, size);
    double area = AlphaArea(img);
    EXPECT_GT(area, size * size * 0.3) << suit;
    EXPECT_LT(area, size * size * 0.8) << suit;
    double asym = 0, r = 0, g = 0, weight = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const uint8_t* p = img.At(x, y);
        // Compares alpha with the mirrored column, so each uneven pair is counted from both sides.
        // The total is in pixels, like the area it is held against.
        asym += std::abs(p[3] - img.At(size - 1 - x, y)[3]) / 255.0;
        // Weighting by alpha keeps the colour stored in transparent or barely covered pixels from
        // skewing the mean.
        r += p[0] * p[3], g += p[1] * p[3], weight += p[3];
      }
    EXPECT_LT(asym, area * 0.02) << suit << " is lopsided";
    bool red = suit == 'L' || suit == 'K';
    // Comparing two truth values tests both ways: the red suits must exceed 150 and the others
    // must not.
    EXPECT_EQ(r / weight > 150, red) << suit;
    EXPECT_LT(g / weight, 60) << suit;
    symbols.push_back(img);
  }
  for (size_t i = 0; i < symbols.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_GT(DifferingPixels(symbols[i], symbols[j], 0, 0, size, size), 200)
          << assets::kSuits[i] << " vs " << assets::kSuits[j];
  // An unknown suit letter yields a blank image.
  EXPECT_EQ(AlphaArea(assets::DrawSuitSymbol('X', size)), 0);
}

TEST(CardArt, BackIsAPatternedCardOfTheSameSize) {
  auto back = assets::DrawCardBack();
  ASSERT_TRUE(back && back->texture);
  EXPECT_EQ(back->name, "CardBack");
  const Image& img = *back->texture;
  EXPECT_EQ(img.width, assets::kCardWidth);
  EXPECT_EQ(img.height, assets::kCardHeight);
  // Sample a strip across the lattice: it should alternate between field and lines.
  std::set<int> tones;
  // Dividing by 16 sorts the red channel into 16 bands, so small shading differences mostly merge;
  // a flat fill would give a single band.
  for (int x = 20; x < 70; ++x) tones.insert(img.At(x, 40)[0] / 16);
  EXPECT_GE(tones.size(), 3u);
  const uint8_t* field = img.At(30, 200);
  EXPECT_EQ(field[3], 255);
  EXPECT_GT(field[0], field[2] + 40);  // deep red, not paper
}

TEST(Portraits, AvatarsAreNamedRoundAndDistinctPerId) {
  std::vector<engine::SpritePtr> avatars;
  // Index i holds id 101 + i, which the name check and the later use of avatars[4] for id 105 rely
  // on.
  for (int id = 101; id <= 112; ++id) avatars.push_back(assets::DrawAvatar(id, "Robin"));
  for (size_t i = 0; i < avatars.size(); ++i) {
    const auto& a = avatars[i];
    ASSERT_TRUE(a && a->texture);
    EXPECT_EQ(a->name, "U_" + std::to_string(101 + i));
    const Image& img = *a->texture;
    ASSERT_EQ(img.width, assets::kAvatarSize);
    ASSERT_EQ(img.height, assets::kAvatarSize);
    EXPECT_EQ(img.At(0, 0)[3], 0);
    EXPECT_EQ(img.At(img.width / 2, img.height / 2)[3], 255);
    for (size_t j = 0; j < i; ++j) {
      const Image& other = *avatars[j]->texture;
      std::array<double, 3> mine = BackdropColour(img), theirs = BackdropColour(other);
      // Straight-line distance in RGB, taken between each avatar and those before it, so all 66
      // pairs are covered.
      double distance = std::sqrt(std::pow(mine[0] - theirs[0], 2) + std::pow(mine[1] - theirs[1], 2) +
                                  std::pow(mine[2] - theirs[2], 2));
      EXPECT_GT(distance, 40) << a->name << " and " << avatars[j]->name << " have look-alike backdrops";
    }
  }
  // The same id and name must give identical pixels, so drawing may not depend on random state or
  // on what was drawn before.
  auto again = assets::DrawAvatar(105, "Robin");
  EXPECT_EQ(again->texture->pixels, avatars[4]->texture->pixels);
  auto otherName = assets::DrawAvatar(105, "Kim");
  EXPECT_NE(otherName->texture->pixels, avatars[4]->texture->pixels);  // the initial shows
}

TEST(Portraits, IconPictureAndCoin) {
  Image icon = assets::DrawGameIcon();
  EXPECT_EQ(icon.width, 256);
  EXPECT_EQ(icon.height, 256);
  // A disc filling the square would cover about 79 percent and fail; the icon has to reach further
  // into the corners.
  EXPECT_GT(AlphaArea(icon), 256 * 256 * 0.8);

  Image picture = assets::DrawDefaultProfilePicture();
  ASSERT_EQ(picture.width, 128);
  ASSERT_EQ(picture.height, 128);
  EXPECT_EQ(picture.At(0, 0)[3], 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      if (p[3] > 0) {
        // The gap between the strongest and weakest channel measures how coloured a pixel is.
        // Being an ASSERT, it stops at the first bad pixel instead of reporting thousands.
        ASSERT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 24) << "not neutral";
      }
    }

  auto coin = assets::DrawCoin();
  ASSERT_TRUE(coin && coin->texture);
  EXPECT_EQ(coin->name, "Coin");
  const Image& c = *coin->texture;
  ASSERT_EQ(c.width, 64);
  ASSERT_EQ(c.height, 64);
  double r = 0, g = 0, b = 0, weight = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const uint8_t* p = c.At(x, y);
      r += p[0] * p[3], g += p[1] * p[3], b += p[2] * p[3], weight += p[3];
    }
  // Dividing the summed alpha by 255 gives the area in pixels. A disc touching all four sides
  // covers about 79 percent, so 70 leaves a small margin.
  EXPECT_GT(weight / 255, 64 * 64 * 0.7);
  EXPECT_GT(r / weight, g / weight);
  EXPECT_GT(g / weight, b / weight + 40);  // gold, not grey
}

TEST(Roster, RobotsHaveDistinctIdsAndEnoughChips) {
  nlohmann::json roster = nlohmann::json::parse(assets::RobotRosterJson());
  ASSERT_TRUE(roster.is_array());
  ASSERT_GE(roster.size(), 10u);
  std::set<long long> ids;
  std::set<std::string> names;
  // The roster holds chip counts both as numbers and as strings of digits; this counts the
  // strings, and the last check demands at least one so that the mixed form stays in the data.
  int stringChips = 0;
  for (const auto& robot : roster) {
    ASSERT_TRUE(robot.at("id").is_number_integer());
    long long id = robot.at("id").get<long long>();
    EXPECT_NE(id, 0);
    ids.insert(id);
    std::string name = robot.at("un").get<std::string>();
    EXPECT_FALSE(name.empty());
    names.insert(name);
    const auto& chip = robot.at("chip");
    long long chips = 0;
    if (chip.is_string()) {
      std::string digits = chip.get<std::string>();
      // Needed before the digit check, which an empty string would pass, and before stoll, which
      // throws on text without a number.
      ASSERT_FALSE(digits.empty());
      ASSERT_TRUE(std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
          << digits;
      chips = std::stoll(digits);
      ++stringChips;
    } else {
      ASSERT_TRUE(chip.is_number_integer());
      chips = chip.get<long long>();
    }
    // Every robot must hold strictly more than 2,500,000 chips, whichever form the figure came in.
    EXPECT_GT(chips, 2500000) << name;
  }
  // Sets drop duplicates, so equal sizes mean that no id or name occurs twice.
  EXPECT_EQ(ids.size(), roster.size());
  EXPECT_EQ(names.size(), roster.size());
  EXPECT_GE(stringChips, 1);
}

TEST(Sounds, ClipsAreShortQuietAtTheEndsAndRepeatable) {
  auto effects = assets::EffectClips();
  ASSERT_EQ(effects.size(), 3u);
  struct Case {
    engine::AudioClipPtr clip, again;
    const char* name;
  };
  // A second, separate call for the same clips; comparing samples at the end shows that making
  // them gives the same result each time.
  auto effectsAgain = assets::EffectClips();
  const Case cases[] = {
      {effects[assets::kTapEffect], effectsAgain[assets::kTapEffect], "tap"},
      {effects[assets::kTurnEffect], effectsAgain[assets::kTurnEffect], "turn"},
      {effects[assets::kChipsEffect], effectsAgain[assets::kChipsEffect], "chips"},
      {assets::CardDealClip(), assets::CardDealClip(), "deal"},
      {assets::CardPlayClip(), assets::CardPlayClip(), "play"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.clip) << c.name;
    EXPECT_EQ(c.clip->name, c.name);
    EXPECT_EQ(c.clip->sampleRate, 44100) << c.name;
    const auto& s = c.clip->samples;
    // More than 10 ms at 44,100 samples a second, which also makes the indexing from both ends
    // below valid.
    ASSERT_GT(s.size(), 441u) << c.name;
    EXPECT_LT(c.clip->Duration(), 0.6) << c.name;
    int peak = 0;
    double energy = 0;
    for (int16_t v : s) {
      // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
      peak = std::max(peak, std::abs(int(v)));
      energy += double(v) * v;
    }
    EXPECT_LT(peak, 0.8 * 32768) << c.name;
    // Root mean square, the average loudness, must exceed 1 percent of full scale, about 328. The
    // peak alone would let a single spike in silence pass.
    EXPECT_GT(std::sqrt(energy / s.size()), 0.01 * 32768) << c.name << " is nearly silent";
    // The first and last four samples must stay within 2 percent of full scale, about 655, since a
    // sudden jump from or to silence is heard as a click.
    const size_t edge = 4;
    for (size_t i = 0; i < edge; ++i) {
      EXPECT_LT(std::abs(int(s[i])), 0.02 * 32768) << c.name << " starts with a click";
      EXPECT_LT(std::abs(int(s[s.size() - 1 - i])), 0.02 * 32768) << c.name << " ends with a click";
    }
    EXPECT_EQ(s, c.again->samples) << c.name << " differs between runs";
  }
}
