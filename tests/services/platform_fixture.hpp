#pragma once
// The whole game with the platform managers serving the game's calls, over scriptable fakes
// or the desktop's own services.
#include <memory>
#include <nlohmann/json.hpp>

#include "automation/autoplayer.hpp"
#include "automation/driver.hpp"
#include "engine/files.hpp"
#include "platform/desktop/house_ads.hpp"
#include "services/admob_managar.hpp"
#include "services/analytics_init.hpp"
#include "services/leaderboard_manager.hpp"
#include "services/local_notification_controller.hpp"
#include "support/app_fixture.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace testsupport {

class PlatformTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    adNetwork = std::make_shared<platform::RecordingAdNetwork>();
    gamesPlatform = std::make_shared<platform::RecordingGamesPlatform>();
    plugin = std::make_shared<platform::RecordingNotificationPlugin>();
    backend = std::make_shared<platform::RecordingAnalytics>();
    android = std::make_shared<platform::RecordingAndroidBridge>();
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  void TearDown() override {
    AppTest::TearDown();
    // Reachability is static state that AppTest does not reset, so without this the next test
    // would start with a network.
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
  }
  // The managers answer the game's calls; what they stand on is whatever is set by then.
  void UseManagers() {
    // Works on a copy of the installed set, so services not replaced here, such as http and
    // toasts, stay the recording ones from AppTest.
    platform::Services s = platform::Current();
    s.ads = std::make_shared<AdmobAdService>();
    s.games = std::make_shared<LeaderboardGamesService>();
    s.notifications = std::make_shared<LocalNotificationService>();
    s.analytics = std::make_shared<AnalyticsInitService>();
    // A test that empties adNetwork keeps the network already installed; the four members below
    // are assigned even when null.
    if (adNetwork) s.adNetwork = adNetwork;
    s.gamesPlatform = gamesPlatform;
    s.notificationPlugin = plugin;
    s.analyticsBackend = backend;
    s.android = android;
    platform::Install(s);
  }
  AdmobManagar& Ads() { return *AdmobManagar::Inst; }
  LeaderboardManager& Board() { return *LeaderboardManager::Inst; }
  int64_t Chips() { return G()._profileInfo.myInfo->chip; }
  // The chips the store on the disk holds.
  int64_t StoredChips() {
    auto text = engine::Files::ReadText(Path("prefs.json"));
    if (!text) return -1;
    auto prefs = nlohmann::json::parse(*text, nullptr, false);
    if (!prefs.is_object() || !prefs.contains("playerInfo") || !prefs["playerInfo"].is_string()) return -1;
    return profile_json::Read(prefs["playerInfo"].get<std::string>()).profile.myInfo->chip;
  }

  std::shared_ptr<platform::RecordingAdNetwork> adNetwork;
  std::shared_ptr<platform::GamesPlatform> gamesPlatform;
  std::shared_ptr<platform::NotificationPlugin> plugin;
  std::shared_ptr<platform::RecordingAnalytics> backend;
  std::shared_ptr<platform::RecordingAndroidBridge> android;
};

// The desktop's own adverts, end to end, drawn as the overlays a user sees.
class HouseAdsTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    platform::desktop::HouseAdsOptions o;
    o.rewardAmount = 750;
    house = std::make_shared<platform::desktop::HouseAds>(o);
    adNetwork = nullptr;
    UseManagers();
    platform::Services s = platform::Current();
    s.adNetwork = house;
    platform::Install(s);
  }
  void TearDown() override {
    if (GameUtility::Inst && autoplayer) GameUtility::Inst->matchEvents.Remove(autoplayer.get());
    PlatformTest::TearDown();
  }
  engine::Node* Find(const std::string& path) { return engine::Engine::Find(path); }
  bool Tapped(const std::string& path) {
    engine::Node* target = Find(path);
    if (!target) return false;
    const std::string expected = target->Path();
    auto answer = nlohmann::json::parse(driver.Execute("tap " + path), nullptr, false);
    return answer.is_object() && answer.value("ok", false) && answer.value("hit", "") == expected;
  }
  // A close control takes its advert down with it, so the tap is told by what it did.
  bool Closed(const std::string& advert) {
    engine::Node* close = Find(advert + "/Close");
    if (!close || !close->activeInHierarchy()) return false;
    // Pressed directly: the driver's answer would name a node the press has taken down.
    automation::TapNode(*close);
    engine::Engine::FastForward(0.05);
    return Find(advert) == nullptr;
  }
  static bool ResultWaits() { return WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice(); }
  // Play Now from the lobby with an autoplayer in the user's seat, until the result popup waits
  // for the user's choice; false if it never comes.
  bool PlayToResult() {
    if (!autoplayer) {
      autoplayer = engine::Engine::PersistentRoot().AddChild("Autoplayer")->AddComponent<automation::Autoplayer>();
      G().matchEvents.Add(autoplayer.get());
    }
    if (!Tapped("Dashboard/PlayNow")) return false;
    for (int i = 0; i < 6000 && !ResultWaits(); ++i) engine::Engine::FastForward(0.1);
    return ResultWaits();
  }
  std::shared_ptr<platform::desktop::HouseAds> house;
  engine::Ref<automation::Autoplayer> autoplayer;
};

}  // namespace testsupport
