// The settings popup: its switches and their pictures, the version line, the back key, and the
// interstitial on about half of the closings; from the lobby and from the match's header.
#include "screens/setting_ui.hpp"

#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "screens_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;

namespace {

constexpr const char* kRoot = "Dashboard/ScreenRoot/Settings";

class SettingsTest : public testsupport::ScreensTest {
 protected:
  // OpenFromLobby has already run a second of engine time, so the popup is settled when the
  // reference is handed out. The reference goes stale once the popup is removed, so open again to
  // get a new one.
  SettingUI& Open() {
    OpenFromLobby("settings");
    EXPECT_NE(SettingUI::Inst, nullptr);
    return *SettingUI::Inst;
  }
};

TEST_F(SettingsTest, OpensWithTheSettingsValuesAndTheVersionLine) {
  // Tapped directly, since Open() would run past the start of the slide: the close button travels
  // from y 350 to 190 and has arrived by 0.81 s.
  Run("tap Dashboard/Dock/settings");
  Node* close = Find(std::string(kRoot) + "/Popup/CloseAnchor/back");
  ASSERT_NE(close, nullptr);
  EXPECT_FLOAT_EQ(close->localPosition.y, 350);
  Engine::FastForward(0.81);
  EXPECT_FLOAT_EQ(close->localPosition.y, 190);
  EXPECT_EQ(TextAt(std::string(kRoot) + "/Popup/version"), std::string("Version: ") + TARNWICK_VERSION);
  EXPECT_EQ(SettingUI::VersionLine(), "Version: 0.1.0");
}

TEST_F(SettingsTest, TheSwitchesFlipTheFlagsAndShowTheirPictures) {
  SettingUI& s = Open();
  EXPECT_EQ(s.soundOnOff->image()->sprite, s.sounds[0]);
  EXPECT_EQ(s.viabrateOnOff->image()->sprite, s.sounds[0]);
  EXPECT_NE(s.sounds[0], s.sounds[1]);

  // Opening the popup may itself have clicked, so the presses are counted from here. A press
  // sounds by the flag as it stood before the flip: off gives heard + 1, and on again leaves it at
  // heard + 1.
  const int heard = ClicksHeard();
  Run("tap " + std::string(kRoot) + "/Popup/soundRow/sound");
  EXPECT_FALSE(G().isSound);
  EXPECT_EQ(s.soundOnOff->image()->sprite, s.sounds[1]);
  EXPECT_EQ(ClicksHeard(), heard + 1) << "turning the sound off is still heard";
  Run("tap " + std::string(kRoot) + "/Popup/soundRow/sound");
  EXPECT_TRUE(G().isSound);
  EXPECT_EQ(s.soundOnOff->image()->sprite, s.sounds[0]);
  EXPECT_EQ(ClicksHeard(), heard + 1) << "the press that turns it on is silent";

  Run("tap " + std::string(kRoot) + "/Popup/vibrateRow/vibrate");
  EXPECT_FALSE(G().isVibrate);
  EXPECT_EQ(s.viabrateOnOff->image()->sprite, s.sounds[1]);
  EXPECT_TRUE(G().isSound);

  // Opened again, the switches show the flags as they are.
  s.onCloseScreen();
  // Passes the removal, about 1 s after closing, so that the next Open() gets a new popup and not
  // the one going away.
  Engine::FastForward(1.1);
  SettingUI& again = Open();
  EXPECT_EQ(again.viabrateOnOff->image()->sprite, again.sounds[1]);
  EXPECT_EQ(again.soundOnOff->image()->sprite, again.sounds[0]);
  // The flags reach the store with the controller's save.
  app::Quit();
  // The default is 1, so a 0 can only come from a stored value.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("vibrate", 1), 0);
}

TEST_F(SettingsTest, TheBackKeyClosesAndAboutHalfTheClosingsShowAnInterstitial) {
  int shown = 0;
  const int kOpenings = 60;
  for (int i = 0; i < kOpenings; ++i) {
    const int before = ads->interstitials;
    Open();
    Run("back");
    // 0.99 s and then 0.02 s more bracket the removal at about one second.
    Engine::FastForward(0.99);
    ASSERT_NE(Find(kRoot), nullptr) << "still there just before the removal";
    Engine::FastForward(0.02);
    ASSERT_EQ(Find(kRoot), nullptr);
    shown += ads->interstitials - before;
  }
  // Of 60 closings, 16 to 44 may show an advert. An even chance averages 30 with a deviation near
  // 3.9, so a chance failure is very rare.
  EXPECT_GT(shown, kOpenings * 25 / 100);
  EXPECT_LT(shown, kOpenings * 75 / 100);
}

TEST_F(SettingsTest, AnUnknownCommandOnlySounds) {
  SettingUI& s = Open();
  const int heard = ClicksHeard();
  s.OnSettingBtnClick("nonsense");
  s.OnSettingBtnClick("");
  EXPECT_EQ(ClicksHeard(), heard + 2);
  EXPECT_TRUE(G().isSound);
  EXPECT_TRUE(G().isVibrate);
  EXPECT_FALSE(s.IsClosing());
}

TEST_F(SettingsTest, TheMatchHeadersSettingsButtonOpensIt) {
  Node* playing = Engine::SceneRoot().AddChild("Playing");
  // The popup must hang under the node passed in, here a bare one named Playing, and not under the
  // lobby's ScreenRoot.
  G().OpenSettings(*playing);
  Engine::Step(0);
  ASSERT_NE(SettingUI::Inst, nullptr);
  EXPECT_EQ(SettingUI::Inst->node().parent(), playing);
}

}  // namespace
