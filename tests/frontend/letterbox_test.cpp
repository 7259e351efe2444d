/*
 * Checks how the 1280 x 720 canvas is fitted into outputs of other shapes, first as numbers and
 * then as rendered pixels. Fit yields a scale and offsets, from which points are converted in both
 * directions. The render tests then sample pixels close to the edges those numbers predict, so the
 * arithmetic and the drawing have to agree.
 */
#include "frontend/sdl/letterbox.hpp"

#include "frontend/sdl/renderer.hpp"
#include "frontend_fixture.hpp"

namespace {

using engine::Vec2;
using fetest::PixelAt;
using fetest::Rgb;

TEST(SdlLetterbox, FitsTheCanvasKeepingItsShape) {
  struct Case {
    int w, h;
    float scale, offsetX, offsetY;
  } cases[] = {
      {1280, 720, 1.0f, 0, 0},
      {1920, 1080, 1.5f, 0, 0},
      {2560, 1440, 2.0f, 0, 0},
      {1000, 1000, 1000.0f / 1280, 0, 218},  // (1000 - 562.5) / 2, down to a whole pixel
      {1600, 720, 1.0f, 160, 0},             // wider than 16:9: bars left and right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    // The smaller of w / 1280 and h / 720 wins, and what is left over is split between two bars.
    // For 1600 x 720 that is min(1.25, 1) = 1 and (1600 - 1280) / 2 = 160.
    auto l = frontend::Letterbox::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(l.scale, c.scale);
    EXPECT_FLOAT_EQ(l.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(l.offsetY, c.offsetY);
  }
}

TEST(SdlLetterbox, MapsCanvasToPixelsAndBack) {
  struct Case {
    int w, h;
    Vec2 canvas, pixel;
  } cases[] = {
      {1920, 1080, {0, 0}, {960, 540}},
      {1920, 1080, {-640, 360}, {0, 0}},
      {1920, 1080, {640, -360}, {1920, 1080}},
      {1920, 1080, {100, 50}, {960 + 150, 540 - 75}},
      {1000, 1000, {0, 0}, {500, 218 + 281.25f}},
      {1000, 1000, {-640, 360}, {0, 218}},
      {1000, 1000, {640, -360}, {1000, 218 + 562.5f}},
      {1000, 1000, {320, 180}, {750, 218 + 140.625f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " canvas " << c.canvas.x << "," << c.canvas.y);
    auto l = frontend::Letterbox::Fit(c.w, c.h);
    // The canvas has its origin at the centre with y up; pixels start at the top left. At 1000 x
    // 1000, canvas (320, 180) gives x = (320 + 640) * 0.78125 = 750 and y = 218 + (360 - 180) *
    // 0.78125 = 358.625.
    Vec2 p = l.CanvasToPixel(c.canvas);
    EXPECT_NEAR(p.x, c.pixel.x, 1e-3);
    EXPECT_NEAR(p.y, c.pixel.y, 1e-3);
    // Starts from the expected pixel rather than from p, so an error in one direction can't cancel
    // out in the other.
    Vec2 back = l.PixelToCanvas(c.pixel);
    EXPECT_NEAR(back.x, c.canvas.x, 1e-3);
    EXPECT_NEAR(back.y, c.canvas.y, 1e-3);
    // The matrix must place points exactly as the direct conversion does.
    Vec2 m = l.CanvasToPixelMatrix().Apply(c.canvas);
    EXPECT_NEAR(m.x, c.pixel.x, 1e-3);
    EXPECT_NEAR(m.y, c.pixel.y, 1e-3);
  }
}

class SdlLetterboxRender : public fetest::FrontendTest {};

TEST_F(SdlLetterboxRender, DrawsTheCanvasInsideBlackBars) {
  struct Case {
    int w, h;
    // Points within a few pixels of the edges. At 1000 x 1000 the canvas covers rows 218 to 780.5,
    // so 216 and 783 are bar while 220 and 779 are canvas.
    std::vector<std::pair<int, int>> bars, canvas;
  } cases[] = {
      {1000,
       1000,
       {{500, 100}, {500, 216}, {10, 900}, {500, 783}},
       {{500, 220}, {500, 500}, {2, 500}, {998, 779}}},
      {1920, 1080, {}, {{0, 0}, {1919, 1079}, {960, 540}}},
      {1600, 720, {{100, 360}, {1550, 10}}, {{162, 360}, {1438, 700}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    // Clears the nodes of the previous case, which would otherwise still be drawn.
    engine::Engine::Reset();
    Backdrop(engine::Color::Rgba8(0, 120, 0));
    // Reaching well past the canvas: the bars must stay black all the same.
    Rect(nullptr, "Overhang", {3000, 60}, engine::Color::Rgba8(0, 120, 0));
    // Runs through the middle column, where the bars of the square output are sampled at x = 500.
    // Without clipping those pixels would be green.
    Rect(nullptr, "Tall", {60, 3000}, engine::Color::Rgba8(0, 120, 0));
    auto img = frontend::RenderToImage(c.w, c.h);
    ASSERT_EQ(img.width, c.w);
    ASSERT_EQ(img.height, c.h);
    for (auto [x, y] : c.bars) EXPECT_EQ(PixelAt(img, x, y), (Rgb{0, 0, 0})) << "bar at " << x << "," << y;
    for (auto [x, y] : c.canvas)
      EXPECT_EQ(PixelAt(img, x, y), (Rgb{0, 120, 0})) << "canvas at " << x << "," << y;
  }
}

TEST_F(SdlLetterboxRender, ScalesNodesWithTheOutput) {
  Backdrop(engine::Color::Rgba8(0, 0, 0));
  Rect(nullptr, "Square", {100, 100}, engine::Color::Rgba8(255, 255, 255), {200, 100, 0});
  auto img = frontend::RenderToImage(1920, 1080);
  // Canvas (200, 100) is pixel (1260, 390); the square spans 150 pixels there.
  EXPECT_EQ(PixelAt(img, 1260, 390), (Rgb{255, 255, 255}));
  // Half the side is 50 * 1.5 = 75 pixels. Sampling at 73 and 77 stays clear of the edge itself,
  // where a blended pixel could match neither colour.
  EXPECT_EQ(PixelAt(img, 1260 + 73, 390 + 73), (Rgb{255, 255, 255}));
  EXPECT_EQ(PixelAt(img, 1260 + 77, 390), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(img, 1260, 390 - 77), (Rgb{0, 0, 0}));
}

}  // namespace
