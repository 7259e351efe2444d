// The shared popup animations: the close button's bounce, the backdrop's fade, the removal
// one second into the closing, and the back key in its three modes.
#include "app/popup_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input.hpp"
#include "engine/time.hpp"
#include "support/engine_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;
using engine::Ref;
using testsupport::EngineTest;

namespace {

// The curves written out independently of the engine's own.
float OutExpo(float f) { return f >= 1 ? 1 : 1 - std::pow(2.0f, -10 * f); }
float InExpo(float f) { return f <= 0 ? 0 : std::pow(2.0f, 10 * (f - 1)); }
float OutBounce(float f) {
  const float k = 7.5625f;
  if (f < 1 / 2.75f) return k * f * f;
  if (f < 2 / 2.75f) return k * (f - 1.5f / 2.75f) * (f - 1.5f / 2.75f) + 0.75f;
  if (f < 2.5f / 2.75f) return k * (f - 2.25f / 2.75f) * (f - 2.25f / 2.75f) + 0.9375f;
  return k * (f - 2.625f / 2.75f) * (f - 2.625f / 2.75f) + 0.984375f;
}

// Every screen's values, spelled out here so a wrong constant is caught, not echoed.
struct ScreenCase {
  const char* name;
  PopupValues values;
  float rest, delay, opening, closing;
  BackKey back;
  const char* command;
};
const ScreenCase kScreens[] = {
    {"table chooser", popup::kTableChooser, 200, 0, 0.3f, 0.2f, BackKey::Closes, ""},
    {"custom stake", popup::kCustomStake, 160, 0.5f, 0.4f, 0.2f, BackKey::NotHandled, ""},
    {"settings", popup::kSettings, 190, 0.5f, 0.3f, 0.2f, BackKey::RunsCommand, "back"},
    {"rules", popup::kRules, 195, 0.5f, 0.3f, 0.2f, BackKey::RunsCommand, "close"},
    {"profile", popup::kProfile, 200, 0.5f, 0.3f, 0.3f, BackKey::NotHandled, ""},
    {"more games", popup::kMoreGames, 180, 0.5f, 0.3f, 0.2f, BackKey::NotHandled, ""},
    {"hi-lo", popup::kHiLo, 190, 0.5f, 0.3f, 0.3f, BackKey::NotHandled, ""},
};

// A screen whose close path can be observed, as the table chooser adds its click sound there.
class CountingPanel : public PopupPanel {
 public:
  using PopupPanel::PopupPanel;
  int closes = 0;
  void onCloseScreen() override {
    ++closes;
    PopupPanel::onCloseScreen();
  }
};

constexpr float kCloseX = 37;

class PopupPanelTest : public EngineTest {
 protected:
  // A popup as a template builds it: the close button sits at its rest place in the body.
  CountingPanel* Make(const PopupValues& values, bool withCloseButton = true) {
    Node* root = NewNode("Popup");
    root->size = {1280, 720};
    auto* p = root->AddComponent<CountingPanel>(values);
    p->_blurBG = NewNode("Backdrop", root);
    Node* body = NewNode("Body", root);
    p->_blurPopup = body;
    if (withCloseButton) {
      Node* close = NewNode("Close", body);
      close->localPosition = {kCloseX, values.closeRestY, 0};
      p->closeBtn = close;
    }
    screen = root;
    return p;
  }
  // Advances to `at` seconds of game time.
  static void At(double at) { Engine::FastForward(at - engine::Time::time); }
  static void PressBack() {
    engine::Input::QueueKey(engine::KeyCode::Escape);
    Engine::Step(0);
  }
  Ref<Node> screen;
};

TEST_F(PopupPanelTest, CloseButtonDropsInWithABounceAfterTheOpeningDelay) {
  for (const auto& c : kScreens) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    CountingPanel* p = Make(c.values);
    Engine::Step(0);
    EXPECT_EQ(p->closeBtn->localPosition.y, 350.0f);
    if (c.delay > 0) {
      At(c.delay - 0.01);
      EXPECT_EQ(p->closeBtn->localPosition.y, 350.0f);
    }
    // The first touch of the rest position, the top of the first bounce, and late in the fall.
    for (float f : {0.2f, 1 / 2.75f, 1.5f / 2.75f, 0.9f}) {
      At(c.delay + f * c.opening);
      EXPECT_NEAR(p->closeBtn->localPosition.y, 350 + (c.rest - 350) * OutBounce(f), 0.05f) << "f=" << f;
    }
    At(c.delay + c.opening);
    EXPECT_EQ(p->closeBtn->localPosition.y, c.rest);
    At(c.delay + c.opening + 1);
    EXPECT_EQ(p->closeBtn->localPosition.y, c.rest);
    EXPECT_EQ(p->closeBtn->localPosition.x, kCloseX);
    EXPECT_EQ(p->_blurPopup->opacity, 1.0f);
  }
}

TEST_F(PopupPanelTest, CloseButtonNeverPassesItsRestPositionFrameByFrame) {
  for (const auto& c : kScreens) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    CountingPanel* p = Make(c.values);
    const float range = 350 - c.rest;
    float lowest = 350, rebound = 0;
    for (int frame = 0; engine::Time::time < c.delay + c.opening + 0.1; ++frame) {
      Engine::Step(1.0 / 240);
      float y = p->closeBtn->localPosition.y;
      ASSERT_GE(y, c.rest) << "frame " << frame;
      ASSERT_LE(y, 350.0f) << "frame " << frame;
      lowest = std::min(lowest, y);
      if (lowest < c.rest + 0.15f * range) rebound = std::max(rebound, y - lowest);
    }
    // A bounce, not a plain ease: it comes back up a quarter of the way after touching down.
    EXPECT_GT(rebound, 0.2f * range);
    EXPECT_EQ(p->closeBtn->localPosition.y, c.rest);
  }
}

TEST_F(PopupPanelTest, BackdropDarkensForTwoSecondsWhileTheBodyStaysOpaque) {
  CountingPanel* p = Make(popup::kSettings);
  p->_blurBG->opacity = 0.8f;     // whatever the template left there
  p->_blurPopup->opacity = 0.3f;
  Engine::Step(0);
  EXPECT_EQ(p->_blurBG->opacity, 0.0f);
  EXPECT_EQ(p->_blurPopup->opacity, 1.0f);
  float previous = 0;
  for (double t : {0.2, 1.0, 1.9}) {
    At(t);
    float o = p->_blurBG->opacity;
    EXPECT_NEAR(o, OutExpo(static_cast<float>(t / 2)), 1e-4f) << t;
    EXPECT_GT(o, previous) << t;
    previous = o;
  }
  EXPECT_LT(previous, 1.0f);  // still darkening at 1.9 s
  At(2.0);
  EXPECT_EQ(p->_blurBG->opacity, 1.0f);
  EXPECT_EQ(p->_blurPopup->opacity, 1.0f);
}

TEST_F(PopupPanelTest, ClosingFadesAndRemovesTheScreenOneSecondLater) {
  for (const auto& c : kScreens) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    CountingPanel* p = Make(c.values);
    At(3);
    const double t0 = engine::Time::time;
    p->onCloseScreen();
    // Checks in time order; each reads the popup as it is at that instant.
    std::vector<std::pair<double, std::function<void()>>> checks = {
        {c.closing / 2,
         [&] { EXPECT_NEAR(p->closeBtn->localPosition.y, c.rest + (350 - c.rest) * InExpo(0.5f), 0.05f); }},
        {c.closing, [&] { EXPECT_EQ(p->closeBtn->localPosition.y, 350.0f); }},
        {0.29, [&] { EXPECT_EQ(p->_blurPopup->opacity, 1.0f); }},
        {0.5, [&] { EXPECT_NEAR(p->_blurPopup->opacity, 1 - OutExpo(0.5f), 1e-4f); }},
        {0.7, [&] { EXPECT_EQ(p->_blurPopup->opacity, 0.0f); }},
        {0.999,
         [&] {
           ASSERT_TRUE(screen);
           EXPECT_FALSE(screen->IsDestroying());
           EXPECT_NEAR(p->_blurBG->opacity, 1 - OutExpo(0.999f / 2), 1e-4f);
           EXPECT_GT(p->_blurBG->opacity, 0.03f);  // still partly dark as it goes
         }},
        {1.0, [&] { EXPECT_FALSE(screen); }},
    };
    std::stable_sort(checks.begin(), checks.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [dt, check] : checks) {
      At(t0 + dt);
      SCOPED_TRACE(dt);
      check();
    }
  }
}

TEST_F(PopupPanelTest, ClosingDuringTheOpeningNeverJumpsBack) {
  struct Case {
    const char* name;
    PopupValues values;
    double closeAt;
  };
  // Mid-bounce with the backdrop half dark; and before the close button has started to drop.
  const Case cases[] = {{"mid-bounce", popup::kTableChooser, 0.2}, {"before the drop", popup::kSettings, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    CountingPanel* p = Make(c.values);
    At(c.closeAt);
    float backdrop = p->_blurBG->opacity, body = p->_blurPopup->opacity, y = p->closeBtn->localPosition.y;
    ASSERT_GT(backdrop, 0.0f);
    p->onCloseScreen();
    while (screen) {
      Engine::Step(1.0 / 60);
      if (!screen) break;
      ASSERT_LE(p->_blurBG->opacity, backdrop) << engine::Time::time;
      ASSERT_LE(p->_blurPopup->opacity, body) << engine::Time::time;
      ASSERT_GE(p->closeBtn->localPosition.y, y) << engine::Time::time;
      backdrop = p->_blurBG->opacity;
      body = p->_blurPopup->opacity;
      y = p->closeBtn->localPosition.y;
    }
    EXPECT_NEAR(engine::Time::time, c.closeAt + 1.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(y, 350.0f);
  }
}

TEST_F(PopupPanelTest, BackKeyFollowsEachScreensMode) {
  for (const auto& c : kScreens) {
    SCOPED_TRACE(c.name);
    Engine::Reset();
    CountingPanel* p = Make(c.values);
    std::vector<std::string> commands;
    p->commandHandler = [&commands, p](const std::string& command) {
      commands.push_back(command);
      p->onCloseScreen();
    };
    At(0.5);
    EXPECT_FALSE(p->IsClosing());  // frames without the key leave it open
    PressBack();
    const double pressed = engine::Time::time;
    switch (c.back) {
      case BackKey::NotHandled:
        At(pressed + 1.5);
        ASSERT_TRUE(screen);
        EXPECT_FALSE(p->IsClosing());
        EXPECT_EQ(p->closes, 0);
        EXPECT_EQ(p->_blurPopup->opacity, 1.0f);
        EXPECT_TRUE(commands.empty());
        break;
      case BackKey::Closes:
        EXPECT_EQ(p->closes, 1);
        EXPECT_TRUE(commands.empty());
        break;
      case BackKey::RunsCommand:
        EXPECT_EQ(commands, std::vector<std::string>{c.command});
        break;
    }
    if (c.back == BackKey::NotHandled) continue;
    EXPECT_TRUE(p->IsClosing());
    At(pressed + 0.999);
    EXPECT_TRUE(screen);
    At(pressed + 1.0);
    EXPECT_FALSE(screen);
  }
}

TEST_F(PopupPanelTest, EveryBackPressRestartsClosingButTheFirstRemovalStands) {
  CountingPanel* p = Make(popup::kTableChooser);
  At(1);
  PressBack();
  const double first = engine::Time::time;
  At(first + 0.5);
  float body = p->_blurPopup->opacity, backdrop = p->_blurBG->opacity;
  PressBack();
  EXPECT_EQ(p->closes, 2);
  // The restarted fades go on from where the first had got to.
  At(first + 0.9);
  EXPECT_LE(p->_blurPopup->opacity, body);
  EXPECT_LT(p->_blurBG->opacity, backdrop);
  At(first + 0.999);
  EXPECT_TRUE(screen);
  At(first + 1.0);
  EXPECT_FALSE(screen);
  // The second removal finds nothing left; later presses reach nothing.
  At(first + 2.0);
  PressBack();
  At(first + 3.0);
  EXPECT_FALSE(screen);
}

TEST_F(PopupPanelTest, ClosedBeforeItsFirstFrameItDoesNotOpen) {
  CountingPanel* p = Make(popup::kSettings);
  p->onCloseScreen();
  At(0.99);
  ASSERT_TRUE(screen);
  EXPECT_EQ(p->closeBtn->localPosition.y, 350.0f);
  EXPECT_NEAR(p->_blurBG->opacity, 1 - OutExpo(0.99f / 2), 1e-4f);
  At(1.0);
  EXPECT_FALSE(screen);
}

TEST_F(PopupPanelTest, AScreenCanDoItsOwnStepBeforeTheRemoval) {
  struct ShrinkingPanel : PopupPanel {
    using PopupPanel::PopupPanel;
    std::vector<double>* calls = nullptr;
    void CloseScreen() override {
      calls->push_back(engine::Time::time);
      PopupPanel::CloseScreen();
    }
  };
  Node* root = NewNode("Popup");
  auto* p = root->AddComponent<ShrinkingPanel>(popup::kCustomStake);
  p->_blurBG = NewNode("Backdrop", root);
  std::vector<double> calls;
  p->calls = &calls;
  Ref<Node> alive(root);
  At(2.5);
  p->onCloseScreen();
  At(3.49);
  EXPECT_TRUE(calls.empty());
  At(3.5);
  EXPECT_EQ(calls, std::vector<double>{3.5});
  EXPECT_FALSE(alive);
}

// The result popup's closing: no close button, and its own step instead of a removal.
TEST_F(PopupPanelTest, ClosingFadesAloneCallBackAfterOneSecondWithoutRemoving) {
  Node* root = NewNode("Result");
  auto* owner = root->AddComponent<testsupport::Probe>();
  Node* backdrop = NewNode("Backdrop", root);
  Node* body = NewNode("Body", root);
  Engine::Step(0);
  std::vector<double> calls;
  std::vector<engine::Tween> fades;
  fades = popup::StartClosingFades(
      *owner, [backdrop](float v) { backdrop->opacity = v; }, [body](float v) { body->opacity = v; },
      [&] {
        calls.push_back(engine::Time::time);
        for (auto& t : fades) t.Cancel();  // hidden now: the backdrop fade is cut short
      });
  At(0.29);
  EXPECT_EQ(body->opacity, 1.0f);
  EXPECT_NEAR(backdrop->opacity, 1 - OutExpo(0.29f / 2), 1e-4f);
  At(0.7);
  EXPECT_EQ(body->opacity, 0.0f);
  At(0.99);
  EXPECT_TRUE(calls.empty());
  At(1.0);
  ASSERT_EQ(calls, std::vector<double>{1.0});
  const float cut = backdrop->opacity;
  EXPECT_NEAR(cut, 1 - OutExpo(0.5f), 0.002f);  // as last drawn, within a frame of the cut
  At(3);
  EXPECT_EQ(backdrop->opacity, cut);
  EXPECT_FALSE(root->IsDestroying());
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
