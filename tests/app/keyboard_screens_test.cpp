// The game played from the keyboard alone: each screen's focus order, what Return, Space and
// Escape do there, covers that keep the focus to themselves, and `dump` naming the focus.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/dashboard.hpp"
#include "engine/input.hpp"
#include "match/bid_select_popup.hpp"
#include "screens/alert_ui.hpp"
#include "support/match_harness.hpp"
#include "table_ui/back_to_lobby.hpp"

using testsupport::Key;
using testsupport::MatchTest;
using Paths = std::vector<std::string>;

class KeyboardScreens : public MatchTest {
 protected:
  void ToLobby() {
    Boot();
    RunUntilLobby();
    engine::Engine::FastForward(2.0);  // the lobby's buttons have arrived
  }
  static std::string FocusedPath() {
    engine::Node* n = engine::Input::Focused();
    return n ? n->Path() : "-";
  }
  // The paths Tab goes through, `count` presses.
  static Paths Tabs(int count, engine::KeyCode key = engine::KeyCode::Tab) {
    Paths out;
    for (int i = 0; i < count; ++i) {
      Key(key);
      out.push_back(FocusedPath());
    }
    return out;
  }
  // Tab until the focus is on `path`; false if a whole round never gets there.
  static bool TabTo(const std::string& path) {
    for (int i = 0; i < 40 && FocusedPath() != path; ++i) Key(engine::KeyCode::Tab);
    return FocusedPath() == path;
  }
  static engine::Node* Find(const std::string& path) { return engine::Engine::Find(path); }
  static bool Open(const std::string& path) {
    engine::Node* n = Find(path);
    return n && n->activeInHierarchy() && !n->IsDestroying();
  }
  static Paths Under(const std::string& root, const Paths& names) {
    Paths out;
    for (const std::string& n : names) out.push_back(root + "/" + n);
    return out;
  }
};

// Rows from the top, each from the left, and round again past the last; Shift+Tab the other way.
TEST_F(KeyboardScreens, EachScreenHasAFocusOrderThatWraps) {
  struct Screen {
    const char* name;
    const char* open;  // the lobby's button that opens it, or none for the lobby itself
    std::string root;
    Paths order;
  };
  const std::string popups = "Dashboard/ScreenRoot/";
  const Screen screens[] = {
      {"lobby", "", "Dashboard",
       {"WheelButton/open", "Modes/playOnTable", "Modes/private", "PlayNow", "Modes/hiloGame", "Dock/profile",
        "Dock/settings", "Dock/help", "Dock/leaderboard", "Dock/moregame", "Dock/rateUs", "Dock/share"}},
      {"settings", "Dashboard/Dock/settings", popups + "Settings/Popup",
       {"CloseAnchor/back", "soundRow/sound", "vibrateRow/vibrate", "robotsRow/robots", "deckRow/deckPrev",
        "deckRow/deckNext", "languageRow/languagePrev", "languageRow/languageNext"}},
      {"rules", "Dashboard/Dock/help", popups + "Rules/Popup", {"CloseAnchor/close", "back", "next", "play"}},
      {"profile", "Dashboard/Dock/profile", popups + "Profile/Popup",
       {"CloseAnchor/close", "Picture/picEdit", "NameRow/nameEdit", "history"}},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    Restart();
    ToLobby();
    if (*s.open) {
      driver.Execute(std::string("tap ") + s.open);
      engine::Engine::FastForward(1.5);
    }
    const Paths order = Under(s.root, s.order);
    Paths round = order;
    round.push_back(order.front());
    EXPECT_EQ(Tabs(static_cast<int>(order.size()) + 1), round);
    Paths back(order.rbegin(), order.rend());
    back.push_back(order.back());
    EXPECT_EQ(Tabs(static_cast<int>(order.size()) + 1, engine::KeyCode::BackTab), back);
  }
}

// The lobby by keys: Tab to a command, Return or Space opens its screen, the focus goes round
// that screen alone, Escape closes it where the screen listens for the back key, and the focus
// is back on the lobby's command.
TEST_F(KeyboardScreens, ReturnAndSpaceOpenEscapeClosesAndTheFocusComesBack) {
  struct Case {
    const char* command;
    engine::KeyCode press;
    const char* screen;
    bool backCloses;
  };
  const Case cases[] = {
      {"Dashboard/Dock/settings", engine::KeyCode::Return, "Dashboard/ScreenRoot/Settings", true},
      {"Dashboard/Dock/help", engine::KeyCode::Space, "Dashboard/ScreenRoot/Rules", true},
      {"Dashboard/Modes/playOnTable", engine::KeyCode::Return, "Dashboard/ScreenRoot/PlayOnTable", true},
      {"Dashboard/Modes/private", engine::KeyCode::Space, "Dashboard/ScreenRoot/BetSelection", false},
      {"Dashboard/Dock/profile", engine::KeyCode::Return, "Dashboard/ScreenRoot/Profile", false},
      {"Dashboard/Modes/hiloGame", engine::KeyCode::Space, "Dashboard/ScreenRoot/HiLo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Restart();
    ToLobby();
    ASSERT_TRUE(TabTo(c.command));
    Key(c.press);
    engine::Engine::FastForward(1.5);
    ASSERT_TRUE(Open(c.screen)) << "the focused command was pressed";
    EXPECT_EQ(FocusedPath(), "-") << "the screen's own focus waits for its first key";
    for (const std::string& p : Tabs(30))
      EXPECT_EQ(p.rfind(std::string(c.screen) + "/", 0), 0u) << p << " lies behind the screen";
    Key(engine::KeyCode::Escape);
    engine::Engine::FastForward(1.5);
    EXPECT_EQ(Open(c.screen), !c.backCloses);
    if (c.backCloses) {
      EXPECT_EQ(FocusedPath(), c.command) << "back where it was";
      continue;
    }
    // Where Escape does not close it, its close button does, from the keys too.
    ASSERT_TRUE(TabTo(std::string(c.screen) + "/Popup/CloseAnchor/close") ||
                TabTo(std::string(c.screen) + "/Popup/close"));
    Key(engine::KeyCode::Return);
    engine::Engine::FastForward(1.5);
    EXPECT_FALSE(Open(c.screen));
    EXPECT_EQ(FocusedPath(), c.command);
  }
}

// With no focus shown Return is the lobby's Play Now as before; once Tab has put the focus on
// another command, Return presses that one only.
TEST_F(KeyboardScreens, ReturnPlaysNowUntilTheFocusIsElsewhere) {
  ToLobby();
  ASSERT_TRUE(TabTo("Dashboard/Dock/help"));
  Key(engine::KeyCode::Return);
  engine::Engine::FastForward(1.5);
  EXPECT_TRUE(Open("Dashboard/ScreenRoot/Rules"));
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard") << "and no match started";

  Restart();
  ToLobby();
  Key(engine::KeyCode::Return);
  engine::Engine::FastForward(3.0);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
}

// A dialog over a popup over the lobby: the focus goes round the dialog's buttons only, and
// Escape answers it as Cancel.
TEST_F(KeyboardScreens, ADialogKeepsTheFocusToItself) {
  ToLobby();
  driver.Execute("tap Dashboard/Dock/settings");
  engine::Engine::FastForward(1.5);
  Key(engine::KeyCode::Tab);
  ASSERT_NE(FocusedPath(), "-");
  const std::string before = FocusedPath();
  AlertRequest ask{"Leave?", "Sure?"};
  ask.ok = false;
  ask.yes = ask.cancel = true;
  G().ShowAlert(*Dashboard::Inst->dashboardPrefebUI, ask);
  engine::Engine::FastForward(0.6);
  const std::string alert = "Dashboard/ScreenRoot/Alert/Panel/";
  EXPECT_EQ(Tabs(3), (Paths{alert + "Yes", alert + "Cancel", alert + "Yes"}));
  Key(engine::KeyCode::Escape);
  engine::Engine::FastForward(0.5);
  EXPECT_FALSE(AlertUI::AnyOpen());
  EXPECT_TRUE(Open("Dashboard/ScreenRoot/Settings")) << "one back press answers the dialog alone";
  EXPECT_EQ(FocusedPath(), before);
}

// Renaming from the keys: Edit opens the field beside it, Shift+Tab goes into it and starts the
// typing, Enter ends it, and Okay keeps the name.
TEST_F(KeyboardScreens, ARenameByKeys) {
  ToLobby();
  driver.Execute("tap Dashboard/Dock/profile");
  engine::Engine::FastForward(1.5);
  const std::string row = "Dashboard/ScreenRoot/Profile/Popup/NameRow/";
  ASSERT_TRUE(TabTo(row + "nameEdit"));
  Key(engine::KeyCode::Return);
  Key(engine::KeyCode::BackTab);
  engine::Node* field = engine::Input::Focused();
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->inputField(), nullptr) << field->Path();
  EXPECT_EQ(engine::Input::FocusedField(), field) << "typing goes there";
  for (int i = 0; i < 5; ++i) Key(engine::KeyCode::Backspace);
  engine::Input::QueueText("Ada");
  Key(engine::KeyCode::Return);
  EXPECT_EQ(engine::Input::FocusedField(), nullptr);
  EXPECT_EQ(engine::Input::Focused(), field) << "Enter ends the typing, the focus stays";
  Key(engine::KeyCode::Tab);
  EXPECT_EQ(FocusedPath(), row + "nameEdit");
  Key(engine::KeyCode::Return);
  EXPECT_EQ(G()._profileInfo.myInfo->username, "Ada");
}

// The more-games row is longer than its view: the cell the focus is on comes to the middle, so
// the arrows reach the cells that were faded out at the ends.
TEST_F(KeyboardScreens, TheFocusedGameComesIntoView) {
  ToLobby();
  G()._moreGames.clear();
  for (const char* name : {"Skat", "Hearts", "Whist", "Euchre", "Bridge", "Rummy"})
    G()._moreGames.push_back({name, std::string("https://games.example/") + name, ""});
  G().moreGameprefeb(*Dashboard::Inst->dashboardPrefebUI);
  engine::Engine::FastForward(2.5);  // every cell has arrived
  const std::string row = "Dashboard/ScreenRoot/MoreGames/Popup/List/Content/";
  ASSERT_NE(Find(row + "Game5"), nullptr);
  EXPECT_LT(Find(row + "Game5")->WorldOpacity(), 0.05f) << "the last starts out of view";
  ASSERT_TRUE(TabTo(row + "Game0") || TabTo(row + "Game1") || TabTo(row + "Game2"));
  for (int i = 0; i < 8 && FocusedPath() != row + "Game5"; ++i) {
    Key(engine::KeyCode::Right);
    engine::Engine::FastForward(0.5);
  }
  ASSERT_EQ(FocusedPath(), row + "Game5");
  EXPECT_NEAR(Find(row + "Game5")->WorldCentre().x, 0, 1) << "in the middle of the row";
  EXPECT_GT(Find(row + "Game5")->WorldOpacity(), 0.95f);
  Key(engine::KeyCode::Return);
  EXPECT_EQ(urls->opened, std::vector<std::string>{"https://games.example/Rummy"});
}

// `dump` marks the focused node, and only while the focus shows.
TEST_F(KeyboardScreens, DumpMarksTheFocusedNode) {
  ToLobby();
  auto focusedInDump = [&] {
    Paths out;
    const auto dump = nlohmann::json::parse(driver.Execute("dump"));
    for (const auto& n : dump["nodes"])
      if (n.contains("focused")) {
        EXPECT_EQ(n["focused"], true);
        out.push_back(n["path"].get<std::string>());
      }
    return out;
  };
  EXPECT_TRUE(focusedInDump().empty());
  driver.Execute("key tab");
  driver.Execute("key tab");
  EXPECT_EQ(focusedInDump(), Paths{"Dashboard/Modes/playOnTable"});
  driver.Execute("key shift+tab");
  EXPECT_EQ(focusedInDump(), Paths{"Dashboard/WheelButton/open"});
  driver.Execute("tap Dashboard/Dock/settings");
  EXPECT_TRUE(focusedInDump().empty()) << "a tap hides the focus";
}

// A script with keys alone: `key tab` goes round all twelve lobby commands, `key return` opens
// the one focused and `key escape` closes it again.
TEST_F(KeyboardScreens, AScriptReachesEveryLobbyCommandByKeys) {
  ToLobby();
  auto focused = [&] {
    const auto dump = nlohmann::json::parse(driver.Execute("dump"));
    for (const auto& n : dump["nodes"])
      if (n.contains("focused")) return n["path"].get<std::string>();
    return std::string("-");
  };
  Paths round;
  for (int i = 0; i < 20; ++i) {
    driver.Execute("key tab");
    const std::string at = focused();
    if (!round.empty() && at == round.front()) break;
    round.push_back(at);
  }
  const Paths commands = Under("Dashboard", {"WheelButton/open", "Modes/playOnTable", "Modes/private", "PlayNow",
                                             "Modes/hiloGame", "Dock/profile", "Dock/settings", "Dock/help",
                                             "Dock/leaderboard", "Dock/moregame", "Dock/rateUs", "Dock/share"});
  EXPECT_EQ(round, commands);
  for (int i = 0; i < 20 && focused() != "Dashboard/Dock/settings"; ++i) driver.Execute("key tab");
  EXPECT_TRUE(nlohmann::json::parse(driver.Execute("key return"))["ok"].get<bool>());
  driver.Execute("wait 1.5");
  EXPECT_TRUE(Open("Dashboard/ScreenRoot/Settings"));
  driver.Execute("key escape");
  driver.Execute("wait 1.5");
  EXPECT_FALSE(Open("Dashboard/ScreenRoot/Settings"));
  EXPECT_EQ(focused(), "Dashboard/Dock/settings");
}

// At the table the header, the bid popup and the hand are reached by Tab; the hand keeps its
// arrows and Return, a bid is made by Return on its button, and the menu is a cover of its own.
TEST_F(KeyboardScreens, TheMatchFromTheKeys) {
  // The user opens the bidding and leads; every seat holds two suits so nobody reveals early.
  StackDeck({"S_1 S_2 S_7 S_8 F_1 F_2 F_7 F_8", "S_3 S_4 F_3 F_4 L_1 L_2 L_3 L_4", "S_5 S_6 F_5 F_6 L_5 L_6 L_7 L_8",
             "K_1 K_2 K_3 K_4 K_5 K_6 K_7 K_8"});
  OpenTable(100, false);
  ASSERT_TRUE(RunUntil([] { return BidSelectPopup::Inst->IsAsking(); }, 20));
  engine::Engine::FastForward(0.5);
  ASSERT_TRUE(TabTo("Playing/Header/Hint"));
  ASSERT_TRUE(TabTo("Playing/MenuButton"));
  Key(engine::KeyCode::Space);
  engine::Engine::FastForward(1.0);
  for (const std::string& p : Tabs(8)) EXPECT_EQ(p.rfind("Playing/Menu/Panel/", 0), 0u) << p << " lies behind the menu";
  Key(engine::KeyCode::Escape);
  engine::Engine::FastForward(1.0);
  EXPECT_EQ(FocusedPath(), "Playing/MenuButton") << "the menu has gone";

  ASSERT_TRUE(TabTo("Playing/BidPopup/Panel/Bid28"));
  Key(engine::KeyCode::Return);
  EXPECT_NE(recorder.First("bid 0 28"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return PS().isSelectingMode && PS().isMyTurn(); }, 10));
  engine::Engine::FastForward(0.6);  // the four cards reach the trump panel
  // Each of the four is a stop; Return lays the one focused as the hidden trump.
  for (const char* card : {"S_1", "S_2", "S_7", "S_8"}) ASSERT_TRUE(TabTo(std::string("Playing/Hands/Hand/") + card));
  Key(engine::KeyCode::Return);
  EXPECT_NE(recorder.First("hidden 0 S_8"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return PS().isMyTurn() && !PS().isSelectingMode && CD().UserCards.size() == 7; }, 15));
  engine::Engine::FastForward(0.5);
  for (const std::string& p : Tabs(12))
    EXPECT_EQ(p.find("/HiddenRests/"), std::string::npos) << "the face-down card takes no press, nor the focus";

  // The hand is one stop; on it the arrows and Return play a card, as they do with no focus.
  ASSERT_TRUE(TabTo("Playing/Hands/Hand"));
  Key(engine::KeyCode::Right);
  Key(engine::KeyCode::Return);
  EXPECT_EQ(recorder.Count("play 0"), 1);
  EXPECT_EQ(FocusedPath(), "Playing/Hands/Hand");
}
