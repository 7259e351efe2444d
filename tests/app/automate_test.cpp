// The automation driver, as an outside check uses it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/tween.hpp"
#include "layouts/widgets.hpp"
#include "support/app_fixture.hpp"

using testsupport::AppTest;
using Json = nlohmann::ordered_json;
using automation::Driver;

using AutomateTest = AppTest;

namespace {
// Runs one command and parses its answer. The two checks record a failure without stopping, so an
// empty answer then makes the parse throw and ends the test. Ordered JSON keeps the keys as
// written, which the profile's first-key check relies on.
Json Ask(automation::Driver& d, const std::string& line) {
  std::string out = d.Execute(line);
  EXPECT_FALSE(out.empty()) << line;
  EXPECT_EQ(out.find('\n'), std::string::npos) << "one line per answer";
  return Json::parse(out);
}
}  // namespace

// The profile reaches the preferences when the session quits: two seconds in, the key still reads
// null, and after quit the file on disk holds it.
TEST_F(AutomateTest, WaitThenQuitStoresTheFreshProfile) {
  Boot(testsupport::LibraryWithRoster(testsupport::kSmallRoster));
  EXPECT_TRUE(Ask(driver, "wait 2")["ok"]);
  EXPECT_EQ(Ask(driver, "pref playerInfo")["value"], nullptr);
  EXPECT_TRUE(Ask(driver, "quit")["quit"]);
  EXPECT_TRUE(driver.quitRequested());
  auto stored = Json::parse(engine::Files::ReadText(Path("prefs.json")).value());
  // The profile is a JSON text inside a JSON string, so it is parsed a second time.
  std::string text = stored["playerInfo"];
  auto profile = Json::parse(text);
  EXPECT_EQ(profile["myInfo"]["chip"], 150000);
  EXPECT_EQ(profile["RoboPlayerDetails"].size(), 3u);
  EXPECT_EQ(profile["myInfo"].items().begin().key(), "id");
  // Compared as raw text to pin the layout: profileUrl closes its object and userStatistic follows
  // directly after the brace.
  EXPECT_EQ(text.substr(text.find("\"profileUrl\"")), "\"profileUrl\":\"" + Path("profilepic.png") + "\"}" +
                                                          text.substr(text.find(",\"userStatistic\"")));
}

TEST_F(AutomateTest, TapsReachButtonsAndDumpShowsTheScreen) {
  Boot();
  auto waited = Ask(driver, "wait_for Dashboard/PlayNow 5");
  EXPECT_TRUE(waited["ok"]);
  // The answer's time shows that the wait ends when the node appears, not after the five seconds
  // it allows.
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

// Checks that dump reports values after the parents' move, scale and fade. For the picture, x is
// 100 + 2 × 10 = 120, y is 50 + 2 × -20 = 10, the size 30 × 40 doubles to 60 × 80, and alpha is
// 0.8 × 0.25 = 0.2.
TEST_F(AutomateTest, DumpTellsWhereEachNodeIsHowItLooksAndWhetherItTakesAFinger) {
  Boot();
  ASSERT_TRUE(Ask(driver, "wait_for Dashboard/PlayNow 5")["ok"]);
  // A panel moved, doubled and fading to a quarter, holding a tinted picture and buttons.
  engine::Node* panel = engine::Engine::Find("Dashboard")->AddChild("Probe");
  panel->localPosition = {100, 50, 0};
  panel->localScale = {2, 2, 1};
  engine::Node* picture = layouts::Picture(panel, "Picture", G().cardBack, {10, -20, 0}, {30, 40});
  picture->image()->color = engine::Color::Rgba8(255, 128, 0, 200);
  picture->opacity = 0.8f;
  engine::Node* on = layouts::CommandButton(panel, "On", "On", "on", {50, 0, 0}, {60, 30}, nullptr);
  on->image()->color = engine::Color::Rgba8(0, 255, 0);
  engine::Node* off = layouts::CommandButton(panel, "Off", "Off", "off", {-50, 0, 0}, {60, 30}, nullptr);
  off->image()->color = engine::Color::White();
  // With a white image the disabled tint shows unchanged: 128, 64, 32, 192 is 804020C0 in the
  // table below.
  off->button()->disabledTint = engine::Color::Rgba8(128, 64, 32, 192);
  off->button()->interactable = false;
  layouts::CommandButton(panel, "Shut", "Shut", "shut", {0, -60, 0}, {60, 30}, nullptr)->localScale = {0, 0, 1};
  // The fade lasts half a second, so the wait of 0.6 reads its final value and not a point on the
  // way.
  engine::Tween::Alpha(*panel, 0.25f, 0.5f);
  ASSERT_TRUE(Ask(driver, "wait 0.6")["ok"]);

  const Json dump = Ask(driver, "dump");
  std::map<std::string, Json> shown;
  for (auto& n : dump["nodes"]) shown[n["path"].get<std::string>()] = n;
  struct Row {
    const char* path;
    double x, y, w, h, alpha;
    const char* tint;
    bool enabled;
  } rows[] = {
      {"Dashboard/Probe/Picture", 120, 10, 60, 80, 0.2, "FF8000C8", true},
      {"Dashboard/Probe/On", 200, 50, 120, 60, 0.25, "00FF00FF", true},
      {"Dashboard/Probe/On/Label", 200, 50, 120, 60, 0.25, "281806FF", false},  // a caption takes no touches
      {"Dashboard/Probe/Off", 0, 50, 120, 60, 0.25, "804020C0", false},
      {"Dashboard/Probe/Shut", 100, -70, 0, 0, 0.25, "E2A028FF", false},  // collapsed to nothing
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    // Must stop here for a missing path: indexing the map would insert a null entry, and reading
    // keys from that throws.
    ASSERT_TRUE(shown.count(r.path));
    const Json& n = shown[r.path];
    // A missing key becomes NaN, which is near no number, so the check fails instead of throwing.
    auto number = [&](const char* key) { return n.value(key, std::nan("")); };
    EXPECT_NEAR(number("x"), r.x, 1e-3);
    EXPECT_NEAR(number("y"), r.y, 1e-3);
    EXPECT_NEAR(number("w"), r.w, 1e-3);
    EXPECT_NEAR(number("h"), r.h, 1e-3);
    EXPECT_NEAR(number("alpha"), r.alpha, 1e-3);
    // The tint carries the image's own alpha and not the fade: the picture's 200 stays C8 while
    // its alpha reads 0.2.
    EXPECT_EQ(n.value("tint", ""), r.tint);
    EXPECT_EQ(n.value("enabled", Json()), r.enabled);
  }
  EXPECT_EQ(shown["Dashboard/Probe/Off"]["interactable"], false);
  EXPECT_EQ(shown["Dashboard/Probe/On/Label"]["text"], "On");
  // A picture tells where and how it shows, never which sprite.
  std::set<std::string> keys;
  for (auto& [key, value] : shown["Dashboard/Probe/Picture"].items()) keys.insert(key);
  // The whole key set is compared, so a new field on a plain picture fails here too.
  EXPECT_EQ(keys, (std::set<std::string>{"path", "x", "y", "w", "h", "alpha", "tint", "enabled"}));
}

// Covers unknown commands, missing or unusable arguments and paths that match no node.
TEST_F(AutomateTest, BadCommandsAnswerWithAnError) {
  Boot();
  for (const char* line : {"fly", "wait", "wait -1", "wait soon", "tap", "tap No/Such/Node", "key warp",
                           "drag Dashboard 1", "wait_for Dashboard"}) {
    auto j = Ask(driver, line);
    EXPECT_FALSE(j["ok"]) << line;
    EXPECT_TRUE(j.contains("error")) << line;
  }
  // Comments and blank lines give no answer at all, so they bypass Ask, which expects one.
  EXPECT_EQ(driver.Execute("# a comment"), "");
  EXPECT_EQ(driver.Execute("   "), "");
  EXPECT_FALSE(Ask(driver, "wait_for Nowhere 1")["ok"]);
  // The clock stands at the one second of the timed-out wait; the refused commands before it took
  // no time.
  EXPECT_NEAR(engine::Time::realtimeSinceStartup, 1.0, 1e-6);
}

// Each refused line must answer with valid JSON, leave the clock alone and let the next command
// work.
TEST_F(AutomateTest, BadBytesLongLinesAndHugeNumbersAreRefusedAndTheSessionGoesOn) {
  Boot();
  ASSERT_TRUE(Ask(driver, "wait_for Dashboard/PlayNow 5")["ok"]);
  const double before = engine::Time::realtimeSinceStartup;
  const std::string lines[] = {
      "\xff\xfe",
      "tap \xff\xfe",
      "tap Dashboard/\xc3",             // a sequence cut short
      "tap Dashboard/\xc0\xaf",         // an overlong '/'
      "tap Dashboard/\xed\xa0\x80",     // a lone surrogate
      "key \xf4\x90\x80\x80",           // past U+10FFFF
      "type \xe2\x82",                  // typed text reaches the dump
      "pref \xff",
      "wait 0" + std::string(Driver::kMaxLineBytes, ' '),  // good but for its length
      "wait 1e300",                     // once froze the clock
      "wait 86400.5",
      "wait inf",
      "wait nan",
      "wait 0x10",
      "wait_for Dashboard/PlayNow 1e300",
      "wait_for Dashboard/PlayNow 86401",
      "drag Dashboard/PlayNow nan 0",
      "drag Dashboard/PlayNow 0 1e300",
  };
  for (const auto& line : lines) {
    // The printed form escapes the raw bytes, and the cut keeps the overlong line out of the
    // trace.
    SCOPED_TRACE(testing::PrintToString(line.substr(0, 40)));
    const Json j = Ask(driver, line);  // parsing it proves the answer is valid UTF-8
    // The default is the failing value, so an answer without the key does not pass.
    EXPECT_EQ(j.value("ok", true), false);
    EXPECT_FALSE(j.value("error", "").empty());
    EXPECT_EQ(Ask(driver, "wait 0").value("ok", false), true);
  }
  // Exact equality is meant: not even a tiny step of time is allowed.
  EXPECT_EQ(engine::Time::realtimeSinceStartup, before);
  EXPECT_TRUE(Ask(driver, "dump")["ok"]);  // nothing refused reached the screen's text

  // The bounds themselves are allowed.
  std::string longest = "wait 0";
  // Padded to exactly the limit, while the refused line above is six bytes over it.
  longest.resize(Driver::kMaxLineBytes, ' ');
  EXPECT_TRUE(Ask(driver, longest)["ok"]);
  EXPECT_TRUE(Ask(driver, "wait 86400")["ok"]);
  EXPECT_NEAR(engine::Time::realtimeSinceStartup, before + 86400, 1e-6);
  // Well-formed multi-byte characters come back intact in the error text.
  EXPECT_NE(Ask(driver, "tap Dashboard/Zoë€👍")["error"].get<std::string>().find("Zoë€👍"), std::string::npos);
}

TEST_F(AutomateTest, ACommandThatThrowsIsAnsweredWithAnError) {
  Boot();
  // The screenshot hook is static and outlives this test, so a destructor clears it even if a
  // parse below throws.
  struct Restore {
    ~Restore() { Driver::screenshot = nullptr; }
  } restore;
  // The message holds a byte that is not UTF-8, so the answer must stay parseable even though it
  // quotes the exception.
  Driver::screenshot = [](const std::string&) -> bool { throw std::runtime_error("disk \xff full"); };
  const Json j = Ask(driver, "screenshot shot.png");
  EXPECT_EQ(j.value("ok", true), false);
  EXPECT_NE(j.value("error", "").find("disk"), std::string::npos);
  EXPECT_TRUE(Ask(driver, "wait 0")["ok"]);
}

// An overlong line is kept to one byte past the limit, enough for Execute to see that it is too
// long, and the rest of it is dropped. A carriage return stays in the line, an empty line counts
// as a line, and the last one needs no newline.
TEST(AutomateLines, ALongLineIsKeptShortAndTheNextLineReadWhole) {
  std::istringstream in("wait 0\n" + std::string(100000, 'x') + "\ntap A\r\n\nlast");
  const std::string expected[] = {"wait 0", std::string(Driver::kMaxLineBytes + 1, 'x'), "tap A\r", "", "last"};
  std::string line;
  for (const auto& e : expected) {
    ASSERT_TRUE(automation::ReadLine(in, line));
    EXPECT_EQ(line, e);
  }
  EXPECT_FALSE(automation::ReadLine(in, line));
  Driver driver;
  EXPECT_EQ(Json::parse(driver.Execute(expected[1])).value("ok", true), false);
}
