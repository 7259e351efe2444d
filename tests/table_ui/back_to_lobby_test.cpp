// The in-match menu on the real match screen: the back key, the two switches, the slides and
// the way to the exit confirmation.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/time.hpp"
#include "layouts/match_panels.hpp"
#include "support/match_harness.hpp"
#include "table_ui/back_to_lobby.hpp"

namespace {

using Json = nlohmann::json;

// Added to a wait it passes an event, and taken off it stops just short: at 0.3 - kEps = 0.298 s a
// 0.3 s slide is still running, and 2 * kEps later it is over.
constexpr double kEps = 2e-3;  // the harness steps from event to event, at worst 1 ms apart

// One request to show an alert, with the node it was meant for and the engine time it came.
struct AlertSeen {
  engine::Node* parent;
  AlertRequest request;
  double at;
};

class BackToLobbyTest : public testsupport::MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    OpenTable(100, false);
    engine::Node* playing = engine::Engine::Find("Playing");
    ASSERT_NE(playing, nullptr);
    // Built only when the table did not bring its own menu, so that there are never two under the
    // same path.
    if (!engine::Engine::Find("Playing/Menu")) layouts::BuildBackToLobby(*playing);
    ASSERT_NE(BackToLobby::Inst, nullptr);
    // Requests end up in the list instead of on the screen, where a test can check parent, text
    // and time. The function holds this fixture, so it must not be called after the fixture is
    // gone.
    GameUtility::seams.showAlert = [this](engine::Node& parent, const AlertRequest& r) {
      alerts.push_back({&parent, r, engine::Time::time});
    };
    // Past the boot and the deal, to the user's first bid, where the match waits for a finger.
    ASSERT_TRUE(RunUntil([] { return BidSelectPopup::Inst && BidSelectPopup::Inst->IsAsking(); }, 30));
  }

  BackToLobby& Menu() { return *BackToLobby::Inst; }
  float PanelX() { return Menu()._rect->localPosition.x; }
  bool BackdropShown() { return Menu()._blurBG->activeSelf(); }
  engine::SpritePtr Shown(const engine::Ref<engine::Node>& n) { return n->image()->sprite; }
  // Both switches share one pair of pictures: index 0 for on, index 1 for off.
  engine::SpritePtr Picture(bool on) { return Menu().sounds[on ? 0 : 1]; }
  // Counts over the whole audio log by clip name, whichever button made the sound, so tests
  // compare a count from before with one from after.
  int Clicks() const {
    int n = 0;
    for (auto& p : audio->played) n += p.clip == GameUtility::Inst->_Clips[0]->name;
    return n;
  }
  // Returns the path of the node the finger landed on, or an empty string if the answer names
  // none. That node may be a child of the target, which is why callers check only that the result
  // starts with the path they tapped.
  std::string TapAt(const std::string& path) {
    Json answer = Json::parse(driver.Execute("tap " + path));
    EXPECT_TRUE(answer["ok"].get<bool>()) << path;
    return answer.value("hit", "");
  }
  void Open() {
    EXPECT_EQ(TapAt("Playing/MenuButton").rfind("Playing/MenuButton", 0), 0u) << "the menu button is on top";
    // The slide in takes 0.4 s; a caller finds the panel at rest.
    engine::Engine::FastForward(0.4 + kEps);
  }
  // The panel's position over `seconds` of frames; the first and last samples bound the slide.
  std::vector<float> Frames(double seconds) {
    std::vector<float> xs;
    const double end = engine::Time::time + seconds;
    while (engine::Time::time < end - 1e-9) {
      // The last step is cut short to finish exactly at the end: 0.302 s gives 18 frames of 1/60 s
      // and one of 2 ms. The 1e-9 in the loop condition keeps a rounding remainder from adding
      // another sample.
      engine::Engine::Step(std::min(1.0 / 60, end - engine::Time::time));
      xs.push_back(PanelX());
    }
    return xs;
  }

  std::vector<AlertSeen> alerts;
};

// The back key gives one click and ends with a closed menu from either state, without touching a
// switch or asking to leave the table.
TEST_F(BackToLobbyTest, BackKeyAlwaysClicksAndLeavesTheMenuClosed) {
  struct Row {
    const char* why;
    bool openFirst;
  } rows[] = {{"while closed", false}, {"while open", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    if (r.openFirst) {
      Open();
      ASSERT_EQ(PanelX(), BackToLobby::kOpenX);
      ASSERT_TRUE(BackdropShown());
    }
    // Taken afresh in each row, since both rows run on the same table and the state carries over.
    const bool sound = G().isSound, vibrate = G().isVibrate;
    const engine::SpritePtr soundPic = Shown(Menu().soundOnOff), vibratePic = Shown(Menu().viabrateOnOff);
    const int clicks = Clicks();
    ASSERT_TRUE(Json::parse(driver.Execute("back"))["ok"].get<bool>());
    EXPECT_EQ(Clicks(), clicks + 1);
    std::vector<float> xs = Frames(0.3 + kEps);
    if (!r.openFirst) {
      // Every frame is checked, because a slide that started and came back would not show at the
      // end.
      for (float x : xs) EXPECT_EQ(x, BackToLobby::kClosedX) << "a closed panel stays put";
      EXPECT_FALSE(BackdropShown());
    }
    EXPECT_EQ(PanelX(), BackToLobby::kClosedX);
    EXPECT_FALSE(BackdropShown());
    EXPECT_EQ(G().isSound, sound);
    EXPECT_EQ(G().isVibrate, vibrate);
    EXPECT_EQ(Shown(Menu().soundOnOff), soundPic);
    EXPECT_EQ(Shown(Menu().viabrateOnOff), vibratePic);
    EXPECT_TRUE(alerts.empty());
  }
}

// The click depends on the sound setting as it stood before the flip. Turning sound off from on
// gives 1 click, turning it on from off gives 0, and the vibration switch follows the same rule
// without changing the sound setting.
TEST_F(BackToLobbyTest, SwitchesFlipAndTheClickFollowsTheSoundSettingFromBeforeThePress) {
  struct Row {
    const char* why;
    const char* button;
    bool soundBefore, vibrateBefore;
    int clicks;
    bool soundAfter, vibrateAfter;
  } rows[] = {
      {"sound on to off clicks", "Sound", true, true, 1, false, true},
      {"sound off to on is silent", "Sound", false, true, 0, true, true},
      {"vibration off with sound on clicks", "Vibrate", true, true, 1, true, false},
      {"vibration on with sound off is silent", "Vibrate", false, false, 0, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    // Set before the menu opens, since opening is what brings the pictures in line with the
    // settings.
    G().isSound = r.soundBefore;
    G().isVibrate = r.vibrateBefore;
    Open();
    EXPECT_EQ(Shown(Menu().soundOnOff), Picture(r.soundBefore)) << "opening shows the settings";
    EXPECT_EQ(Shown(Menu().viabrateOnOff), Picture(r.vibrateBefore));
    // Counted after opening, so that only the switch's own sound can make the difference.
    const int clicks = Clicks();
    const std::string path = std::string("Playing/Menu/Panel/") + r.button;
    EXPECT_EQ(TapAt(path).rfind(path, 0), 0u);
    EXPECT_EQ(Clicks(), clicks + r.clicks);
    EXPECT_EQ(G().isSound, r.soundAfter);
    EXPECT_EQ(G().isVibrate, r.vibrateAfter);
    EXPECT_EQ(Shown(Menu().soundOnOff), Picture(r.soundAfter));
    EXPECT_EQ(Shown(Menu().viabrateOnOff), Picture(r.vibrateAfter));
    EXPECT_EQ(PanelX(), BackToLobby::kOpenX) << "a switch leaves the menu open";
    // The next row opens the menu again and needs the menu button on top, so this one must end
    // with the backdrop gone.
    TapAt("Playing/Menu/Panel/Close");
    engine::Engine::FastForward(0.3 + kEps);
    ASSERT_FALSE(BackdropShown());
  }
}

TEST_F(BackToLobbyTest, LobbyClosesTheMenuAndAsksToLeaveThreeTenthsOfASecondLaterOnce) {
  struct Row {
    const char* why;
    int taps;
  } rows[] = {{"one tap", 1}, {"a double tap", 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    // The rows share one fixture; an alert left from the first would spoil the count of the
    // second.
    alerts.clear();
    Open();
    const int clicks = Clicks();
    const double t0 = engine::Time::time;
    if (r.taps == 1) {
      TapAt("Playing/Menu/Panel/Lobby");
    } else {
      ASSERT_TRUE(Json::parse(driver.Execute("doubletap Playing/Menu/Panel/Lobby"))["ok"].get<bool>());
    }
    EXPECT_EQ(Clicks(), clicks + r.taps);
    // Measured from the time before the first tap, not from now, because the gesture itself may
    // have used up some time. This stops at 0.298 s, and the step below goes on to 0.302 s.
    engine::Engine::FastForward(t0 + 0.3 - kEps - engine::Time::time);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(BackdropShown());
    engine::Engine::FastForward(2 * kEps);
    ASSERT_EQ(alerts.size(), 1u);
    // After a double tap the panel's place is checked only at the end, once a further second has
    // passed.
    if (r.taps == 1) {
      EXPECT_EQ(PanelX(), BackToLobby::kClosedX);
      EXPECT_FALSE(BackdropShown());
    }
    const AlertSeen& a = alerts[0];
    EXPECT_NEAR(a.at, t0 + 0.3, kEps);
    EXPECT_EQ(a.parent, PS().PlayingPrefebParent.get());
    EXPECT_EQ(a.request.title, "Exit Table");
    EXPECT_EQ(a.request.message, "Do you want to leave this table !!");
    EXPECT_FALSE(a.request.ok);
    EXPECT_TRUE(a.request.cancel);
    EXPECT_TRUE(a.request.yes);
    // Leaves time for a second alert, which the second tap of a pair could have set off late.
    engine::Engine::FastForward(1);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(PanelX(), BackToLobby::kClosedX);
    EXPECT_FALSE(BackdropShown());
  }
}

struct Rect {
  float x0, y0, x1, y1;
  // Strict comparisons: rectangles that only share an edge, such as 0 to 10 and 10 to 20, do not
  // overlap.
  bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
Rect WorldRect(const engine::Node& n) {
  const engine::Affine m = n.WorldMatrix();
  // The node's own corner measured from its pivot: a width of 100 with the pivot at 0.5 runs from
  // -50 to 50.
  const float lx = -n.pivot.x * n.size.x, ly = -n.pivot.y * n.size.y;
  // Starts inside out so that the first corner sets all four sides. The result is the upright box
  // around the four transformed corners, which for a turned node is larger than the node.
  Rect r{1e9f, 1e9f, -1e9f, -1e9f};
  for (engine::Vec2 c : {engine::Vec2{lx, ly}, engine::Vec2{lx + n.size.x, ly}, engine::Vec2{lx, ly + n.size.y},
                         engine::Vec2{lx + n.size.x, ly + n.size.y}}) {
    engine::Vec2 w = m.Apply(c);
    r = {std::min(r.x0, w.x), std::min(r.y0, w.y), std::max(r.x1, w.x), std::max(r.y1, w.y)};
  }
  return r;
}
void CollectButtons(const engine::Node& n, const engine::Node* skip, std::vector<const engine::Node*>& out) {
  // Leaves out the whole branch under a skipped or inactive node, so buttons in a hidden popup do
  // not count as neighbours.
  if (&n == skip || !n.activeSelf()) return;
  if (n.button()) out.push_back(&n);
  for (auto& c : n.children()) CollectButtons(*c, skip, out);
}

// Every command of the header lies in the header strip, on the canvas, clear of every other
// button and of the header's labels; the menu's stays above the screen's popups.
TEST_F(BackToLobbyTest, HeaderCommandsSitInTheHeaderOverNothingElse) {
  const engine::Node* header = engine::Engine::Find("Playing/Header");
  ASSERT_NE(header, nullptr);
  // The menu button hangs directly under the screen rather than in the header, so it is added by
  // hand, in front of the header's own.
  std::vector<const engine::Node*> commands{engine::Engine::Find("Playing/MenuButton")};
  for (auto& c : header->children())
    if (c->button()) commands.push_back(c.get());
  std::vector<std::string> names;
  // A missing button becomes "?", which makes the comparison below fail and end the test before
  // the null pointer is used.
  for (const engine::Node* c : commands) names.push_back(c ? c->name : "?");
  ASSERT_EQ(names, (std::vector<std::string>{"MenuButton", "Hint", "Last", "Share", "Rate", "Settings", "Exit"}));
  const Rect strip = WorldRect(*header);
  for (const engine::Node* mine : commands) {
    SCOPED_TRACE(mine->Path());
    const Rect r = WorldRect(*mine);
    EXPECT_TRUE(r.x0 >= strip.x0 && r.x1 <= strip.x1 && r.y0 >= strip.y0 && r.y1 <= strip.y1) << "in the strip";
    EXPECT_TRUE(r.x0 >= -640 && r.x1 <= 640) << "on the canvas";
    std::vector<const engine::Node*> others;
    CollectButtons(*engine::Engine::Find("Playing"), mine, others);
    // With no other buttons found, the overlap loop would pass without checking anything.
    ASSERT_FALSE(others.empty());
    for (const engine::Node* other : others) EXPECT_FALSE(r.Overlaps(WorldRect(*other))) << other->Path();
    for (const char* label : {"TeamA", "TeamB", "HighBid", "Pot"})
      EXPECT_FALSE(r.Overlaps(WorldRect(*header->Find(label)))) << label;
  }
}

// Follows the panel frame by frame through both slides, since the overshoot and the backing off
// can't be seen from the resting places alone.
TEST_F(BackToLobbyTest, PanelBouncesInToItsOpenPlaceAndBacksOffBeforeSlidingOut) {
  ASSERT_EQ(engine::Engine::Find("Playing/Menu/Panel")->localPosition.x, -655.0f);
  EXPECT_TRUE(TapAt("Playing/MenuButton").rfind("Playing/MenuButton", 0) == 0);
  EXPECT_TRUE(BackdropShown());
  std::vector<float> in = Frames(0.4 + kEps);
  EXPECT_EQ(in.back(), BackToLobby::kOpenX);
  EXPECT_GT(*std::max_element(in.begin(), in.end()), BackToLobby::kOpenX) << "easeOutBack overshoots";
  // Of about 25 samples this is index 6, some 0.117 s into the 0.4 s slide, before the curve first
  // passes its goal.
  EXPECT_LT(in[in.size() / 4], BackToLobby::kOpenX) << "still on its way at a quarter";

  TapAt("Playing/Menu/Panel/Close");
  // Ends 2 ms before the slide does, so the backdrop must still be up; the step of 2 * kEps below
  // carries it past the end.
  std::vector<float> out = Frames(0.3 - kEps);
  EXPECT_TRUE(BackdropShown()) << "the backdrop stays until the panel is out";
  EXPECT_GT(*std::max_element(out.begin(), out.end()), BackToLobby::kOpenX) << "easeInBack backs off first";
  engine::Engine::FastForward(2 * kEps);
  EXPECT_EQ(PanelX(), BackToLobby::kClosedX);
  EXPECT_FALSE(BackdropShown());
}

}  // namespace
