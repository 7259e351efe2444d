/*
 * Puts the platform managers on top of the booted-game fixture. SetUp only makes the recording
 * fakes that the managers stand on; a test may put another object in their place, and UseManagers
 * then installs the manager-backed services together with whatever the members hold at that
 * moment. Call UseManagers before Boot if the start-up itself is to run through the managers.
 */
#pragma once
// The whole game with the platform managers serving the game's calls, over scriptable fakes
// or the desktop's own services.
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "services/admob_managar.hpp"
#include "services/analytics_init.hpp"
#include "services/leaderboard_manager.hpp"
#include "services/local_notification_controller.hpp"
#include "support/app_fixture.hpp"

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

}  // namespace testsupport
