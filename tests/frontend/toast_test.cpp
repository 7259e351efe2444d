/*
 * Checks the two effects laid over the canvas: toasts, which queue and fade, and the shake, which
 * shifts the whole picture for a short time. The SdlToastLayer tests pass their own times to a
 * local layer, so they need no engine or window. The SdlToast tests go through the global
 * functions instead, move the engine clock with Step and read pixels from a software render.
 * Canvas coordinates there have their origin in the middle, with y growing upwards.
 */
#include "frontend/sdl/toast.hpp"

#include "engine/time.hpp"
#include "frontend/sdl/renderer.hpp"
#include "frontend/sdl/shake.hpp"
#include "frontend_fixture.hpp"

namespace {

using fetest::CanvasPixel;
using fetest::Rgb;

class SdlToast : public fetest::FrontendTest {};

// The second toast is asked for at 10.5 but starts when the first ends, at 12.0, and runs its full
// second to 13.0. An end time is exclusive: at exactly 12.0 the next toast is already up.
TEST(SdlToastLayer, ShowsOneAtATimeInOrder) {
  frontend::ToastLayer layer;
  layer.Show("first", 2.0, 10.0);
  layer.Show("second", 1.0, 10.5);  // waits for the first
  struct Probe {
    double now;
    const char* text;  // null: nothing shown
  } probes[] = {{10.0, "first"}, {11.9, "first"}, {12.0, "second"}, {12.99, "second"}, {13.0, nullptr}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.now);
    auto shown = layer.Visible(p.now);
    // An assertion, because the text is read through the optional just below.
    ASSERT_EQ(shown.has_value(), p.text != nullptr);
    if (p.text) {
      EXPECT_EQ(shown->text, p.text);
    }
  }
  EXPECT_EQ(layer.pending(), 0u);
}

// The three run back to back from 0 to 1, 1 to 2 and 2 to 3, though nobody looks before 2.5.
// Starting "b" only at that first look would show the wrong text.
TEST(SdlToastLayer, TimesFromWhenTheLastEndedNotWhenAFrameLooked) {
  frontend::ToastLayer layer;
  layer.Show("a", 1.0, 0.0);
  layer.Show("b", 1.0, 0.0);
  layer.Show("c", 1.0, 0.0);
  // A long gap between frames: "a" and "b" are both over, "c" is half through.
  auto shown = layer.Visible(2.5);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, "c");
  EXPECT_FALSE(layer.Visible(3.0));
}

// Half the fade time gives half the opacity at either end, so the ramp is checked at its midpoint
// and the plateau at 1.0.
TEST(SdlToastLayer, FadesAtBothEnds) {
  frontend::ToastLayer layer;
  layer.Show("hello", 2.0, 0.0);
  struct Probe {
    double now;
    float opacity;
  } probes[] = {{0.0, 0.0f},
                {frontend::ToastLayer::kFadeSeconds / 2, 0.5f},
                {1.0, 1.0f},
                {2.0 - frontend::ToastLayer::kFadeSeconds / 2, 0.5f}};
  for (const auto& p : probes) {
    auto shown = layer.Visible(p.now);
    ASSERT_TRUE(shown) << p.now;
    EXPECT_NEAR(shown->opacity, p.opacity, 1e-3) << p.now;
  }
}

TEST_F(SdlToast, DrawsADarkBoxWithTextNearTheBottomAboveEverything) {
  Backdrop(engine::Color::Rgba8(0, 200, 0));
  // A full cover under the persistent root as well, so the toast has to be drawn above both roots
  // to be seen.
  Rect(&engine::Engine::PersistentRoot(), "Top", {1280, 720}, engine::Color::Rgba8(0, 200, 0));
  frontend::ShowToast("Saved", 1.0);
  // Halfway through the toast's second, away from both fades.
  engine::Engine::Step(0.5);
  auto img = frontend::RenderToImage(1280, 720);
  int dark = 0, white = 0;
  // The bottom edge of the canvas is at -360, so this scans the strip just above it.
  for (int y = -359; y < -150; ++y)
    for (int x = -300; x < 300; ++x) {
      Rgb c = CanvasPixel(img, static_cast<float>(x), static_cast<float>(y));
      if (c.g < 60) ++dark;
      if (c.r > 200 && c.g > 200 && c.b > 200) ++white;
    }
  EXPECT_GT(dark, 5000);
  EXPECT_GT(white, 30);
  EXPECT_EQ(CanvasPixel(img, 0, 0), (Rgb{0, 200, 0})) << "the middle of the screen is untouched";

  // The clock is now 1.1 s past the start of a 1 s toast.
  engine::Engine::Step(0.6);
  auto after = frontend::RenderToImage(1280, 720);
  for (int y = -359; y < -150; y += 4)
    for (int x = -300; x < 300; x += 4)
      ASSERT_EQ(CanvasPixel(after, x, y), (Rgb{0, 200, 0})) << x << "," << y;
}

TEST_F(SdlToast, ShakeShiftsTheCanvasForItsTime) {
  EXPECT_EQ(frontend::ShakeOffset(engine::Time::realtimeSinceStartup), (engine::Vec2{0, 0}));
  // Puts the start of the shake at 1.0, which the probes below add their offsets to.
  engine::Engine::Step(1.0);
  frontend::Shake(0.15);
  struct Probe {
    double after;
    bool moved;
  } probes[] = {{0.0, true}, {0.05, true}, {0.149, true}, {0.15, false}, {1.0, false}};
  for (const auto& p : probes) {
    engine::Vec2 o = frontend::ShakeOffset(1.0 + p.after);
    // The offset keeps at least half its amplitude up to 0.149 s and is exactly zero from 0.15 s
    // on, so the shake stops short and does not fade out.
    EXPECT_EQ(o.Length() >= frontend::kShakeAmplitude / 2, p.moved) << p.after;
    if (!p.moved) {
      EXPECT_EQ(o, (engine::Vec2{0, 0})) << p.after;
    }
    EXPECT_LE(o.Length(), frontend::kShakeAmplitude * 1.5f);
  }

  // On screen: a rect's edge moves by the offset, and comes back when the shake is over.
  Backdrop(engine::Color::Rgba8(0, 0, 0));
  Rect(nullptr, "Box", {200, 200}, engine::Color::Rgba8(255, 255, 255));
  engine::Vec2 o = frontend::ShakeOffset(engine::Time::realtimeSinceStartup);
  // Half the offset must be over a pixel, or the two sample points would sit too close to the
  // box's edges.
  ASSERT_GT(std::abs(o.x), 2.0f);
  auto shaken = frontend::RenderToImage(1280, 720);
  // Pixels the box left and pixels it moved onto, by half the offset from each edge.
  float left = o.x > 0 ? -100 + o.x / 2 : 100 + o.x / 2;
  // With an offset of 6 the box spans -94 to 106, so -97 has been left and 103 gained.
  float gained = o.x > 0 ? 100 + o.x / 2 : -100 + o.x / 2;
  EXPECT_EQ(CanvasPixel(shaken, left, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(CanvasPixel(shaken, gained, 0), (Rgb{255, 255, 255}));
  engine::Engine::Step(0.2);
  auto still = frontend::RenderToImage(1280, 720);
  EXPECT_EQ(CanvasPixel(still, left, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(CanvasPixel(still, gained, 0), (Rgb{0, 0, 0}));
}

}  // namespace
