/*
 * Runs the window loop through RunWindowed and checks what it leaves behind: the result code, the
 * PNG it wrote, the engine's clock and frame count, and how often onQuit ran. The runs meant to
 * succeed carry their own end, either a screenshot or a shouldQuit that turns true. Screenshots go
 * to a scratch folder made after the base fixture is set up and removed before it is torn down.
 * The last test opens no window and only sorts renderer names.
 */
#include "frontend/sdl/window.hpp"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/files.hpp"
#include "engine/time.hpp"
#include "frontend_fixture.hpp"

namespace {

using fetest::PixelAt;
using fetest::Rgb;

class SdlWindow : public fetest::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("tarnwick-frontend-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    FrontendTest::TearDown();
  }
  std::string PathFor(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// A file that cannot be read or decoded gives an empty image, so a test's size assertion stops it
// before any pixel is looked up.
engine::Image ReadPng(const std::string& path) {
  auto bytes = engine::Files::ReadAll(path);
  if (!bytes) return engine::Image();
  auto img = engine::DecodePNG(*bytes);
  return img ? *img : engine::Image();
}

TEST_F(SdlWindow, OffscreenScreenshotIsTakenAfterTheGameTime) {
  Backdrop(engine::Color::Rgba8(20, 110, 40));
  frontend::WindowOptions o;
  o.offscreen = true;
  o.screenshotPath = PathFor("shot.png");
  o.screenshotAfter = 0.5;
  int quits = 0;
  o.onQuit = [&] { ++quits; };
  ASSERT_EQ(frontend::RunWindowed(o), frontend::kRunOk);
  EXPECT_EQ(quits, 1);
  EXPECT_GE(engine::Time::time, 0.5);
  // At 1/60 s a frame, 30 frames make 0.5 s. If rounding leaves the sum just short, one more frame
  // brings it to about 0.516667, and 1e-6 covers the rounding of that.
  EXPECT_LT(engine::Time::time, 0.5 + 1.0 / 60 + 1e-6) << "no frames past the one asked for";
  engine::Image img = ReadPng(o.screenshotPath);
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);
  EXPECT_EQ(PixelAt(img, 640, 360), (Rgb{20, 110, 40}));
  EXPECT_EQ(PixelAt(img, 0, 0), (Rgb{20, 110, 40}));
}

TEST_F(SdlWindow, WindowedScreenshotMatchesTheSoftwareRender) {
  // The offscreen driver would load Mesa's EGL, whose allocations outlive its unloading and
  // read as leaks under LeakSanitizer; the window and its renderer come up the same without it.
  fetest::ScopedEnv egl("SDL_VIDEO_EGL_DRIVER", "none");
  Backdrop(engine::Color::Rgba8(200, 30, 30));
  auto icon = std::make_shared<engine::Image>(16, 16);
  frontend::WindowOptions o;
  o.screenshotPath = PathFor("window.png");
  o.screenshotAfter = 0.1;
  o.icon = icon;
  ASSERT_EQ(frontend::RunWindowed(o), frontend::kRunOk);
  engine::Image img = ReadPng(o.screenshotPath);
  ASSERT_EQ(img.width, 1280);
  EXPECT_EQ(PixelAt(img, 100, 100), (Rgb{200, 30, 30}));
}

TEST_F(SdlWindow, TheGameCanEndTheRun) {
  int asked = 0, quits = 0;
  frontend::WindowOptions o;
  o.offscreen = true;
  // The tenth answer ends the run. With frameCount also 10 below, this pins the question to once a
  // frame, after the frame is counted: asked before it, the count would stop at 9.
  o.shouldQuit = [&] { return ++asked == 10; };
  o.onQuit = [&] { ++quits; };
  EXPECT_EQ(frontend::RunWindowed(o), frontend::kRunOk);
  EXPECT_EQ(asked, 10);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(engine::Time::frameCount, 10u);
}

TEST_F(SdlWindow, FailuresHaveTheirOwnCodes) {
  {
    SCOPED_TRACE("no display");
    fetest::ScopedEnv video("SDL_VIDEODRIVER", "no-such-driver");
    int quits = 0;
    frontend::WindowOptions o;
    o.onQuit = [&] { ++quits; };
    EXPECT_EQ(frontend::RunWindowed(o), frontend::kRunNoDisplay);
    EXPECT_TRUE(engine::Log::Contains("no window")) << "the reason is kept for the log";
    EXPECT_EQ(quits, 0) << "a run that never started does not quit the game";
  }
  {
    SCOPED_TRACE("offscreen with no end");
    frontend::WindowOptions o;
    // With neither a screenshot nor shouldQuit nothing would ever stop this run, so it has to be
    // refused instead of looping.
    o.offscreen = true;
    EXPECT_EQ(frontend::RunWindowed(o), frontend::kRunFailed);
  }
  {
    SCOPED_TRACE("unwritable screenshot");
    frontend::WindowOptions o;
    o.offscreen = true;
    // SetUp makes only the scratch folder itself, so this subfolder does not exist and the write
    // fails.
    o.screenshotPath = PathFor("missing-folder/shot.png");
    o.screenshotAfter = 0;
    EXPECT_EQ(frontend::RunWindowed(o), frontend::kRunScreenshotFailed);
  }
}

// GL_RENDERER as Mesa's processor-drawn drivers and some real ones name themselves.
TEST(SdlRendererChoice, SoftwareRasterisersAreKnownByTheirGlRendererName) {
  // The capitals of the last name call for a match that ignores case.
  for (const char* software : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
                               "Mesa X11 swrast", "LLVMPIPE"})
    EXPECT_TRUE(frontend::IsSoftwareRasteriser(software)) << software;
  // The AMD card's name mentions LLVM and the Intel one Mesa, so neither word alone may mark a
  // renderer as software.
  for (const char* card : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
                           "NVIDIA GeForce GTX 1080/PCIe/SSE2", "virgl", ""})
    EXPECT_FALSE(frontend::IsSoftwareRasteriser(card)) << card;
}

}  // namespace
