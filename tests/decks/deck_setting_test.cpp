// The settings screen's card deck row: it shows the deck wanted, its arrows step through the
// decks (wrapping at both ends), and a step is the player's stored choice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../screens/screens_fixture.hpp"
#include "assets/decks.hpp"
#include "engine/prefs.hpp"
#include "screens/setting_ui.hpp"

namespace {

constexpr const char* kRow = "Dashboard/ScreenRoot/Settings/Popup/deckRow";

class DeckSettingTest : public testsupport::ScreensTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarnwick-deckrow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* old = getenv(v);
      (std::string(v) == "XDG_DATA_HOME" ? home_ : dirs_) = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // One installed deck, with a preview picture that is not a picture: its rendered ace is shown.
    const auto deck = dir_ / "carddecks" / "svg-one";
    std::filesystem::create_directories(deck);
    std::ofstream(deck / "index.desktop") << "[KDE Backdeck]\nName=One\nPreview=none.png\nSVG=one.svg\n";
    std::ofstream(deck / "one.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="120">)"
                                    << R"(<g id="1_spade"><rect x="1" y="1" width="60" height="90" fill="#36c"/></g></svg>)";
    std::ofstream(deck / "none.png") << "not a picture";
    setenv("XDG_DATA_HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_DATA_DIRS", dir_.c_str(), 1);
    testsupport::ScreensTest::SetUp();
  }
  void TearDown() override {
    testsupport::ScreensTest::TearDown();
    assets::CardDecks::Shared().Reset();
    auto restore = [](const char* v, const std::optional<std::string>& old) {
      if (old)
        setenv(v, old->c_str(), 1);
      else
        unsetenv(v);
    };
    restore("XDG_DATA_HOME", home_);
    restore("XDG_DATA_DIRS", dirs_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Shown() { return TextAt(std::string(kRow) + "/Line"); }
  const engine::Sprite* Preview() {
    engine::Node* n = Find(std::string(kRow) + "/Preview");
    return n && n->image() ? n->image()->sprite.get() : nullptr;
  }
  std::filesystem::path dir_;
  std::optional<std::string> home_, dirs_;
};

}  // namespace

TEST_F(DeckSettingTest, TheArrowsStepThroughTheDecksAndStoreTheChoice) {
  OpenFromLobby("settings");
  EXPECT_EQ(Shown(), "Tarnwick");
  ASSERT_NE(Preview(), nullptr);
  struct Step {
    const char* arrow;
    const char* name;
    const char* folder;
  } steps[] = {
      {"deckNext", "Tarnwick four-colour", "builtin-4colour"},
      {"deckNext", "One", "svg-one"},
      {"deckNext", "Tarnwick", "builtin"},  // past the last, the first
      {"deckPrev", "One", "svg-one"},       // before the first, the last
  };
  for (const Step& s : steps) {
    Run(std::string("tap ") + kRow + "/" + s.arrow);
    EXPECT_EQ(Shown(), s.name) << s.arrow;
    EXPECT_EQ(engine::PlayerPrefs::GetString("cardDeck"), s.folder) << s.arrow;
    EXPECT_EQ(assets::CardDecks::Shared().Wanted(), s.folder);
    ASSERT_NE(Preview(), nullptr) << s.name;
  }
  // The installed deck's preview file does not decode: its own ace, drawn from its SVG.
  const engine::Image& ace = *Preview()->texture;
  const uint8_t* c = ace.At(ace.width / 2, ace.height / 2);
  EXPECT_EQ(c[2], 0xcc);
  // Opened again, the row shows the stored choice.
  Run("back");
  engine::Engine::FastForward(1.1);
  OpenFromLobby("settings");
  EXPECT_EQ(Shown(), "One");
}
