// The message dialog in the running game: how it opens, which buttons it shows, what each
// command does, and the back key with one dialog or several.
#include "screens/alert_ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/preloader.hpp"
#include "engine/input.hpp"
#include "engine/random.hpp"
#include "layouts/alert_layout.hpp"
#include "support/app_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;
using engine::Ref;

namespace {

// Boots the game to its lobby for each test, opens dialogs from ready-made requests and compares
// them with easing curves at exact moments of game time. The usual path is Show, a wait of half a
// second until the panel is full size, a tap, key or command, then checks measured from that
// moment. A Ref to the dialog's node turns false once the node is destroyed, which is how removal
// is observed. The dialogs share AlertUI::Inst, which follows the newest one, and the static
// showRewardedVideo callback, which the fixture clears around each test.
float OutExpo(float f) { return f >= 1 ? 1 : 1 - std::pow(2.0f, -10 * f); }
float InExpo(float f) { return f <= 0 ? 0 : std::pow(2.0f, 10 * (f - 1)); }

const AlertRequest kNotEnoughChips{"Alert", "You don't have enough chips"};
// The five flags choose buttons: the first is Ok, the middle two are Cancel and Yes, the last two
// are FreeChips and Close. A request that gives no flags shows Ok alone.
const AlertRequest kExitTable{"Exit Table", "Do you want to leave this table !!", false, true, true, false, false};
const AlertRequest kFreeChipsOffer{"Oopps!", "Watch a video for free chips", false, false, false, true, true};
const AlertRequest kEverything{"All", "Every button", true, true, true, true, true};

class AlertUITest : public testsupport::AppTest {
 protected:
  // The video callback is static and would outlive a test, so it is cleared here before the game
  // boots and again in TearDown. One test stores a lambda that refers to a local counter, which
  // must not be called after that test ends.
  void SetUp() override {
    AppTest::SetUp();
    AlertUI::showRewardedVideo = nullptr;
    Boot();
    RunUntilLobby();
  }
  void TearDown() override {
    AlertUI::showRewardedVideo = nullptr;
    AppTest::TearDown();
  }

  // Without a parent the dialog goes on the lobby's Dashboard node, so a test that is in the match
  // scene has to pass its own parent.
  AlertUI* Show(const AlertRequest& request, Node* parent = nullptr) {
    if (!parent) parent = Engine::Find("Dashboard");
    EXPECT_NE(parent, nullptr);
    return layouts::ShowAlert(*parent, request);
  }
  // Game seconds since `from`.
  static void After(double from, double seconds) { Engine::FastForward(from + seconds - engine::Time::time); }
  // The zero-length frame lets the tap be handled while the clock stands still, so a time read
  // just afterwards is the moment of the command.
  static void Tap(const Node& n) {
    automation::TapNode(n);
    Engine::Step(0);
  }
  static void PressBack() {
    engine::Input::QueueKey(engine::KeyCode::Escape);
    Engine::Step(0);
  }
  // Counts plays of the first clip since the audio record began, matched by name. The total keeps
  // growing, so tests compare it with a count taken just before the action.
  int ClicksHeard() const {
    int n = 0;
    for (auto& p : audio->played) n += p.clip == GameUtility::Inst->_Clips.at(0)->name;
    return n;
  }
  // An active child is not enough: the indicator's node must also be at full horizontal scale to
  // count as showing.
  bool BusyIndicatorOn() const {
    return Preloader::Inst && Preloader::Inst->child && Preloader::Inst->child->activeSelf() &&
           Preloader::Inst->node().localScale.x == 1.0f;
  }
};

TEST_F(AlertUITest, OpensWithTheBackdropFadingInAndThePanelGrowing) {
  AlertUI* a = Show(kNotEnoughChips);
  const double t0 = engine::Time::time;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(AlertUI::Inst, a);
  Node* dashboard = Engine::Find("Dashboard");
  EXPECT_EQ(&a->node(), dashboard->children().back().get());  // drawn above the lobby
  EXPECT_EQ(Engine::Find("Dashboard/Alert"), &a->node());
  EXPECT_EQ(a->_rect.get(), Engine::Find("Dashboard/Alert/Panel"));
  EXPECT_EQ(Engine::Find("Dashboard/Alert/Panel/Title")->text()->text, "Alert");
  EXPECT_EQ(Engine::Find("Dashboard/Alert/Panel/Message")->text()->text, "You don't have enough chips");
  EXPECT_EQ(a->title.get(), Engine::Find("Dashboard/Alert/Panel/Title"));
  EXPECT_EQ(a->msg.get(), Engine::Find("Dashboard/Alert/Panel/Message"));

  // A frame of no length applies the starting values: a clear backdrop and a panel of zero size.
  Engine::Step(0);
  EXPECT_EQ(a->_blurBG->opacity, 0.0f);
  EXPECT_EQ(a->_rect->localScale, engine::Vec3::zero());
  // Both animations start together but last 0.3 and 0.5 seconds. At 0.15 the fade is half done, 1
  // - 2^-5 = 0.96875, and the growth is three tenths done, 1 - 2^-3 = 0.875.
  After(t0, 0.15);
  EXPECT_NEAR(a->_blurBG->opacity, OutExpo(0.5f), 1e-4f);
  EXPECT_NEAR(a->_rect->localScale.x, OutExpo(0.3f), 1e-4f);
  EXPECT_EQ(a->_rect->localScale.x, a->_rect->localScale.y);
  // The backdrop finishes first, while the panel is still short of full size.
  After(t0, 0.3);
  EXPECT_EQ(a->_blurBG->opacity, 1.0f);
  EXPECT_LT(a->_rect->localScale.x, 1.0f);
  After(t0, 0.5);
  EXPECT_EQ(a->_rect->localScale, engine::Vec3::one());
  After(t0, 5);
  EXPECT_TRUE(AlertUI::Inst == a && !a->node().IsDestroying());  // waits for a command
}

TEST_F(AlertUITest, ShowsOnlyTheButtonsAskedForAndEachShownOneTakesTaps) {
  struct Case {
    const char* name;
    AlertRequest request;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"as the template", kNotEnoughChips, {"Ok"}},
      {"leave table", kExitTable, {"Yes", "Cancel"}},
      {"free chips offer", kFreeChipsOffer, {"FreeChips", "Close"}},
      {"every button", kEverything, {"Ok", "Yes", "FreeChips", "Cancel", "Close"}},
  };
  // Must keep the same order as the fields array below, because one index reads both.
  const std::vector<std::string> all = {"Ok", "Cancel", "Yes", "FreeChips", "Close"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertUI* a = Show(c.request);
    Ref<Node> root(&a->node());
    const Ref<Node> fields[] = {a->OkBtn, a->CancleBtn, a->YesBtn, a->FreeBtn, a->CloseBtn};
    // Lets the panel reach full size, so the raycasts below meet the buttons at their final
    // places.
    Engine::FastForward(0.5);
    std::vector<const Node*> visible;
    for (size_t i = 0; i < all.size(); ++i) {
      Node* b = a->_rect->Find(all[i]);
      ASSERT_NE(b, nullptr) << all[i];
      EXPECT_EQ(fields[i].get(), b) << all[i];
      bool wanted = std::find(c.shown.begin(), c.shown.end(), all[i]) != c.shown.end();
      EXPECT_EQ(b->activeSelf(), wanted) << all[i];
      // The ray may land on the button or on a direct child of it, and either counts. For a hidden
      // button neither may be hit, so it cannot take a tap meant for something else.
      Node* hit = engine::Input::Raycast(b->WorldCentre());
      bool onButton = hit && (hit == b || hit->parent() == b);
      EXPECT_EQ(onButton, wanted) << all[i];
      if (wanted) visible.push_back(b);
    }
    // Side by side inside the panel, never on top of one another.
    for (size_t i = 0; i < visible.size(); ++i) {
      const Node* b = visible[i];
      // Positions are measured from the panel's centre, so the distance to the button's centre
      // plus half its width must stay within half the panel's width.
      EXPECT_LE(std::abs(b->localPosition.x) + b->size.x / 2, a->_rect->size.x / 2) << b->name;
      for (size_t j = i + 1; j < visible.size(); ++j)
        EXPECT_GE(std::abs(b->localPosition.x - visible[j]->localPosition.x), (b->size.x + visible[j]->size.x) / 2)
            << b->name << " and " << visible[j]->name;
    }
    // Removes the dialog without a command, so the next case starts with none on screen.
    a->CloseAlert();
    Engine::Step(0);
    EXPECT_FALSE(root);
  }
}

TEST_F(AlertUITest, DismissingCommandsCloseInThreeTenthsAfterTheClickSound) {
  struct Case {
    const char* name;
    AlertRequest request;
    const char* tap;      // a button to touch, or null to send `command`
    const char* command;
    // Whether showRewardedVideo is set for the case. With it unset, the free chips button must
    // still click and close the dialog.
    bool videoSeam;
    int videosAsked;
  };
  const Case cases[] = {
      {"OK", kNotEnoughChips, "Ok", nullptr, true, 0},
      {"Cancel", kExitTable, "Cancel", nullptr, true, 0},
      {"close", kFreeChipsOffer, "Close", nullptr, true, 0},
      {"free chips", kFreeChipsOffer, "FreeChips", nullptr, true, 1},
      {"free chips with no video service", kFreeChipsOffer, "FreeChips", nullptr, false, 0},
      {"no command", kNotEnoughChips, nullptr, "", true, 0},
      {"unknown command", kNotEnoughChips, nullptr, "playnow", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int videos = 0;
    AlertUI::showRewardedVideo = c.videoSeam ? std::function<void()>([&videos] { ++videos; }) : nullptr;
    AlertUI* a = Show(c.request);
    Ref<Node> root(&a->node());
    Engine::FastForward(0.5);
    // Taken after the opening wait, so the difference below belongs to the command alone.
    const int clicks = ClicksHeard();
    if (c.tap)
      Tap(*a->_rect->Find(c.tap));
    else
      a->OnAlertButtonClick(c.command);
    const double t0 = engine::Time::time;
    EXPECT_EQ(ClicksHeard(), clicks + 1);
    EXPECT_EQ(videos, c.videosAsked);
    // Halfway through the 0.3 second shrink the panel has lost 2^-5 of its size, leaving 0.96875.
    // The curve starts slowly and does most of its work near the end.
    After(t0, 0.15);
    ASSERT_TRUE(root);
    EXPECT_NEAR(a->_rect->localScale.x, 1 - InExpo(0.5f), 1e-4f);
    EXPECT_EQ(a->_blurBG->opacity, 1.0f);  // the backdrop goes with the dialog, unfaded
    // Checks on both sides of the limit: the node is still there at 0.29 and gone at 0.3.
    After(t0, 0.29);
    EXPECT_TRUE(root);
    After(t0, 0.3);
    EXPECT_FALSE(root);
    EXPECT_EQ(AlertUI::Inst, nullptr);
    // None of these commands may act like Yes, which sets isGameLoss, shows the busy indicator and
    // changes the scene.
    EXPECT_FALSE(G().isGameLoss);
    EXPECT_FALSE(BusyIndicatorOn());
    EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
  }
}

TEST_F(AlertUITest, YesLeavesTheMatchForTheLobbyWithoutClosing) {
  // Nothing the user does while the lobby loads may stop the way out.
  enum class Meanwhile { Nothing, BackKey, TapCancel };
  for (Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::BackKey, Meanwhile::TapCancel}) {
    SCOPED_TRACE(static_cast<int>(meanwhile));
    G()._tableInfo.boot_amount = 100;
    ASSERT_TRUE(G().LoadGameWithTableInfo());
    Engine::FastForward(0.71);
    ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
    AlertUI* a = Show(kExitTable, Engine::Find("Playing"));
    Ref<Node> root(&a->node());
    Engine::FastForward(0.5);

    // The wait before the lobby loads is random. Seeding, drawing once and seeding again makes the
    // tap draw this same value, which holds as long as nothing else draws between the second
    // seeding and the tap.
    engine::Random::InitState(99);
    const float delay = engine::Random::Range(0.5f, 0.7f);
    ASSERT_TRUE(delay >= 0.5f && delay <= 0.7f);
    engine::Random::InitState(99);
    const int clicks = ClicksHeard();
    Tap(*a->YesBtn);
    const double t0 = engine::Time::time;
    EXPECT_EQ(ClicksHeard(), clicks + 1);
    EXPECT_TRUE(G().isGameLoss);
    EXPECT_TRUE(BusyIndicatorOn());

    // Early enough to matter: the wait is at least 0.5 seconds, so a dismissal begun at 0.2 would
    // have been shrinking for 0.29 seconds or more by the next check.
    After(t0, 0.2);
    if (meanwhile == Meanwhile::BackKey) PressBack();
    if (meanwhile == Meanwhile::TapCancel) a->OnAlertButtonClick("cancel");
    After(t0, delay - 0.01);
    EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->IsDestroying());
    // Full size proves that no closing animation began, even one that had not yet removed the
    // node.
    EXPECT_EQ(a->_rect->localScale, engine::Vec3::one());
    After(t0, delay + 0.01);
    EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
    EXPECT_FALSE(root);  // gone with the match screen
    // Gives the return to the lobby time to settle before the next pass loads a match again.
    Engine::FastForward(1.0);
  }
}

// Uses the request that has a Yes button, to show that the back key takes the Cancel path:
// isGameLoss stays false and the scene does not change.
TEST_F(AlertUITest, BackKeyDismissesLikeCancel) {
  AlertUI* a = Show(kExitTable);
  Ref<Node> root(&a->node());
  Engine::FastForward(0.5);
  const int clicks = ClicksHeard();
  PressBack();
  const double t0 = engine::Time::time;
  EXPECT_EQ(ClicksHeard(), clicks + 1);
  EXPECT_FALSE(G().isGameLoss);
  After(t0, 0.29);
  EXPECT_TRUE(root);
  EXPECT_LT(a->_rect->localScale.x, 1.0f);
  After(t0, 0.3);
  EXPECT_FALSE(root);
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
  EXPECT_FALSE(BusyIndicatorOn());
}

TEST_F(AlertUITest, OneBackPressReachesEveryDialogPresent) {
  AlertUI* first = Show(kNotEnoughChips);
  // The dialogs open a tenth of a second apart, yet one key press must close both on the same
  // schedule.
  Engine::FastForward(0.1);
  AlertUI* second = Show(kExitTable);
  Ref<Node> a(&first->node()), b(&second->node());
  EXPECT_EQ(AlertUI::Inst, second);
  Engine::FastForward(0.5);
  const int clicks = ClicksHeard();
  PressBack();
  const double t0 = engine::Time::time;
  // Two more clicks, because each dialog handles the key and plays its own sound.
  EXPECT_EQ(ClicksHeard(), clicks + 2);
  After(t0, 0.29);
  EXPECT_TRUE(a && b);
  After(t0, 0.3);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(AlertUI::Inst, nullptr);
}

TEST_F(AlertUITest, CloseAlertRemovesAtOnceAndOnlyTheNewestIsInst) {
  AlertUI* older = Show(kNotEnoughChips);
  AlertUI* newer = Show(kExitTable);
  Ref<Node> a(&older->node()), b(&newer->node());
  Engine::FastForward(0.5);
  ASSERT_EQ(AlertUI::Inst, newer);
  // CloseAlert skips the shrink: one frame of no length is enough for the node to be gone, where a
  // command takes 0.3 seconds.
  older->CloseAlert();
  Engine::Step(0);
  EXPECT_FALSE(a);
  EXPECT_EQ(AlertUI::Inst, newer);  // an older dialog going does not unset the newest
  const int clicks = ClicksHeard();
  newer->CloseAlert();
  Engine::Step(0);
  EXPECT_FALSE(b);
  EXPECT_EQ(AlertUI::Inst, nullptr);
  EXPECT_EQ(ClicksHeard(), clicks);  // no command, no click
}

TEST_F(AlertUITest, ValueUpdateAlphaSetsTheBackdrop) {
  AlertUI* a = Show(kNotEnoughChips);
  // The opening fade lasts 0.3 seconds, so after a full second it can no longer overwrite the
  // value set next.
  Engine::FastForward(1);
  a->ValueUpdateAlpha(0.25f);
  EXPECT_EQ(Engine::Find("Dashboard/Alert/Backdrop")->opacity, 0.25f);
}

}  // namespace
