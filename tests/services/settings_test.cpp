/*
 * Tests how the desktop settings are layered: built-in defaults, then a JSON file under the config
 * home, then environment variables, which win. Each test has a temporary home folder and a map
 * that stands in for the process environment, so lookups go there and not to the user's own
 * settings. The order is to fill env, write the file, load, and then check both the values and the
 * log.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/log.hpp"
#include "platform/desktop/settings.hpp"

namespace {

using platform::desktop::LoadSettings;
using platform::desktop::Settings;

const std::string kToken = "T0k3n-abcdefghijklmnopqrstuvwxyz012345678";  // 41 characters

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoEnabled(false);
    engine::Log::Clear();
    char tmpl[] = "/tmp/tarnwick-settings-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable array, not a
    // string literal.
    dir = mkdtemp(tmpl);
    env["HOME"] = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Answers like getenv, with null for a name that is not set. The pointer leads into the map's
  // string, so it holds only until that entry changes, and the function must not outlive the
  // fixture.
  std::function<const char*(const char*)> Env() {
    return [this](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
  }
  std::string Write(const std::string& text) {
    // The path follows env as it is now, so a test that moves the config home must do so before it
    // writes.
    std::string path = platform::desktop::SettingsPath(Env());
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text can be read back as
    // soon as the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string dir;
  std::map<std::string, std::string> env;
};

TEST_F(SettingsFileTest, TheFileIsFoundUnderTheConfigHomeAndTheDefaultsStandWithoutIt) {
  EXPECT_EQ(platform::desktop::SettingsPath(Env()), dir + "/.config/tarnwick/settings.json");
  env["XDG_CONFIG_HOME"] = dir + "/cfg";
  EXPECT_EQ(platform::desktop::SettingsPath(Env()), dir + "/cfg/tarnwick/settings.json");
  env["XDG_CONFIG_HOME"] = "relative/cfg";  // not absolute: as if unset
  EXPECT_EQ(platform::desktop::SettingsPath(Env()), dir + "/.config/tarnwick/settings.json");

  Settings s = LoadSettings(platform::desktop::SettingsPath(Env()), Env());
  EXPECT_FALSE(s.promotionConfigured());
  EXPECT_EQ(s.gamesServiceDir, dir + "/.local/share/tarnwick-games-service");
  EXPECT_TRUE(s.adsOn);
  EXPECT_EQ(s.rewardAmount, 500);
  EXPECT_TRUE(s.companionInstalled);
  EXPECT_TRUE(s.signInOk);
  EXPECT_TRUE(engine::Log::Lines().empty()) << "a missing file is no error";
}

TEST_F(SettingsFileTest, TheEnvironmentOverridesTheFile) {
  std::string path = Write(R"({"promotion_url":"https://promo.example/getPromotion","promotion_token":")" + kToken +
                           R"(","ads":"off","reward_amount":250,"companion":"missing","signin":"fail",)"
                           R"("games_service":"/srv/games"})");
  Settings s = LoadSettings(path, Env());
  EXPECT_EQ(s.promotionUrl, "https://promo.example/getPromotion");
  EXPECT_EQ(s.promotionToken, kToken);
  EXPECT_FALSE(s.adsOn);
  EXPECT_EQ(s.rewardAmount, 250);
  EXPECT_FALSE(s.companionInstalled);
  EXPECT_FALSE(s.signInOk);
  EXPECT_EQ(s.gamesServiceDir, "/srv/games");

  // Each variable contradicts the file, so the second load of the same path shows which layer
  // wins.
  env["TARNWICK_ADS"] = "on";
  env["TARNWICK_REWARD_AMOUNT"] = "99.9";
  env["TARNWICK_COMPANION"] = "installed";
  env["TARNWICK_SIGNIN"] = "ok";
  env["TARNWICK_GAMES_SERVICE"] = dir + "/store";
  env["TARNWICK_PROMOTION_URL"] = "http://127.0.0.1:9/getPromotion";
  s = LoadSettings(path, Env());
  EXPECT_TRUE(s.adsOn);
  EXPECT_EQ(s.rewardAmount, 99.9);
  EXPECT_TRUE(s.companionInstalled);
  EXPECT_TRUE(s.signInOk);
  EXPECT_EQ(s.gamesServiceDir, dir + "/store");
  EXPECT_EQ(s.promotionUrl, "http://127.0.0.1:9/getPromotion");
}

TEST_F(SettingsFileTest, AFileThatDoesNotParseIsNamedOnceTheDefaultsStandAndItIsLeftAlone) {
  // Three ways to fail: JSON that is cut off, valid JSON that is no object, and bytes that are no
  // text. The log is cleared on each pass, so the single line expected below belongs to this file
  // alone.
  for (const std::string& text : {std::string("{\"ads\":\"off\","), std::string("[1,2]"), std::string("\x01\xff")}) {
    engine::Log::Clear();
    std::string path = Write(text);
    Settings s = LoadSettings(path, Env());
    EXPECT_TRUE(s.adsOn);
    EXPECT_EQ(Read(path), text) << "nothing overwritten";
    ASSERT_EQ(engine::Log::Lines().size(), 1u);
    EXPECT_NE(engine::Log::Lines()[0].find(path), std::string::npos);
  }
}

TEST_F(SettingsFileTest, BadValuesAreRefusedOneByOneAndATokenIsNeverEchoed) {
  // 27 characters against the 41 of kToken. The word "secret" in it is the marker that the log is
  // searched for at the end.
  const std::string badToken = "short-but-secret-" + kToken.substr(0, 10);
  std::string path = Write(R"({"ads":"maybe","reward_amount":-5,"signin":true,"promotion_token":")" + badToken +
                           R"(","companion":"missing"})");
  // Too large for a double, whose range ends near 1.8e308.
  env["TARNWICK_REWARD_AMOUNT"] = "1e400";
  env["TARNWICK_PROMOTION_TOKEN"] = badToken + "x";
  env["TARNWICK_GAMES_SERVICE"] = "relative/store";
  Settings s = LoadSettings(path, Env());
  EXPECT_TRUE(s.adsOn);
  EXPECT_EQ(s.rewardAmount, 500);
  EXPECT_TRUE(s.signInOk);
  EXPECT_FALSE(s.companionInstalled) << "the good value beside the bad ones still counts";
  EXPECT_TRUE(s.promotionToken.empty());
  EXPECT_EQ(s.gamesServiceDir, dir + "/.local/share/tarnwick-games-service");
  // Four from the file (ads, reward_amount, signin, which is a boolean instead of text, and
  // promotion_token) and three from the environment make seven.
  EXPECT_EQ(engine::Log::Lines().size(), 7u);
  for (const auto& line : engine::Log::Lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

}  // namespace
