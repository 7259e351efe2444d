// A lobby nobody touches comes to rest: its ornaments stop, so its picture stops changing and
// the window has nothing to draw; any input brings them back, and while the user is about they
// move as they always do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/app_fixture.hpp"
#include "canvas.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"
#include "frontend/sdl/renderer.hpp"
#include "frontend/sdl/scene_signature.hpp"

namespace {

using engine::Node;

constexpr double kFrame = 1.0 / 60;
constexpr double kRestAfter = 10;  // seconds untouched before the lobby rests

class QuietLobbyTest : public testsupport::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Boot();
    RunUntilLobby();
    play = engine::Engine::Find("Dashboard/PlayNow");
    disc = engine::Engine::Find("Dashboard/WheelButton/open/Wheel/Disc");
    ASSERT_TRUE(play);
    ASSERT_TRUE(disc);
    Touch();
  }

  // What the ornaments show, one frame after another.
  struct Sample {
    float scale, angle;
    uint64_t scene;
  };
  Sample Now() const {
    return {play->localScale.x, disc->localEulerAngles.z, frontend::SceneSignature(engine::Engine::SceneRoot())};
  }
  std::vector<Sample> Frames(double seconds) {
    std::vector<Sample> out;
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) {
      engine::Engine::Step(kFrame);
      out.push_back(Now());
    }
    return out;
  }
  // A mouse moving over an empty corner of the lobby: input that presses nothing. The next
  // frame delivers it.
  void Touch() {
    engine::Input::QueuePointerMove({-630, -350}, engine::Time::realtimeSinceStartup, engine::PointerKind::Mouse);
  }
  // The wheel turns every frame; the breath may read the same on the two frames either side
  // of its peak or trough, never on three.
  static bool Moving(const std::vector<Sample>& frames) {
    for (size_t i = 1; i < frames.size(); ++i) {
      if (frames[i].angle == frames[i - 1].angle) return false;
      if (i >= 2 && frames[i].scale == frames[i - 1].scale && frames[i].scale == frames[i - 2].scale) return false;
    }
    return frames.size() >= 3;
  }
  static bool Still(const std::vector<Sample>& frames) {
    for (const Sample& f : frames)
      if (f.scale != frames.front().scale || f.angle != frames.front().angle || f.scene != frames.front().scene)
        return false;
    return !frames.empty();
  }

  Node* play = nullptr;
  Node* disc = nullptr;
};

TEST_F(QuietLobbyTest, LeftUntouchedItComesToRestAndTheNextInputStartsItAgain) {
  EXPECT_TRUE(Moving(Frames(kRestAfter - 0.5))) << "the button breathes and the wheel turns every frame until then";
  // The ten seconds pass; the button breathes out to its own size, which takes at most one
  // breath (2 pi / 2.2 seconds).
  Frames(0.5 + 2.9);
  const std::vector<Sample> rest = Frames(20);
  EXPECT_TRUE(Still(rest)) << "a lobby at rest shows the very same picture frame after frame";
  EXPECT_FLOAT_EQ(rest.front().scale, 1.0f) << "the button rests at its own size, not half-way through a breath";

  Touch();
  const std::vector<Sample> after = Frames(1);
  EXPECT_TRUE(Moving(after)) << "the first input after the rest starts both again";
  EXPECT_GT(after.back().scale, 1.0f);
}

TEST_F(QuietLobbyTest, TheOrnamentsNeverJumpWhenTheyStopOrStart) {
  // A breath changes the scale by at most amount / 2 x speed each second; the wheel turns 24
  // degrees a second. Anything larger between two frames is a jump the eye would see.
  constexpr float kMaxScaleStep = 0.03f * 0.5f * 2.2f * static_cast<float>(kFrame) * 1.01f;
  constexpr float kMaxAngleStep = 24 * static_cast<float>(kFrame) * 1.01f;
  std::vector<Sample> frames = Frames(kRestAfter + 4);
  Touch();
  for (const Sample& f : Frames(2)) frames.push_back(f);
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_LE(std::fabs(frames[i].scale - frames[i - 1].scale), kMaxScaleStep) << "frame " << i;
    EXPECT_LE(std::fabs(frames[i].angle - frames[i - 1].angle), kMaxAngleStep) << "frame " << i;
  }
}

TEST_F(QuietLobbyTest, AUserWhoKeepsComingBackNeverSeesThemStop) {
  // Input every few seconds for over a minute: never ten seconds untouched.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_TRUE(Moving(Frames(7)));
    Touch();
  }
}

// The software renderer draws only what changed since the frame before, over what that frame
// left: frame after frame of the moving lobby, then Play Now and the match's first moves, the
// picture it keeps is the one a fresh renderer draws whole.
TEST_F(QuietLobbyTest, DrawnWhereItChangedEachFrameShowsWhatAWholeDrawingShows) {
  fetest::SoftwareCanvas kept;
  // Both show the same deck: a whole drawing waits for the one wanted, so this one does too.
  kept.renderer().WaitForCards(true);
  auto same = [](const engine::Image& a, const engine::Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
  };
  auto compare = [&](int frames, int every) {
    for (int i = 0; i < frames; ++i) {
      for (int k = 0; k < every; ++k) {
        engine::Engine::Step(kFrame);
        if (k + 1 < every) kept.Draw();  // drawn, as the window would, but not compared
      }
      const engine::Image shown = kept.Draw();
      ASSERT_TRUE(same(shown, frontend::RenderToImage(1280, 720))) << "frame " << i;
    }
  };
  {
    SCOPED_TRACE("the lobby, its button breathing and its wheel turning");
    compare(6, 1);
  }
  {
    SCOPED_TRACE("into a match");
    EXPECT_NE(driver.Execute("tap Dashboard/PlayNow").find("\"ok\":true"), std::string::npos);
    compare(8, 12);
  }
}

}  // namespace
