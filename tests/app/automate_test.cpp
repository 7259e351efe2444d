// The automation driver, as an outside check uses it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/app_fixture.hpp"

using testsupport::AppTest;
using Json = nlohmann::ordered_json;

using AutomateTest = AppTest;

namespace {
Json Ask(automation::Driver& d, const std::string& line) {
  std::string out = d.Execute(line);
  EXPECT_FALSE(out.empty()) << line;
  EXPECT_EQ(out.find('\n'), std::string::npos) << "one line per answer";
  return Json::parse(out);
}
}  // namespace

TEST_F(AutomateTest, WaitThenQuitStoresTheFreshProfile) {
  Boot(testsupport::LibraryWithRoster(testsupport::kSmallRoster));
  EXPECT_TRUE(Ask(driver, "wait 2")["ok"]);
  EXPECT_EQ(Ask(driver, "pref playerInfo")["value"], nullptr);
  EXPECT_TRUE(Ask(driver, "quit")["quit"]);
  EXPECT_TRUE(driver.quitRequested());
  auto stored = Json::parse(engine::Files::ReadText(Path("prefs.json")).value());
  std::string text = stored["playerInfo"];
  auto profile = Json::parse(text);
  EXPECT_EQ(profile["myInfo"]["chip"], 150000);
  EXPECT_EQ(profile["RoboPlayerDetails"].size(), 3u);
  EXPECT_EQ(profile["myInfo"].items().begin().key(), "id");
  EXPECT_EQ(text.substr(text.find("\"profileUrl\"")), "\"profileUrl\":\"" + Path("profilepic.png") + "\"}" +
                                                          text.substr(text.find(",\"userStatistic\"")));
}

TEST_F(AutomateTest, TapsReachButtonsAndDumpShowsTheScreen) {
  Boot();
  auto waited = Ask(driver, "wait_for Dashboard/PlayNow 5");
  EXPECT_TRUE(waited["ok"]);
  EXPECT_LT(waited["time"].get<double>(), 0.81);
  auto tap = Ask(driver, "tap Dashboard/PlayNow");
  EXPECT_TRUE(tap["ok"]);
  EXPECT_EQ(tap["hit"], "Dashboard/PlayNow");  // a caption takes no touches of its own
  EXPECT_TRUE(Ask(driver, "wait_for Playing/Seats/Seat3 2")["ok"]);
  EXPECT_TRUE(Ask(driver, "wait 0.1")["ok"]);
  auto dump = Ask(driver, "dump");
  EXPECT_EQ(dump["scene"], "Playing");
  bool sawSeat = false;
  for (auto& n : dump["nodes"]) sawSeat |= n["path"] == "Playing/Seats/Seat1/Name" && !n["text"].get<std::string>().empty();
  EXPECT_TRUE(sawSeat);
  EXPECT_EQ(dump["profile"]["myInfo"]["username"], "Guest");
}

TEST_F(AutomateTest, BadCommandsAnswerWithAnError) {
  Boot();
  for (const char* line : {"fly", "wait", "wait -1", "wait soon", "tap", "tap No/Such/Node", "key warp",
                           "drag Dashboard 1", "wait_for Dashboard"}) {
    auto j = Ask(driver, line);
    EXPECT_FALSE(j["ok"]) << line;
    EXPECT_TRUE(j.contains("error")) << line;
  }
  EXPECT_EQ(driver.Execute("# a comment"), "");
  EXPECT_EQ(driver.Execute("   "), "");
  EXPECT_FALSE(Ask(driver, "wait_for Nowhere 1")["ok"]);
  EXPECT_NEAR(engine::Time::realtimeSinceStartup, 1.0, 1e-6);
}
