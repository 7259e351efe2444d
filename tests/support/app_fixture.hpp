/*
 * Gives each test a game of its own: SetUp makes a temporary folder and installs recording
 * services, Boot starts the game on that folder, and TearDown resets the engine before deleting
 * it. A test calls Boot itself, so it can first change the services or pass another library. The
 * fixture shares ownership of the recorders with the installed services, which lets a test read
 * what the game sent them. Relaunch keeps the folder, so whatever was saved there meets the new
 * launch.
 */
#pragma once
// The whole game, headless, in a throwaway data folder: boots like the real thing, with
// recording devices in place of sound and analytics.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <memory>
#include <string>

#include "game/app.hpp"
#include "app/game_utility.hpp"
#include "assets/library.hpp"
#include "automation/driver.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "platform/services.hpp"
#include "support/recording_audio.hpp"
#include "support/recording_services.hpp"

namespace testsupport {

// A roster small enough to write the stored profile out by hand.
inline const char* kSmallRoster =
    R"([{"id":7,"un":"Ada","chip":3000000},{"id":8,"un":"Bram","chip":"4000000"},{"id":9,"un":"Cleo","chip":5000000}])";

// Changes a copy, so the default library keeps its own roster for later tests. Pass the result to
// Boot or Relaunch.
inline std::shared_ptr<assets::Library> LibraryWithRoster(const std::string& roster) {
  auto lib = std::make_shared<assets::Library>(*assets::Default());
  lib->roster = roster;
  return lib;
}

// A key pressed, as the next frame delivers it.
inline void Key(engine::KeyCode k) {
  // Queued input needs a frame to arrive; a step of zero seconds supplies one without moving game
  // time on.
  engine::Input::QueueKey(k);
  engine::Engine::Step(0);
}

// Fixtures that extend this call its SetUp first, since it installs the services they then
// replace, and its TearDown last, since it resets the engine.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoEnabled(false);
    engine::Log::Clear();
    // A writable array, because mkdtemp replaces the X's in place; dataDir then keeps its own copy
    // of the finished path.
    char tmpl[] = "/tmp/tarnwick-test-XXXXXX";
    dataDir = mkdtemp(tmpl);
    audio = std::make_shared<engine::RecordingAudioDevice>();
    engine::Audio::SetDevice(audio);
    analytics = std::make_shared<platform::RecordingAnalytics>();
    device = std::make_shared<platform::RecordingDevice>();
    share = std::make_shared<platform::RecordingShare>();
    urls = std::make_shared<platform::RecordingUrlOpener>();
    toasts = std::make_shared<platform::RecordingToasts>();
    ads = std::make_shared<platform::RecordingAds>();
    games = std::make_shared<platform::RecordingGames>();
    notifications = std::make_shared<platform::RecordingNotifications>();
    http = std::make_shared<platform::RecordingHttp>();
    platform::Services services;
    services.http = http;
    services.ads = ads;
    services.games = games;
    services.notifications = notifications;
    services.analytics = analytics;
    services.device = device;
    services.share = share;
    services.urls = urls;
    services.toasts = toasts;
    platform::Install(services);
    // Static, so it outlives a test: reset here and again in TearDown to keep one test's hooks out
    // of the next.
    GameUtility::seams = GameUtilitySeams{};
  }
  void TearDown() override {
    // The engine goes first and the preferences are closed next, so both are done with before the
    // folder is removed.
    engine::Engine::Reset();
    engine::PlayerPrefs::Close();
    engine::Audio::SetDevice(nullptr);
    GameUtility::seams = GameUtilitySeams{};
    std::filesystem::remove_all(dataDir);
  }

  // Starts the game as a launch of the application does.
  void Boot(std::shared_ptr<const assets::Library> library = nullptr, uint64_t seed = 7) {
    // The seed defaults to the same 7 for every test, and the null library default leaves the
    // choice to app::Boot.
    app::BootOptions o;
    o.dataDir = dataDir;
    o.seed = seed;
    o.library = std::move(library);
    app::Boot(o);
  }
  // Quits and launches again on the same data folder.
  void Relaunch(std::shared_ptr<const assets::Library> library = nullptr) {
    // Boots with the default seed, whatever seed the first Boot was given.
    app::Quit();
    Boot(std::move(library));
  }
  void RunUntilLobby() {
    engine::Engine::FastForward(2.0);
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_EQ(engine::Scenes::activeScene(), "Dashboard");
  }
  // Dereferences Inst unchecked, so call it only once the game has been booted.
  GameUtility& G() { return *GameUtility::Inst; }
  std::string Path(const std::string& file) const { return dataDir + "/" + file; }
  // The profile as the game left it in its preferences file (null when there is none).
  nlohmann::json StoredProfile() {
    using Json = nlohmann::json;
    std::ifstream in(Path("prefs.json"));
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a missing or broken file parses to a discarded value, which is not an
    // object and so ends as null below.
    Json prefs = Json::parse(text.str(), nullptr, false);
    if (!prefs.is_object() || !prefs.contains("playerInfo")) return Json();
    const Json& info = prefs["playerInfo"];
    // The profile may be JSON held as text inside the JSON: {"playerInfo":"{\"chip\":5}"} comes
    // back as {"chip":5}. Text that does not parse gives a discarded value, not null.
    return info.is_string() ? Json::parse(info.get<std::string>(), nullptr, false) : info;
  }

  // Holds the path from SetUp on; Path() and Boot build on it.
  std::string dataDir;
  std::shared_ptr<engine::RecordingAudioDevice> audio;
  std::shared_ptr<platform::RecordingAnalytics> analytics;
  std::shared_ptr<platform::RecordingDevice> device;
  std::shared_ptr<platform::RecordingShare> share;
  std::shared_ptr<platform::RecordingUrlOpener> urls;
  std::shared_ptr<platform::RecordingToasts> toasts;
  // This recorder and those for games, notifications and analytics see nothing more from the
  // installed services once PlatformTest::UseManagers has put the managers in their places.
  std::shared_ptr<platform::RecordingAds> ads;
  std::shared_ptr<platform::RecordingGames> games;
  std::shared_ptr<platform::RecordingNotifications> notifications;
  std::shared_ptr<platform::RecordingHttp> http;
  automation::Driver driver;
};

}  // namespace testsupport
