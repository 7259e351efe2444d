#include "frontend/sdl/raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using engine::Affine;
using engine::Color;
using frontend::raster::Argb;
using frontend::raster::Pixel;
using frontend::raster::Target;
using frontend::raster::Texture;

struct Rgba {
  int r, g, b, a;
};

// Unpacks alpha from the top byte, then red, green and blue downwards: 0xFF010203 gives r 1, g 2,
// b 3, a 255. The fields are ints so that tests can subtract and scale them without wrapping.
Rgba Channels(Pixel p) {
  return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255),
          static_cast<int>(p >> 24)};
}

// A plain buffer with a spare column, so a stride wider than the picture is exercised too.
struct Buffer {
  int width, height;
  std::vector<Pixel> pixels;
  // Holds a raw pointer into pixels, so pixels must not be resized after construction, and a
  // copied Buffer would still draw into the original one.
  Target target;
  Buffer(int w, int h, Pixel fill = Argb(255, 0, 0, 0))
      : width(w), height(h), pixels(static_cast<size_t>(w + 1) * h, fill) {
    // The stride is w + 1 while the clip covers only w columns. Code that steps rows by the width
    // instead of the stride would slant the picture and fail the probes.
    target = Target{pixels.data(), w, h, w + 1, {0, 0, w, h}};
  }
  // Uses the same w + 1 stride as the target and checks no bounds, so x and y must lie inside the
  // picture.
  Rgba At(int x, int y) const { return Channels(pixels[static_cast<size_t>(y) * (width + 1) + x]); }
  // The red channel summed over the picture, in pixels' worth: the ink a white shape laid on black.
  double Ink() const {
    // Meaningful only for white on black, where red equals coverage: a half covered pixel holds
    // about 128 and adds 128 / 255, roughly 0.5, so the sum approximates the shape's area.
    double sum = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) sum += At(x, y).r / 255.0;
    return sum;
  }
  // Counts pixels whose red is strictly between 0 and 255. On black with a white shape these are
  // the antialiased ones, since full and empty pixels both fail the test.
  int Partial() const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += At(x, y).r > 0 && At(x, y).r < 255;
    return n;
  }
};

// Straight-alpha RGBA texels, rows top to bottom.
Texture TextureOf(int w, int h, const std::vector<Rgba>& texels) {
  // Rows are packed without padding, hence the pitch of w * 4. Each channel is cut to a byte, so
  // texel values must be 0 to 255. This vector is gone once the function returns, so the Texture
  // has to hold its own texels.
  std::vector<uint8_t> bytes;
  for (const Rgba& t : texels)
    bytes.insert(bytes.end(), {static_cast<uint8_t>(t.r), static_cast<uint8_t>(t.g), static_cast<uint8_t>(t.b),
                               static_cast<uint8_t>(t.a)});
  return frontend::raster::FromRgba(bytes.data(), w, h, w * 4);
}

// Turns about the local origin and then moves that origin to (tx, ty). A quad whose local
// rectangle is centred on 0 therefore spins about its own middle.
Affine Turned(float degrees, float tx, float ty) {
  float r = degrees * std::numbers::pi_v<float> / 180;
  return Affine{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), tx, ty};
}

constexpr Color kWhite{1, 1, 1, 1};

TEST(Raster, RoundedRectCoversCornersByTheirArea) {
  // Pixel space directly: the rect spans x 10..90, y 10..50, corners of radius 12.
  Buffer b(100, 60);
  frontend::raster::FillRect(b.target, Affine{}, 10, 10, 80, 40, 12, kWhite);
  // The top left arc has its centre at (22, 22). Pixel (13, 13) has its centre 8.5 away on both
  // axes, a distance of 12.02, so the radius of 12 cuts it nearly in half; pixel (10, 10) is 16.3
  // away and stays empty.
  struct Probe {
    const char* what;
    int x, y;
    int lo, hi;  // red channel range
  } probes[] = {
      {"outside the corner arc", 10, 10, 0, 0},
      {"just past the straight edge", 9, 30, 0, 0},
      {"inside", 50, 30, 255, 255},
      {"inside along the edge", 10, 30, 255, 255},
      {"on the arc, partly covered", 13, 13, 90, 160},
      {"where the arc meets the straight side", 10, 22, 200, 255},
  };
  for (const auto& p : probes) {
    int r = b.At(p.x, p.y).r;
    EXPECT_GE(r, p.lo) << p.what;
    EXPECT_LE(r, p.hi) << p.what;
  }
  // Rounding a corner removes a square of side 12 less a quarter disc, and four of them remove (4
  // - pi) * 144 = 123.6. That leaves about 3076 of the 3200 pixels, with 6 allowed for rounding.
  double area = 80.0 * 40 - (4 - std::numbers::pi) * 12 * 12;
  EXPECT_NEAR(b.Ink(), area, area * 0.002) << "each edge pixel holds its share";
  // The straight sides lie on pixel boundaries and leave no partial pixels, so more than 48 of
  // them must come from the four arcs.
  EXPECT_GT(b.Partial(), 4 * 12) << "the arcs are antialiased";
}

TEST(Raster, FractionalEdgesCoverTheirShare) {
  struct Case {
    const char* name;
    float x0, w;
    int pixel;
    // The part of the pixel's width the rect covers. An edge at 10.25 leaves 0.75 of pixel 10, and
    // a right edge at 10 + 20.25 = 30.25 covers 0.25 of pixel 30, a red of about 64.
    double share;
  } cases[] = {
      {"left edge at a pixel's middle", 10.5f, 20, 10, 0.5},
      {"left edge a quarter in", 10.25f, 20, 10, 0.75},
      {"right edge a quarter in", 10, 20.25f, 30, 0.25},
      {"whole pixels are whole", 10, 20, 10, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(40, 10);
    frontend::raster::FillRect(b.target, Affine{}, c.x0, 2, c.w, 6, 0, kWhite);
    // Row 5 is well inside the rect's y range of 2 to 8, so only the left or right edge affects
    // the value.
    EXPECT_NEAR(b.At(c.pixel, 5).r, 255 * c.share, 4);
    // The sum catches coverage lost or counted twice at the opposite edge, which the single probe
    // cannot see: a width of 20.25 must give 121.5 pixels of ink.
    EXPECT_NEAR(b.Ink(), c.w * 6, 0.2);
  }
}

TEST(Raster, TurnedQuadHasItsAreaAndSoftEdges) {
  Texture white = TextureOf(4, 4, std::vector<Rgba>(16, {255, 255, 255, 255}));
  for (float degrees : {0.0f, 17.0f, 30.0f, 90.0f, 135.0f}) {
    SCOPED_TRACE(degrees);
    Buffer b(120, 120);
    frontend::raster::DrawQuad(b.target, white, Turned(degrees, 60, 60), -30, -15, 60, 30, 0, 0, 1, 1, kWhite);
    // Turning must not change the area of 1800, so at each angle the ink may be off by 9 at most.
    // Gaps or doubled pixels along the sides would show here.
    EXPECT_NEAR(b.Ink(), 60.0 * 30, 1800 * 0.005);
    EXPECT_EQ(b.At(60, 60).r, 255);
    EXPECT_EQ(b.At(5, 5).r, 0);
    // At 0 and 90 degrees the sides run along pixel boundaries and may leave no partial pixels, so
    // only the other angles are required to have soft edges.
    if (std::fmod(degrees, 90.0f) != 0) {
      EXPECT_GT(b.Partial(), 60) << "no stair steps along turned sides";
    }
  }
  // A side passing exactly through a pixel's centre covers half of it: local (0, 0), on the
  // bottom side, lands on the centre of pixel (30, 30).
  Buffer e(60, 60);
  frontend::raster::DrawQuad(e.target, white, Turned(30, 30.5f, 30.5f), -15, 0, 30, 20, 0, 0, 1, 1, kWhite);
  EXPECT_NEAR(e.At(30, 30).r, 128, 24);
}

// The reference: straight bilinear filtering of premultiplied texels, texel centres at halves.
Rgba Reference(const std::vector<Rgba>& t, int w, int h, double u, double v) {
  // Moves texel centres to whole numbers: u = 0.5 becomes 0 and hits texel 0 exactly, while u =
  // 1.0 becomes 0.5, halfway between texels 0 and 1.
  u -= 0.5;
  v -= 0.5;
  // The floor matters below zero. For u = 0.025 the shifted value is -0.475, which gives x0 = -1
  // and fx = 0.525; a plain cast would give 0 and a negative weight.
  int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
  double fx = u - x0, fy = v - y0;
  // Clamping repeats the border texel, so at an outer edge both neighbours are the same texel and
  // their weights add up to its plain colour.
  auto texel = [&](int x, int y) { return t[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]; };
  double out[4] = {};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      Rgba p = texel(x0 + i, y0 + j);
      double wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      // Weights colour by alpha, so a fully transparent texel adds no colour. The result is
      // premultiplied; the callers pass opaque texels, where that equals the plain colour and can
      // be compared with the buffer directly.
      out[0] += wgt * p.r * p.a / 255;
      out[1] += wgt * p.g * p.a / 255;
      out[2] += wgt * p.b * p.a / 255;
      out[3] += wgt * p.a;
    }
  return {static_cast<int>(std::lround(out[0])), static_cast<int>(std::lround(out[1])),
          static_cast<int>(std::lround(out[2])), static_cast<int>(std::lround(out[3]))};
}

TEST(Raster, BilinearSamplingOfATwoByTwoTexture) {
  const std::vector<Rgba> texels = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  Texture t = TextureOf(2, 2, texels);
  // 40 x 40 pixels showing the 2 x 2 texels; y up in local units, so the quad's local y is flipped.
  Buffer b(40, 40);
  frontend::raster::DrawQuad(b.target, t, Affine{1, 0, 0, -1, 0, 40}, 0, 0, 40, 40, 0, 0, 1, 1, kWhite);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // Each texel is 20 pixels wide, and pixels are sampled at their centres: x = 9 gives 0.475
      // and x = 10 gives 0.525, on either side of the first texel's centre.
      Rgba want = Reference(texels, 2, 2, (x + 0.5) / 20, (y + 0.5) / 20), got = b.At(x, y);
      ASSERT_NEAR(got.r, want.r, 3) << x << "," << y;
      ASSERT_NEAR(got.g, want.g, 3) << x << "," << y;
      ASSERT_NEAR(got.b, want.b, 3) << x << "," << y;
    }
  EXPECT_EQ(b.At(0, 0).r, 255) << "clamped at the edge, not blended with a wrapped texel";
  EXPECT_EQ(b.At(0, 0).g, 0);
  // Pixel 19 is at 0.975 in texel units, so the weights are 0.525 and 0.475 on each axis. Red
  // comes to about 128, green and blue to about 121, all above the limit of 100.
  Rgba middle = b.At(19, 19);
  EXPECT_GT(std::min({middle.r, middle.g, middle.b}), 100) << "the middle mixes all four";
}

TEST(Raster, TurnedAndScaledTexturesSampleLikeTheReference) {
  // Texels that differ from each neighbour in every channel, so a misplaced lane or weight shows.
  std::vector<Rgba> texels;
  // The steps are 37, 91 and 53 along a row and, modulo 256, 80, 176 and 80 between rows. None is
  // zero, so reading a neighbour's texel changes all three channels.
  for (int i = 0; i < 16 * 16; ++i) texels.push_back({(i * 37) % 256, (i * 91 + 40) % 256, (i * 53 + 7) % 256, 255});
  Texture t = TextureOf(16, 16, texels);
  struct Case {
    const char* name;
    // The reference filters only the full-size texels, so the sizes keep at least one pixel a
    // texel: the smallest is 17 / 16.
    float degrees, size;
    Color tint;
  } cases[] = {
      {"upright, three pixels a texel", 0, 48, kWhite},
      {"turned", 20, 48, kWhite},
      {"turned the other way, tinted", -35, 40, {0.5f, 0.75f, 1.0f, 1}},
      {"nearly one to one", 8, 17, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(80, 80);
    Affine m = Turned(c.degrees, 40, 40);
    float half = c.size / 2;
    frontend::raster::DrawQuad(b.target, t, m, -half, -half, c.size, c.size, 0, 0, 1, 1, c.tint);
    Affine inv;
    // The inverse takes a pixel centre back to the quad's local units, which is how the expected
    // texel is found independently of the rasterizer's own stepping.
    ASSERT_TRUE(m.Invert(inv));
    int checked = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        engine::Vec2 l = inv.Apply({x + 0.5f, y + 0.5f});
        if (std::fabs(l.x) > half - 1 || std::fabs(l.y) > half - 1) continue;  // edge pixels blend
        // Local x from -half to half becomes 0 to 16, so the middle lands on 8. Local y is flipped
        // because the first texel row shows at the largest local y.
        double u = (l.x + half) / c.size * 16, v = (1 - (l.y + half) / c.size) * 16;
        Rgba want = Reference(texels, 16, 16, u, v), got = b.At(x, y);
        ASSERT_NEAR(got.r, want.r * c.tint.r, 3) << x << "," << y;
        ASSERT_NEAR(got.g, want.g * c.tint.g, 3) << x << "," << y;
        ASSERT_NEAR(got.b, want.b * c.tint.b, 3) << x << "," << y;
        ++checked;
      }
    // Without this the test would pass if the skip above threw out every pixel. For size 48 the
    // inner square is 46 * 46, and at least nine tenths of it must have been compared.
    EXPECT_GT(checked, (c.size - 2) * (c.size - 2) * 0.9);
  }
}

TEST(Raster, TransparentTexelsDoNotDarkenTheirNeighbours) {
  // Opaque white beside transparent black, over white: filtered straight, the edge would turn grey.
  Texture t = TextureOf(2, 1, {{255, 255, 255, 255}, {0, 0, 0, 0}});
  Buffer b(40, 10, Argb(255, 255, 255, 255));
  frontend::raster::DrawQuad(b.target, t, Affine{}, 0, 0, 40, 10, 0, 0, 1, 1, kWhite);
  // Halfway between the texels, premultiplied filtering gives 127.5 of white plus half the white
  // background, 255 in total. Filtering straight colour would give about 191. The limit of 253
  // leaves room for rounding.
  for (int x = 0; x < 40; ++x) ASSERT_GE(b.At(x, 5).r, 253) << x;
}

TEST(Raster, TintOpacityAndTextureAlphaMultiply) {
  struct Case {
    const char* name;
    Rgba texel;
    Color tint;
  } cases[] = {
      {"plain", {200, 100, 50, 255}, kWhite},
      {"tinted", {200, 100, 50, 255}, {0.5f, 1.0f, 0.25f, 1}},
      {"see-through tint", {200, 100, 50, 255}, {1, 1, 1, 0.5f}},
      {"see-through texel", {200, 100, 50, 128}, kWhite},
      {"all together", {200, 100, 50, 128}, {0.5f, 0.8f, 1.0f, 0.6f}},
      {"invisible", {200, 100, 50, 0}, kWhite},
  };
  const Rgba under{0, 0, 255, 255};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Four equal texels make filtering irrelevant, and the probe at (10, 10) is far from the
    // quad's edges, so only the multiplication and blending are measured.
    Texture t = TextureOf(2, 2, std::vector<Rgba>(4, c.texel));
    Buffer b(20, 20, Argb(255, under.r, under.g, under.b));
    frontend::raster::DrawQuad(b.target, t, Affine{}, 2, 2, 16, 16, 0, 0, 1, 1, c.tint);
    double alpha = c.texel.a / 255.0 * c.tint.a;
    // In the last but one case alpha is 128 / 255 * 0.6 = 0.301. Red is then 200 * 0.5 * 0.301 =
    // 30, and blue is 50 * 0.301 + 255 * 0.699 = 193.
    auto expect = [&](int texel, float tint, int below) { return texel * tint * alpha + below * (1 - alpha); };
    Rgba got = b.At(10, 10);
    EXPECT_NEAR(got.r, expect(c.texel.r, c.tint.r, under.r), 2.5);
    EXPECT_NEAR(got.g, expect(c.texel.g, c.tint.g, under.g), 2.5);
    EXPECT_NEAR(got.b, expect(c.texel.b, c.tint.b, under.b), 2.5);
    EXPECT_EQ(got.a, 255) << "an opaque picture stays opaque";
  }
}

TEST(Raster, DrawingStaysInsideTheClip) {
  Texture white = TextureOf(2, 2, std::vector<Rgba>(4, {255, 255, 255, 255}));
  struct Case {
    const char* name;
    Affine m;
    float x0, y0, w, h;
    bool quad;
  } cases[] = {
      {"a rect over everything", Affine{}, -50, -50, 300, 300, false},
      {"a huge rect", Affine{}, -1e7f, -1e7f, 2e7f, 2e7f, false},
      {"a turned quad reaching past every side", Turned(20, 50, 40), -90, -90, 180, 180, true},
      {"a quad mostly off to the left", Affine{}, -35, 10, 40, 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A colour that neither the white shapes nor a cleared buffer would produce, so one stray
    // write outside the clip is noticed.
    const Pixel sentinel = Argb(255, 1, 2, 3);
    Buffer b(100, 80, sentinel);
    b.target.clip = {-20, 10, 70, 50};  // cut to the buffer as well: x 0..50, y 10..60
    if (c.quad)
      frontend::raster::DrawQuad(b.target, white, c.m, c.x0, c.y0, c.w, c.h, 0, 0, 1, 1, kWhite);
    else
      frontend::raster::FillRect(b.target, c.m, c.x0, c.y0, c.w, c.h, 10, kWhite);
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        if (x >= 50 || y < 10 || y >= 60) {
          ASSERT_EQ(b.pixels[y * (b.width + 1) + x], sentinel) << x << "," << y;
        }
    // Singles out the last case by its x0. Its quad spans x -35 to 5, so pixel 2 is white and
    // pixel 6 still has the sentinel's red of 1; the centre probe used for the other cases would
    // miss it.
    if (c.x0 == -35) {
      EXPECT_EQ(b.At(2, 30).r, 255) << "what is on screen is drawn";
      EXPECT_EQ(b.At(6, 30).r, 1) << "and nothing right of it";
    } else {
      EXPECT_EQ(b.At(25, 35).r, 255);
    }
  }
}

TEST(Raster, DegenerateInputDrawsNothing) {
  // NaN compares false with everything, so a check such as w <= 0 lets it through, and converting
  // NaN or infinity to an integer is undefined in C++. That is why the table tries them in
  // different arguments.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Texture white = TextureOf(2, 2, std::vector<Rgba>(4, {255, 255, 255, 255}));
  Texture empty;
  struct Case {
    const char* name;
    Affine m;
    float x0, w, h, u1;
    Color color;
    const Texture* texture;  // null: a solid rect
  } cases[] = {
      {"NaN in the transform", Affine{nan, 0, 0, 1, 0, 0}, 0, 10, 10, 1, kWhite, nullptr},
      {"infinite translation", Affine{1, 0, 0, 1, inf, 0}, 0, 10, 10, 1, kWhite, &white},
      {"collapsed transform", Affine{0, 0, 0, 0, 5, 5}, 0, 10, 10, 1, kWhite, &white},
      {"zero width", Affine{}, 0, 0, 10, 1, kWhite, nullptr},
      {"negative height", Affine{}, 0, 10, -4, 1, kWhite, &white},
      {"NaN position", Affine{}, nan, 10, 10, 1, kWhite, nullptr},
      {"NaN texture coordinate", Affine{}, 0, 10, 10, nan, kWhite, &white},
      {"NaN colour alpha", Affine{}, 0, 10, 10, 1, {1, 1, 1, nan}, nullptr},
      {"fully transparent", Affine{}, 0, 10, 10, 1, {1, 1, 1, 0}, &white},
      {"empty texture", Affine{}, 0, 10, 10, 1, kWhite, &empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b(20, 20);
    // Copies the spare column too, so the comparison below also notices a write past the picture's
    // right side.
    const std::vector<Pixel> before = b.pixels;
    if (c.texture)
      frontend::raster::DrawQuad(b.target, *c.texture, c.m, c.x0, 2, c.w, c.h, 0, 0, c.u1, 1, c.color);
    else
      frontend::raster::FillRect(b.target, c.m, c.x0, 2, c.w, c.h, 3, c.color);
    EXPECT_EQ(b.pixels, before);
  }
  Buffer b(20, 20);
  Target nowhere = b.target;
  nowhere.pixels = nullptr;
  frontend::raster::FillRect(nowhere, Affine{}, 0, 0, 10, 10, 0, kWhite);  // no buffer: no crash
}

TEST(Raster, SmallerLevelsAverageWhatTheyShrink) {
  // One-texel stripes shown at under a third of their size: averaged to grey, not aliased into
  // a beat of light and dark.
  std::vector<Rgba> stripes;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) stripes.push_back(x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
  Texture t = TextureOf(64, 64, stripes);
  // Halving 64 down to 1 gives 64, 32, 16, 8, 4, 2 and 1, seven levels. This is an ASSERT because
  // the next lines index into the list.
  ASSERT_EQ(t.levels.size(), 7u);
  EXPECT_EQ(t.levels[1].width, 32);
  EXPECT_EQ(t.levels.back().width, 1);
  Buffer b(20, 20);
  frontend::raster::DrawQuad(b.target, t, Affine{}, 0, 0, 20, 20, 0, 0, 1, 1, kWhite);
  // Each pixel spans 64 / 20 = 3.2 texels of equal black and white stripes, so the average is
  // about 128. The outermost columns are left out, as they touch the quad's sides.
  for (int x = 1; x < 19; ++x) EXPECT_NEAR(b.At(x, 10).r, 128, 6) << x;
}

TEST(Raster, OpaqueRegionLeavesOutEveryTransparentTexel) {
  struct Case {
    const char* name;
    int corner;  // transparent texels cut from each corner, as a square
    bool border;  // a see-through outer ring
    // With 3 texels cut from each corner, keeping full rows gives 20 * 24 = 480 texels and keeping
    // full columns gives 14 * 30 = 420, so the full rows are expected. The ring then takes one
    // column from each side, while its rows were already gone.
    engine::RectI want;
  } cases[] = {
      {"all opaque", 0, false, {0, 0, 20, 30}},
      {"cut corners give up the narrower axis", 3, false, {0, 3, 20, 24}},
      {"a soft border is left out as well", 3, true, {1, 3, 18, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rgba> texels;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) {
        bool corner = (x < c.corner || x >= 20 - c.corner) && (y < c.corner || y >= 30 - c.corner);
        bool ring = c.border && (x == 0 || y == 0 || x == 19 || y == 29);
        // The corner test comes first, so where both apply the texel is fully transparent. The
        // ring's 200 is visible but still must not count as opaque.
        texels.push_back({255, 255, 255, corner ? 0 : (ring ? 200 : 255)});
      }
    Texture t = TextureOf(20, 30, texels);
    EXPECT_EQ(t.opaque, c.want);
  }
  EXPECT_EQ(TextureOf(2, 2, std::vector<Rgba>(4, {9, 9, 9, 100})).opaque.w, 0) << "nothing opaque";
}

// Recorded and banded, with hidden layers skipped, a frame shows exactly what drawing each
// layer straight into the buffer shows. The buffer is wide enough to be painted in several
// bands, whose edges cut through the layers.
TEST(Raster, RecordedFramesMatchDrawingEachLayer) {
  // A card-like picture: opaque, with see-through rounded corners and a soft edge.
  std::vector<Rgba> card;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) {
      double dx = std::max({4.0 - x, x - 25.0, 0.0}), dy = std::max({4.0 - y, y - 35.0, 0.0});
      // Alpha falls from 255 to 0 between distances 4 and 5 from the inner rectangle. The middle
      // of a side is 4 away and stays opaque, texel (1, 1) is 4.24 away and gets 193, and (0, 0)
      // is 5.66 away and is clamped to 0.
      int a = static_cast<int>(std::clamp(255 * (5 - std::hypot(dx, dy)), 0.0, 255.0));
      card.push_back({(x * 8) % 256, (y * 6) % 256, 90, a});
    }
  Texture t = TextureOf(30, 40, card);
  // With an empty opaque region the card could hide nothing, and the comparison would no longer
  // exercise the skipping of hidden layers.
  ASSERT_GT(t.opaque.w, 0);
  struct Layer {
    bool quad;
    Affine m;
    float radius;
    Color color;
  } layers[] = {
      {false, Affine{}, 0, {0.1f, 0.4f, 0.2f, 1}},
      {false, Affine{1, 0, 0, 1, 30, 20}, 25, {0.05f, 0.3f, 0.15f, 1}},
      {true, Turned(12, 70, 60), 0, kWhite},
      {true, Turned(-8, 95, 64), 0, {0.9f, 0.9f, 0.8f, 1}},
      {true, Turned(95, 120, 70), 0, {1, 1, 1, 0.9f}},
      {false, Affine{1, 0, 0, 1, 10, 10}, 12, {0, 0, 0, 0.35f}},
      {false, Affine{1, 0, 0, 1, 40, -78.5f}, 0, {1, 0, 0, 0.5f}},  // ends just inside the second band
      {true, Turned(200, 60, 95), 0, kWhite},
  };
  frontend::raster::Frame frame;
  Buffer banded(1600, 130), direct(1600, 130);
  banded.target.clip = direct.target.clip = {4, 6, 170, 118};
  const Pixel background = Argb(255, 0, 0, 0);
  frontend::raster::Clear(direct.target, background);
  // Both paths get the same arguments in the same order. The order matters because see-through
  // layers give other colours when swapped.
  for (const Layer& l : layers) {
    if (l.quad) {
      frame.DrawQuad(t, l.m, -25, -35, 50, 70, 0, 0, 1, 1, l.color);
      frontend::raster::DrawQuad(direct.target, t, l.m, -25, -35, 50, 70, 0, 0, 1, 1, l.color);
    } else {
      frame.FillRect(l.m, 0, 0, 160, 110, l.radius, l.color);
      frontend::raster::FillRect(direct.target, l.m, 0, 0, 160, 110, l.radius, l.color);
    }
  }
  frame.Render(banded.target, background);
  // The comparison is exact and covers the area outside the clip as well. Rounding that differs at
  // a band edge or in a merged layer fails, even by one step. 1601 is the stride, width plus the
  // spare column.
  for (int y = 0; y < banded.height; ++y)
    for (int x = 0; x < banded.width; ++x)
      ASSERT_EQ(banded.pixels[y * 1601 + x], direct.pixels[y * 1601 + x]) << x << "," << y;
  // Rendering forgets the frame: a second render shows only the background.
  frame.Render(banded.target, background);
  // The background has no green, while the first fill alone would put 102 there, so layers left
  // over from the first render would show.
  EXPECT_EQ(banded.At(90, 60).g, 0);
}

TEST(Raster, StackedSeeThroughFillsMatchDrawingEachLayer) {
  // Frames paint consecutive see-through solid layers together where both fully cover a
  // pixel; every way such layers can meet must still come out as drawing them one by one.
  struct Fill {
    float x, y, w, h, radius;
    Color color;
  };
  // Shade and panel share one rectangle but have radii 8 and 16, so near the corners some pixels
  // are fully covered by one and only partly or not at all by the other.
  const Fill shade{0, 0, 120, 60, 8, {0, 0, 0, 0.35f}}, panel{0, 0, 120, 60, 16, {0.06f, 0.16f, 0.11f, 0.63f}};
  const Fill offset{37.5f, 20.25f, 70, 30, 0, {1, 0.5f, 0, 0.5f}}, opaque{10, 5, 40, 40, 6, {0.2f, 0.3f, 0.9f, 1}};
  struct Case {
    const char* name;
    std::vector<Fill> fills;
    bool cardOnTop;
  } cases[] = {
      {"shade then panel, full size", {shade, panel}, false},
      {"one inside the other, off the pixel grid", {panel, offset}, false},
      {"three in a row", {shade, offset, panel}, false},
      {"an opaque layer between", {shade, opaque, panel}, false},
      {"apart on some rows", {offset, {2, 0, 30, 12, 3, {0, 1, 0, 0.4f}}}, false},
      {"an opaque card over part of both", {shade, panel}, true},
  };
  std::vector<Rgba> texels(8 * 8, Rgba{200, 120, 40, 255});
  Texture card = TextureOf(8, 8, texels);
  ASSERT_GT(card.opaque.w, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frontend::raster::Frame frame;
    Buffer banded(131, 70), direct(131, 70);
    banded.target.clip = direct.target.clip = {1, 2, 125, 64};
    // The channels are well apart and not black, so a background blended with the wrong weight
    // shows up in the result.
    const Pixel background = Argb(255, 90, 200, 30);
    frontend::raster::Clear(direct.target, background);
    // The half pixel shift puts the full-size fills at x 4.5 to 124.5, leaving half covered
    // columns at both ends. The offset fill lands at y 23.25 to 53.25, which gives it partly
    // covered rows instead.
    const Affine m{1, 0, 0, 1, 4.5f, 3};
    for (const Fill& f : c.fills) {
      frame.FillRect(m, f.x, f.y, f.w, f.h, f.radius, f.color);
      frontend::raster::FillRect(direct.target, m, f.x, f.y, f.w, f.h, f.radius, f.color);
    }
    if (c.cardOnTop) {
      frame.DrawQuad(card, Turned(10, 60, 30), -20, -15, 40, 30, 0, 0, 1, 1, kWhite);
      frontend::raster::DrawQuad(direct.target, card, Turned(10, 60, 30), -20, -15, 40, 30, 0, 0, 1, 1, kWhite);
    }
    frame.Render(banded.target, background);
    for (int y = 0; y < banded.height; ++y)
      for (int x = 0; x < banded.width; ++x)
        ASSERT_EQ(banded.pixels[y * 132 + x], direct.pixels[y * 132 + x]) << x << "," << y;
  }
}

// Frames in which shapes move, turn, fade, appear and go, painted only where they changed over
// what the frame before left, against each frame painted whole on a fresh buffer: the same
// pixels, with the changes cut where they fall (through the edges of turned, rounded and
// textured shapes), and nothing painted at all for a frame like the last.
TEST(Raster, AFramePaintedWhereItChangedMatchesItPaintedWhole) {
  std::vector<Rgba> texels;
  for (int i = 0; i < 16 * 16; ++i) texels.push_back({(i * 37) % 256, (i * 11) % 256, 255 - i % 256, 120 + i % 136});
  const Texture picture = TextureOf(16, 16, texels);
  const Texture card = TextureOf(8, 8, std::vector<Rgba>(64, {200, 120, 40, 255}));
  const Pixel background = Argb(255, 90, 200, 30);
  frontend::raster::Frame frame;
  Buffer kept(321, 197);
  kept.target.clip = {3, 2, 310, 190};
  // Frame i: a still panel under everything, a turning picture, a card sliding over a shade
  // that fades, and a small rounded badge that is there every other frame.
  auto record = [&](frontend::raster::Frame& f, int i) {
    f.FillRect(Affine{}, 5, 4, 300, 180, 9, Color{0.2f, 0.3f, 0.8f, 1});
    f.DrawQuad(picture, Turned(7.5f * i, 60, 45), -25, -18, 50, 36, 0, 0, 1, 1, kWhite);
    f.FillRect(Affine{}, 90, 10, 50, 60, 6, Color{0, 0, 0, 0.1f + 0.05f * (i % 6)});
    f.DrawQuad(card, Turned(3, 20 + 9.25f * i, 60), -12, -16, 24, 32, 0, 0, 1, 1, kWhite);
    if (i % 2) f.FillRect(Turned(20, 130, 80), -8, -5, 16, 10, 4, Color{1, 0.9f, 0.1f, 0.8f});
  };
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    const int repeat = i == 7 ? 2 : 1;  // frame 7 twice: the second changes nothing
    for (int r = 0; r < repeat; ++r) {
      record(frame, i);
      const std::vector<engine::RectI> changes = frame.Changes(kept.target, background);
      if (r == 1) {
        EXPECT_TRUE(changes.empty()) << "a frame like the last paints nothing";
      }
      if (i > 0 && r == 0) {
        ASSERT_FALSE(changes.empty());
        int64_t area = 0;
        for (const engine::RectI& c : changes) area += static_cast<int64_t>(c.w) * c.h;
        EXPECT_LT(area, 310 * 190 / 2) << "only the moving shapes are painted again";
      }
      frame.Render(kept.target, background, changes);
    }
    frontend::raster::Frame whole;
    Buffer fresh(321, 197, Argb(255, 1, 2, 3));
    fresh.target.clip = kept.target.clip;
    record(whole, i);
    whole.Render(fresh.target, background);
    for (int y = 0; y < kept.height; ++y)
      for (int x = 0; x < kept.width; ++x)
        ASSERT_EQ(kept.pixels[y * 322 + x], fresh.pixels[y * 322 + x]) << x << "," << y;
  }
}

// The first frame, a frame on a target of another size or clip, and a frame after Forget have
// nothing to be compared with: all of the target is painted.
TEST(Raster, WithoutTheLastFrameEverythingIsAChange) {
  const Pixel background = Argb(255, 0, 0, 0);
  frontend::raster::Frame frame;
  Buffer b(40, 30), wider(41, 30);
  const std::vector<engine::RectI> whole{{0, 0, 40, 30}};
  auto draw = [&] { frame.FillRect(Affine{}, 5, 5, 10, 10, 0, kWhite); };
  draw();
  EXPECT_EQ(frame.Changes(b.target, background), whole) << "the first frame";
  frame.Render(b.target, background);
  draw();
  EXPECT_TRUE(frame.Changes(b.target, background).empty());
  EXPECT_EQ(frame.Changes(wider.target, background), (std::vector<engine::RectI>{{0, 0, 41, 30}})) << "another size";
  Target clipped = b.target;
  clipped.clip = {1, 0, 39, 30};
  EXPECT_EQ(frame.Changes(clipped, background), whole) << "another clip";
  EXPECT_EQ(frame.Changes(b.target, Argb(255, 1, 0, 0)), whole) << "another background";
  frame.Forget();
  EXPECT_EQ(frame.Changes(b.target, background), whole) << "after Forget";
}

}  // namespace
