// The rules popup: paging by buttons and by swipes, the indicators, the back key and "play".
#include "screens/rules_script.hpp"

#include <gtest/gtest.h>

#include "app/preloader.hpp"
#include "engine/input.hpp"
#include "screens_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;

namespace {

constexpr const char* kRoot = "Dashboard/ScreenRoot/Rules";
std::string R(const std::string& rest) { return std::string(kRoot) + "/Popup/" + rest; }

class RulesTest : public testsupport::ScreensTest {
 protected:
  RulesScript& Open() {
    OpenFromLobby("help");
    EXPECT_NE(RulesScript::Inst, nullptr);
    return *RulesScript::Inst;
  }
  // A finger pressed at x = 0 and lifted `dx` to the side, in separate frames.
  static void Swipe(float dx) {
    engine::Input::QueuePointerDown({0, -120}, engine::Time::realtimeSinceStartup);
    Engine::Step(1.0 / 60);
    // The move halfway gives the finger a position between press and lift, as a real drag would;
    // the height stays the same, so the swipe is purely sideways.
    engine::Input::QueuePointerMove({dx / 2, -120}, engine::Time::realtimeSinceStartup);
    Engine::Step(1.0 / 60);
    engine::Input::QueuePointerUp({dx, -120}, engine::Time::realtimeSinceStartup);
    Engine::Step(1.0 / 60);
  }
  // Collects every indicator in the current page's colour, roundClr[1]. Returning a list lets a
  // test notice none or two lit as well as the wrong one.
  static std::vector<int> CurrentIndicators(const RulesScript& r) {
    std::vector<int> out;
    for (size_t i = 0; i < r.Rounds.size(); ++i)
      if (r.Rounds[i]->image()->color == r.roundClr[1]) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(RulesTest, OpensOnTheFirstPageWithTheRulesValues) {
  RulesScript& r = Open();
  EXPECT_FLOAT_EQ(r.page, 0);
  // The scroll runs from 0 to 1 over the six pages, so page n rests at n / 5.
  EXPECT_FLOAT_EQ(r.ScrollValue(), 0);
  EXPECT_FLOAT_EQ(r.closeBtn->localPosition.y, 195);
  EXPECT_EQ(r.Rounds.size(), 6u);
  EXPECT_EQ(CurrentIndicators(r), std::vector<int>{0});
  for (int i = 0; i < 6; ++i) EXPECT_NE(Find(R("Strip/Page" + std::to_string(i))), nullptr) << i;
  EXPECT_TRUE(Find(R("Strip/Page0"))->activeSelf());
  EXPECT_FALSE(Find(R("Strip/Page3"))->activeSelf()) << "pages far off the felt are not drawn";
}

TEST_F(RulesTest, TheButtonsTurnThePagesWithinTheirBounds) {
  RulesScript& r = Open();
  Run("tap " + R("back"));
  EXPECT_FLOAT_EQ(r.page, 0) << "no page before the first";
  Run("tap " + R("next"));
  Run("tap " + R("next"));
  EXPECT_FLOAT_EQ(r.page, 2);
  EXPECT_EQ(CurrentIndicators(r), std::vector<int>{2});
  Engine::FastForward(0.2);
  // The slide is over within 0.2 s, and page 2 rests at 2 / 5.
  EXPECT_NEAR(r.ScrollValue(), 0.4f, 1e-4);
  Engine::Step(1.0 / 60);  // the strip's pages are shown on the next frame
  EXPECT_TRUE(Find(R("Strip/Page2"))->activeSelf());
  EXPECT_FALSE(Find(R("Strip/Page0"))->activeSelf());
  // Three of the five taps lead from page 2 to page 5; the other two must change nothing.
  for (int i = 0; i < 5; ++i) Run("tap " + R("next"));
  EXPECT_FLOAT_EQ(r.page, 5);
  Engine::FastForward(0.3);
  EXPECT_NEAR(r.ScrollValue(), 1.0f, 1e-4);
  Run("tap " + R("next"));
  Engine::FastForward(0.3);
  EXPECT_FLOAT_EQ(r.page, 5);
  EXPECT_NEAR(r.ScrollValue(), 1.0f, 1e-4);
  Run("tap " + R("back"));
  Engine::FastForward(0.3);
  EXPECT_FLOAT_EQ(r.page, 4);
  EXPECT_NEAR(r.ScrollValue(), 0.8f, 1e-4);
}

// The page carries over from row to row. Exactly 150 to either side is not enough and 151 is; a
// swipe to the left goes forward. The -400 row moves from 1 to 2 only, so a long swipe still turns
// a single page.
TEST_F(RulesTest, SwipesBeyond150UnitsTurnThePage) {
  RulesScript& r = Open();
  struct Case {
    float dx;
    float page;
  } cases[] = {{-150, 0}, {150, 0}, {-151, 1}, {-400, 2}, {151, 1}, {149, 1}, {-151, 2}};
  for (const Case& c : cases) {
    Swipe(c.dx);
    Engine::FastForward(0.25);
    EXPECT_FLOAT_EQ(r.page, c.page) << c.dx;
    EXPECT_NEAR(r.ScrollValue(), c.page / 5, 1e-4) << c.dx;
    EXPECT_EQ(CurrentIndicators(r), std::vector<int>{static_cast<int>(c.page)}) << c.dx;
  }
}

TEST_F(RulesTest, TheBackKeyClosesAndPlayStartsAMatch) {
  RulesScript& r = Open();
  Run("back");
  // The popup reports that it is closing right away but stays for about a second, hence the wait
  // before Inst is checked.
  EXPECT_TRUE(r.IsClosing());
  Engine::FastForward(1.1);
  EXPECT_EQ(RulesScript::Inst, nullptr);

  Open();
  // Worked out before the tap, while the lobby is still there to be asked; the automatic choice is
  // an index into the stakes, not an amount.
  const int64_t stake = G().betOptions[static_cast<size_t>(Dashboard::Inst->fetchAutoassignChipToPlay())];
  Run("tap " + R("play"));
  ASSERT_NE(RulesScript::Inst, nullptr) << "the popup stays until the scene changes";
  Engine::FastForward(1.0);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
  // The match must have been set up with that stake as its boot.
  EXPECT_EQ(G()._tableInfo.boot_amount, stake) << "the lobby's automatic stake";
}

}  // namespace
