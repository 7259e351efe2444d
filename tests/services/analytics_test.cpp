/*
 * Follows events from the lobby's buttons and direct calls to the analytics backend, which is a
 * recording one except in the last test, where a desktop log writes them to disk. Events pass only
 * after the dependency check has succeeded and while the network is reachable; otherwise they are
 * dropped. The backend's answer has to be set up before Boot, because the check is started from
 * there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/dashboard.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "platform/desktop/analytics_log.hpp"
#include "services/platform_fixture.hpp"

namespace {

class AnalyticsTest : public testsupport::PlatformTest {
 protected:
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (auto& e : backend->events) out.push_back(e.name);
    return out;
  }
};

TEST_F(AnalyticsTest, TheServiceIsEnabledStepByStepOnceItsDependenciesAreThere) {
  // Holds the answer back until AnswerDependencies, which opens a stretch where the lobby runs but
  // the service is not ready.
  backend->holdDependencyCheck = true;
  UseManagers();
  Boot();
  RunUntilLobby();
  EXPECT_FALSE(AnalyticsInit::Inst->analyticsReady);
  Dashboard::Inst->OnDashboardButtonClick("settings");
  EXPECT_TRUE(backend->events.empty()) << "before the service answered, nothing is sent";

  backend->AnswerDependencies();
  EXPECT_TRUE(AnalyticsInit::Inst->analyticsReady);
  EXPECT_TRUE(engine::Log::Contains("Enabling data collection."));
  EXPECT_TRUE(engine::Log::Contains("Set user properties."));
  // The whole list is compared, so the order of the set-up calls counts as well as their values.
  EXPECT_EQ(backend->calls, (std::vector<std::string>{"collection on", "property sign_up_method=Google",
                                                      "user gayj_nlrp_277", "minimum session 10000",
                                                      "session timeout 1800000"}));
  Dashboard::Inst->OnDashboardButtonClick("no such command");
  G().FabricCustomeEvents("PlayGame");
  AnalyticsInit::Inst->CustomeEvents("withValues", {{"stake", "500"}});
  // The earlier settings press is absent: events from before the service was ready are not kept
  // for later. An unknown command is still sent under its own name.
  EXPECT_EQ(Names(), (std::vector<std::string>{"no such command", "PlayGame", "withValues"}));
  EXPECT_TRUE(backend->events[0].params.empty()) << "an event without values goes by its name alone";
  // The values travel as one JSON text under the single key data.
  EXPECT_EQ(backend->events[2].params.at("data"), R"({"stake":"500"})");

  engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
  Dashboard::Inst->OnDashboardButtonClick("help");
  G().FabricCustomeEvents("PlayGame");
  EXPECT_EQ(backend->events.size(), 3u) << "offline, events are dropped";
}

TEST_F(AnalyticsTest, AFailedDependencyCheckIsLoggedAndKeepsEventsOffForTheRun) {
  backend->status = platform::DependencyStatus::UnavailableMissing;
  UseManagers();
  Boot();
  RunUntilLobby();
  EXPECT_FALSE(AnalyticsInit::Inst->analyticsReady);
  EXPECT_TRUE(engine::Log::Contains("UnavailableMissing"));
  Dashboard::Inst->OnDashboardButtonClick("profile");
  EXPECT_TRUE(backend->events.empty());
}

TEST_F(AnalyticsTest, OnTheDesktopEventsLandInTheDataFoldersFile) {
  platform::Services s = platform::Current();
  UseManagers();
  // Read again after UseManagers, so that installing the copy changes the backend and undoes
  // nothing else.
  s = platform::Current();
  s.analyticsBackend = std::make_shared<platform::desktop::AnalyticsLog>(Path("analytics.jsonl"));
  platform::Install(s);
  Boot();
  RunUntilLobby();
  Dashboard::Inst->OnDashboardButtonClick("rateUs");
  AnalyticsInit::Inst->CustomeEvents("withValues", {{"k", "v"}});
  std::ifstream f(Path("analytics.jsonl"));
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(nlohmann::json::parse(line));
  // Exactly two lines also means that booting to the lobby writes no event.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "rateUs");
  EXPECT_EQ(lines[1]["params"]["data"], R"({"k":"v"})");
}

}  // namespace
