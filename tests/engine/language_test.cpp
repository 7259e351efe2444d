#include "engine/language.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/game_utility.hpp"
#include "app/table_services.hpp"
#include "platform/desktop/url_opener.hpp"
#include "services/admob_managar.hpp"
#include "services/leaderboard_manager.hpp"
#include "services/local_notification_controller.hpp"

namespace {

namespace language = engine::language;

// The build's own catalogs, in every language, and English again after each case.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { language::SetCatalogFolder(TARNWICK_TEST_CATALOGS); }
  void TearDown() override { language::Use("en"); }
};

std::map<std::string, std::string> environment;
std::string FromTable(const char* name) {
  auto it = environment.find(name);
  return it == environment.end() ? std::string() : it->second;
}

TEST(LanguageDesktop, ReadsTheEnvironmentAsGettextDoes) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* language;
  } cases[] = {
      {{}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "fr_CA.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, "ja"},
      // LANGUAGE's list comes first, its first offered language taken.
      {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "pt_BR:fr:de"}}, "fr"},
      // Under C gettext reads no LANGUAGE: the program's own texts.
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, "en"},
      {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}}, "en"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      // A language the game has no texts for is English.
      {{{"LANG", "pt_PT.UTF-8"}}, "en"},
      {{{"LANG", "DE_at@euro"}}, "de"},
  };
  for (const Case& c : cases) {
    environment = c.env;
    std::string what;
    for (const auto& [k, v] : c.env) what += k + "=" + v + " ";
    SCOPED_TRACE(what);
    EXPECT_EQ(language::Desktop(FromTable), c.language);
  }
}

TEST_F(LanguageTest, EnglishShowsEveryTextAsItIs) {
  language::Use("en");
  EXPECT_EQ(language::Current(), "en");
  for (const char* text : {"Play Now", "Stake 10,000", "no such text", "Success Rate : 50%"}) {
    EXPECT_EQ(language::Shown(text), text);
    EXPECT_TRUE(language::Translated(text));
  }
  EXPECT_EQ(TableServices::FormatNumber(150000), "150,000");
  EXPECT_EQ(TableServices::FormatNumber(-1234567), "-1,234,567");
  EXPECT_EQ(TableServices::FormatNumber(8400000), "8.4M");
}

TEST_F(LanguageTest, GermanTranslatesTextsAndTheirFormsWithNumbers) {
  language::Use("de");
  EXPECT_EQ(language::Current(), "de");
  EXPECT_EQ(language::Shown("Play Now"), "Jetzt spielen");
  // The number is taken out, the form translated, the number put back as it was.
  EXPECT_EQ(language::Shown("Stake 10.000"), "Einsatz 10.000");
  EXPECT_EQ(language::Shown("Success Rate : 50%"), "Gewinnquote : 50 %");
  EXPECT_EQ(language::Shown("Eight stakes, 100 to 500K"), "8 Einsätze: 100 bis 500K");
  // What the catalog lacks is shown as it is, and said to be untranslated; numbers alone are not.
  EXPECT_EQ(language::Shown("no such text"), "no such text");
  EXPECT_FALSE(language::Translated("no such text"));
  EXPECT_TRUE(language::Translated("8,4M"));
  EXPECT_TRUE(language::Translated("Play Now"));
}

TEST_F(LanguageTest, NumbersTheTextsWriteInEnglishGroupsAreShownInTheLanguagesForm) {
  struct Case {
    const char* language;
    const char* text;
    const char* shown;
  } cases[] = {
      {"de", "Free spin daily: up to 10,000 chips", "Gratis drehen: bis zu 10.000 Chips"},
      {"de", "1,000", "1.000"},
      {"fr", "500,000", "500\u202f000"},
      {"ja", "1,000", "1,000"},
      // Not English groups: a version, a decimal, a number already in the language's form.
      {"de", "Version: 0.1.0", "Version: 0.1.0"},
      {"de", "1,25M", "1,25M"},
      {"de", "12,34", "12,34"},
      {"de", "150.000", "150.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.text);
    language::Use(c.language);
    EXPECT_EQ(language::Shown(c.text), c.shown);
  }
}

TEST_F(LanguageTest, NumbersTakeEachLanguagesForm) {
  struct Case {
    const char* language;
    const char* whole;
    const char* large;
  } cases[] = {
      {"en", "150,000", "1.25M"},
      {"de", "150.000", "1,25M"},
      {"fr", "150\u202f000", "1,25M"},
      {"es", "150.000", "1,25M"},
      {"ja", "150,000", "1.25M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    language::Use(c.language);
    EXPECT_EQ(TableServices::FormatNumber(150000), c.whole);
    EXPECT_EQ(TableServices::FormatNumber(1250000), c.large);
    EXPECT_EQ(language::Grouped(-7), "-7");
  }
}

TEST_F(LanguageTest, FormatPutsPartsWhereEachLanguageWantsThem) {
  const std::vector<std::string> parts{"22", "Kofi", "9", "8"};
  language::Use("en");
  EXPECT_EQ(language::Format("Bid %1$s by %2$s \u00b7 %3$s \u2013 %4$s", parts), "Bid 22 by Kofi \u00b7 9 \u2013 8");
  language::Use("ja");
  // Japanese names the bidder first.
  EXPECT_EQ(language::Format("Bid %1$s by %2$s \u00b7 %3$s \u2013 %4$s", parts),
            "Kofi\u306e\u30d3\u30c3\u30c9 22\u30fb9 \u2013 8");
  EXPECT_EQ(language::Format("%s  (you)", {"Ana"}), "Ana\uff08\u3042\u306a\u305f\uff09");
  // A pattern no catalog has is filled as it is.
  EXPECT_EQ(language::Format("%s of %s, 100%%", {"a", "b"}), "a of b, 100%");
}

// Toasts and reminders are drawn through the catalog as they come: each one the game raises has
// its entry in every language.
TEST_F(LanguageTest, EveryToastAndReminderIsTranslated) {
  const std::string toasts[] = {LeaderboardManager::kMissingCompanion,
                                LeaderboardManager::kNotAuthenticated,
                                LeaderboardManager::kNotAvailable,
                                LeaderboardManager::kRestored,
                                GameUtility::kNoMoreGames,
                                platform::desktop::DesktopUrlOpener::kNoSoftwareCentre,
                                AdmobManagar::RewardToast(500),
                                "The match in progress could not be taken up again: your boot of 10,000 chips is given back",
                                LocalNotificationController::kBody,
                                "Play"};
  for (const char* code : {"de", "fr", "es", "ja"}) {
    language::Use(code);
    for (const std::string& text : toasts) EXPECT_TRUE(language::Translated(text)) << code << ": " << text;
  }
}

TEST_F(LanguageTest, ChangingTheLanguageShowsTheNewOneAtOnce) {
  language::Use("de");
  const uint64_t before = language::Generation();
  EXPECT_EQ(language::Shown("Settings"), "Optionen");
  language::Use("fr");
  EXPECT_GT(language::Generation(), before);
  EXPECT_EQ(language::Shown("Settings"), "R\u00e9glages");
  language::Use("es");
  EXPECT_EQ(language::Shown("Settings"), "Ajustes");
}

}  // namespace
