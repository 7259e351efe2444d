// The lobby through its buttons: Play Now, the table chooser, the custom stake, the command row,
// what greets each arrival, and the banner guard.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/url_opener.hpp"
#include "app/bet_selection.hpp"
#include "app/dashboard.hpp"
#include "app/play_on_table_script.hpp"
#include "app/timer_controller.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "engine/input.hpp"
#include "support/app_fixture.hpp"

namespace {

using Json = nlohmann::json;

class LobbyTest : public testsupport::AppTest {
 protected:
  // timeScale is a static that outlives the case, and the banner case sets it to 0. Putting it
  // back here keeps a stopped clock from reaching the next case, however the last one ended.
  void TearDown() override {
    engine::Time::timeScale = 1;
    AppTest::TearDown();
  }

  // A fresh run in the lobby with `chips` on the balance, shown as a balance change shows it.
  void Lobby(int64_t chips, uint64_t seed = 7) {
    // The match an earlier case started is left as the leave-table alert leaves it: this start
    // opens the lobby, not that match.
    if (GameUtility::Inst) GameUtility::Inst->ForfeitKeptMatch();
    Boot(nullptr, seed);
    RunUntilLobby();
    ASSERT_TRUE(Dashboard::Inst);
    // The balance is written straight into the profile, with no debit or credit; the call after it
    // brings the header and the reported score into line.
    Me().chip = chips;
    Dashboard::Inst->SetDashBoardData();
  }
  // Looks the profile up on every call. Cases that call Lobby() in a loop boot again each round,
  // so a reference kept from an earlier round could point at a replaced profile.
  PlayerDetail& Me() { return *G()._profileInfo.myInfo; }
  Json Ask(const std::string& command) { return Json::parse(driver.Execute(command)); }
  void Tap(const std::string& path) {
    Json answer = Ask("tap " + path);
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    // An accepted tap is not enough: the answer names the node that took it, and a popup or
    // backdrop lying on top would take it instead of the button.
    ASSERT_EQ(answer["hit"], path) << "something lies over " << path;
  }
  static engine::Node* Find(const std::string& path) { return engine::Engine::Find(path); }
  // A missing node or one without text gives a placeholder holding the path, so a wrong path fails
  // as a readable mismatch instead of a null dereference.
  static std::string TextAt(const std::string& path) {
    engine::Node* n = Find(path);
    return n && n->text() ? n->text()->text : "<no text at " + path + ">";
  }
  // Reads the serialised profile from PlayerPrefs, not the live object, so a debit made in memory
  // and never stored shows up as a difference from Me().chip.
  static int64_t StoredChips() {
    auto stored = Json::parse(engine::PlayerPrefs::GetString("playerInfo"));
    return stored["myInfo"]["chip"].get<int64_t>();
  }
  // The launch ends in the match scene at `boot`, and the match takes the boot from `before`
  // and saves it at once.
  void ExpectMatchAt(int64_t boot, int64_t before) {
    // One second covers the scene change, when the boot is already set; the debit is looked at 2.5
    // seconds later. With 150,000 chips and a boot of 10,000, both the live and the stored balance
    // must then be 140,000.
    engine::Engine::FastForward(1.0);
    ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
    EXPECT_EQ(G()._tableInfo.boot_amount, boot);
    engine::Engine::FastForward(2.5);
    EXPECT_EQ(Me().chip, before - boot);
    EXPECT_EQ(StoredChips(), before - boot);
  }
  // The refusal every chooser gives: the dialog under the lobby's popup root, nothing changed.
  void ExpectRefused(int64_t chips) {
    engine::Engine::FastForward(0.6);
    EXPECT_EQ(TextAt("Dashboard/ScreenRoot/Alert/Panel/Title"), "Alert");
    EXPECT_EQ(TextAt("Dashboard/ScreenRoot/Alert/Panel/Message"), "You don't have enough chips");
    // Two more seconds is longer than the one second a launch is given in ExpectMatchAt, so a
    // match started in spite of the dialog would have changed the scene by now. A boot of 0 means
    // no stake was left behind by the refused choice.
    engine::Engine::FastForward(2.0);
    EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
    EXPECT_EQ(Me().chip, chips);
    EXPECT_EQ(G()._tableInfo.boot_amount, 0);
    EXPECT_FALSE(Find("Dashboard/Preloader/Indicator")->activeSelf());
  }
  // Counts every play of the first clip since the recording began, so callers take the number
  // before an action and expect exactly one more after it.
  int Taps() const {
    int n = 0;
    for (auto& p : audio->played)
      if (p.clip == GameUtility::Inst->_Clips[0]->name) ++n;
    return n;
  }
};

// The table's index is appended directly, giving names from "Table0" to "Table7". kStake differs:
// it ends in a slash and takes the name of a child.
constexpr const char* kTables = "Dashboard/ScreenRoot/PlayOnTable/Popup/Tables/Table";
constexpr const char* kStake = "Dashboard/ScreenRoot/BetSelection/Popup/";

TEST_F(LobbyTest, HeaderShowsTheBalanceAndPictureAndReportsTheScore) {
  Lobby(2'500'000);
  EXPECT_EQ(TextAt("Dashboard/Header/Chips/Amount"), "2.5M");
  EXPECT_EQ(Dashboard::Inst->ProfilePic->image()->sprite, G().profile_pic);
  EXPECT_EQ(TextAt("Dashboard/Header/Name"), Me().username);
  ASSERT_FALSE(games->reported.empty());
  EXPECT_EQ(games->reported.back(), 2'500'000);
  // The stake is shown before anything is pressed. At 2,500,000 chips it is 100,000, the same boot
  // the next case expects for 2,000,000.
  EXPECT_EQ(TextAt("Dashboard/PlayNow/Stake"), "Stake 100,000");
}

TEST_F(LobbyTest, PlayNowReachesAMatchAtTheAutomaticStake) {
  // In these rows the boot lies between a twentieth and a fifteenth of the balance: 1,000,000
  // gives 50,000, while 150,000 gives 10,000 and 1,500 gives 100. It is not one fixed fraction, so
  // a change to the stake rule has to be checked against each row.
  struct Row {
    int64_t chips, boot;
  } rows[] = {{150'000, 10'000}, {2'000'000, 100'000}, {1'000'000, 50'000}, {50'001, 3'000}, {1'500, 100}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.chips);
    Lobby(r.chips);
    const size_t events = analytics->events.size();
    Tap("Dashboard/PlayNow");
    // The indicator and the boot are checked before any time is advanced: the tap itself must set
    // both, ahead of the scene change.
    EXPECT_TRUE(Find("Dashboard/Preloader/Indicator")->activeSelf());
    EXPECT_EQ(G()._tableInfo.boot_amount, r.boot);
    // Without proof of a new event, back() could be one left from before the tap.
    ASSERT_GT(analytics->events.size(), events);
    EXPECT_EQ(analytics->events.back().name, "PlayGame");  // Play Now is not a lobby command
    ExpectMatchAt(r.boot, r.chips);
  }
}

TEST_F(LobbyTest, PlayNowBelowTheSmallestStakeIsRefused) {
  // One chip less than the smallest boot of 100. The button still sounds, because the sound
  // belongs to the press and not to its success.
  Lobby(99);
  const int taps = Taps();
  Tap("Dashboard/PlayNow");
  EXPECT_EQ(Taps(), taps + 1);
  ExpectRefused(99);
}

TEST_F(LobbyTest, EveryTableReachesAMatchAtItsBoot) {
  // The position in this list is also the index in the node's name, so the order matters as much
  // as the amounts: index 3 must be labelled and played at 5,000.
  const std::vector<int64_t> boots{100, 500, 1000, 5000, 10000, 50000, 100000, 500000};
  for (size_t i = 0; i < boots.size(); ++i) {
    SCOPED_TRACE(i);
    Lobby(3'000'000);
    Tap("Dashboard/Modes/playOnTable");
    engine::Engine::FastForward(0.5);
    ASSERT_TRUE(PlayOnTableScript::Inst);
    EXPECT_EQ(PlayOnTableScript::Inst->bootList, boots);
    EXPECT_EQ(TextAt(kTables + std::to_string(i) + "/Label"), GameUtility::FormatNumber(boots[i]));
    // Cleared so that the 4 seen after the tap was set by choosing the table and is not left from
    // an earlier round.
    G().numOfPlayer = 0;
    Tap(kTables + std::to_string(i));
    EXPECT_EQ(G().numOfPlayer, 4);
    EXPECT_TRUE(Find("Dashboard/Preloader/Indicator")->activeSelf());
    ExpectMatchAt(boots[i], 3'000'000);
  }
}

TEST_F(LobbyTest, TheDearestTableTakesExactlyItsBootAndRefusesOneChipLess) {
  Lobby(500'000);
  Tap("Dashboard/Modes/playOnTable");
  engine::Engine::FastForward(0.5);
  Tap(std::string(kTables) + "7");
  // 500,000 less 500,000 leaves 0: a balance equal to the boot is enough. The second half has
  // 499,999 and must be refused at the same table.
  ExpectMatchAt(500'000, 500'000);

  Lobby(499'999);
  Tap("Dashboard/Modes/playOnTable");
  engine::Engine::FastForward(0.5);
  Tap(std::string(kTables) + "7");
  ExpectRefused(499'999);
  ASSERT_TRUE(PlayOnTableScript::Inst) << "the chooser stays open for another choice";
  EXPECT_FALSE(PlayOnTableScript::Inst->IsClosing());
  // Dismissed, the dialog gives the chooser back: a table the balance pays still plays.
  Tap("Dashboard/ScreenRoot/Alert/Panel/Ok");
  engine::Engine::FastForward(0.5);
  // Table 6 costs 100,000, so the match leaves 399,999. The refused try at table 7 must have
  // neither charged anything nor blocked the chooser.
  Tap(std::string(kTables) + "6");
  ExpectMatchAt(100'000, 499'999);
}

TEST_F(LobbyTest, TheChooserClosesOnItsButtonAndTheBackKeyWithTheTapSound) {
  for (const char* how : {"button", "back"}) {
    SCOPED_TRACE(how);
    Lobby(150'000);
    Tap("Dashboard/Modes/playOnTable");
    engine::Engine::FastForward(1.0);
    // Counted only now, because the tap that opened the chooser may have sounded too and must not
    // be mistaken for the closing one.
    const int taps = Taps();
    if (std::string(how) == "button")
      Tap("Dashboard/ScreenRoot/PlayOnTable/Popup/CloseAnchor/close");
    else
      ASSERT_TRUE(Ask("back")["ok"].get<bool>());
    EXPECT_EQ(Taps(), taps + 1);
    // The two steps bracket a closing time of one second: at 0.99 the node is still in the tree,
    // at 1.01 it is gone, and Inst must be null with it.
    engine::Engine::FastForward(0.99);
    EXPECT_NE(Find("Dashboard/ScreenRoot/PlayOnTable"), nullptr);
    engine::Engine::FastForward(0.02);
    EXPECT_EQ(Find("Dashboard/ScreenRoot/PlayOnTable"), nullptr);
    EXPECT_EQ(PlayOnTableScript::Inst, nullptr);
    EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
  }
}

TEST_F(LobbyTest, CustomStakeSliderSelectsTheStepItsValueTruncatesTo) {
  Lobby(1'000'000);
  Tap("Dashboard/Modes/private");
  engine::Engine::FastForward(1.0);
  engine::Node* sliderNode = Find(std::string(kStake) + "betSlider");
  ASSERT_TRUE(sliderNode && sliderNode->slider());
  EXPECT_EQ(sliderNode->slider()->minValue, 0);
  EXPECT_EQ(sliderNode->slider()->maxValue, 11);
  const std::string text = std::string(kStake) + "Plate/bootVaueText";
  EXPECT_EQ(TextAt(text), "Boot Amount : 100");
  struct Row {
    const char* value;
    const char* shown;
  } rows[] = {{"3.7", "2,000"}, {"11", "100,000"}, {"0.99", "100"}, {"10.5", "50,000"},
              {"1e9", "100,000"}, {"-40", "100"}, {"6", "10,000"}};
  for (const auto& r : rows) {
    Json answer = Ask(std::string("slide ") + kStake + "betSlider " + r.value);
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    EXPECT_EQ(TextAt(text), std::string("Boot Amount : ") + r.shown) << r.value;
  }
  // The handle drags like a finger would: from the left end half-way past the fourth step, then
  // beyond the right end.
  Ask(std::string("slide ") + kStake + "betSlider 0");
  // A drag of 191 units giving about 3.5 means some 55 units a step, and 3.5 truncates to step 3.
  // At that rate 900 units would be over 16 steps, so the next drag must stop at 11.
  ASSERT_TRUE(Ask(std::string("drag ") + kStake + "betSlider/Handle 191 0")["ok"].get<bool>());
  EXPECT_NEAR(sliderNode->slider()->value(), 3.5f, 0.05f);
  EXPECT_EQ(TextAt(text), "Boot Amount : 2,000");
  ASSERT_TRUE(Ask(std::string("drag ") + kStake + "betSlider/Handle 900 0")["ok"].get<bool>());
  EXPECT_EQ(sliderNode->slider()->value(), 11.0f);
  EXPECT_EQ(TextAt(text), "Boot Amount : 100,000");
  // At the maximum the handle's centre sits on the slider's right edge: the slider's own centre
  // plus half its width.
  EXPECT_NEAR(Find(std::string(kStake) + "betSlider/Handle")->WorldCentre().x,
              sliderNode->WorldCentre().x + sliderNode->size.x / 2, 0.5f);
}

TEST_F(LobbyTest, SlideRefusesWhatIsNotAnActiveSliderOrNotANumber) {
  Lobby(1'000'000);
  Tap("Dashboard/Modes/private");
  engine::Engine::FastForward(1.0);
  // Covers a value that is not a number, one too large for a float, a missing value, a node
  // without a slider and a path that does not exist. 1e9 is accepted and clamped in the case
  // before, so being out of range is not itself a reason to refuse.
  for (const std::string& bad :
       {std::string("slide ") + kStake + "betSlider nan", std::string("slide ") + kStake + "betSlider 1e300",
        std::string("slide ") + kStake + "betSlider", std::string("slide ") + kStake + "play 3",
        std::string("slide Dashboard/Nowhere 3")}) {
    Json answer = Ask(bad);
    EXPECT_FALSE(answer["ok"].get<bool>()) << bad;
  }
  // The text of step 0 still stands, so no refused command moved the slider on its way to the
  // error.
  EXPECT_EQ(TextAt(std::string(kStake) + "Plate/bootVaueText"), "Boot Amount : 100");
}

TEST_F(LobbyTest, CustomStakePlaysAtTheSelectedStepOrRefuses) {
  // The last two rows test both sides of the balance check: 100,000 chips pay a boot of 100,000
  // and leave 0, while 1,999 chips fall one short of 2,000.
  struct Row {
    const char* value;
    int64_t chips, boot;
    bool plays;
  } rows[] = {{"3.7", 1'000'000, 2'000, true},
              {"11", 1'000'000, 100'000, true},
              {"11", 100'000, 100'000, true},   // the whole balance
              {"3.7", 1'999, 2'000, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.value) + " with " + std::to_string(r.chips));
    Lobby(r.chips);
    Tap("Dashboard/Modes/private");
    engine::Engine::FastForward(1.0);
    ASSERT_TRUE(Ask(std::string("slide ") + kStake + "betSlider " + r.value)["ok"].get<bool>());
    const int taps = Taps();
    Tap(std::string(kStake) + "play");
    EXPECT_EQ(Taps(), taps + 1);
    if (r.plays) {
      ExpectMatchAt(r.boot, r.chips);
    } else {
      ExpectRefused(r.chips);
      EXPECT_NE(Find("Dashboard/ScreenRoot/BetSelection"), nullptr) << "the popup stays open";
    }
  }
}

TEST_F(LobbyTest, CustomStakeClosesOnlyOnItsButtonAndVanishesScaledDown) {
  Lobby(150'000);
  Tap("Dashboard/Modes/private");
  engine::Engine::FastForward(1.0);
  ASSERT_TRUE(Ask("back")["ok"].get<bool>());
  // Twice the second that closing takes, so a close begun by the back key would have finished and
  // the node would be gone.
  engine::Engine::FastForward(2.0);
  engine::Node* popup = Find("Dashboard/ScreenRoot/BetSelection");
  ASSERT_NE(popup, nullptr) << "the back key is not the custom stake's";
  auto* script = popup->GetComponent<BetSelection>();
  ASSERT_TRUE(script);
  EXPECT_FALSE(script->IsClosing());

  Tap(std::string(kStake) + "CloseAnchor/close");
  engine::Engine::FastForward(0.99);
  ASSERT_NE(Find("Dashboard/ScreenRoot/BetSelection"), nullptr);
  EXPECT_GT(script->_blurBG->opacity, 0.0f);
  // The removal follows within the next 0.05 seconds and runs the same step again, so CloseScreen
  // has to bear a second call.
  script->CloseScreen();  // what the removal does, seen before the node goes
  EXPECT_EQ(script->_blurBG->opacity, 0.0f);
  EXPECT_EQ(popup->localScale.x, 0.0f);
  engine::Engine::FastForward(0.05);
  EXPECT_EQ(Find("Dashboard/ScreenRoot/BetSelection"), nullptr);
}

TEST_F(LobbyTest, EveryCommandIsLoggedAndSoundsBeforeItActs) {
  Lobby(150'000);
  std::vector<std::pair<std::string, engine::Node*>> opened;
  auto recorder = [&opened](const char* name) {
    return [&opened, name](engine::Node& parent) -> engine::Node* {
      opened.emplace_back(name, &parent);
      return nullptr;
    };
  };
  G().PlayOnTable = recorder("chooser");
  G().BetSelectionPopup = recorder("stake");
  G().HiLoGamePrefeb = recorder("hilo");
  G().ProfilePrefeb = recorder("profile");
  G().SettingPrefeb = recorder("settings");
  G().RulesPrefeb = recorder("rules");
  G().moreGameprefeb = recorder("moregames");
  struct Row {
    const char* command;
    const char* screen;  // the template it opens, if any
    const char* url;     // the address it opens, if any
    bool leaderboard, shares;
  } rows[] = {
      {"playOnTable", "chooser", nullptr, false, false}, {"private", "stake", nullptr, false, false},
      {"hiloGame", "hilo", nullptr, false, false},       {"profile", "profile", nullptr, false, false},
      {"settings", "settings", nullptr, false, false},   {"help", "rules", nullptr, false, false},
      {"leaderboard", nullptr, nullptr, true, false},    {"moregame", nullptr, nullptr, false, false},
      {"rateUs", nullptr, platform::kStorePage, false, false},         {"share", nullptr, nullptr, false, true},
      {"bogus", nullptr, nullptr, false, false},         {"", nullptr, nullptr, false, false},
      {"playnow", nullptr, nullptr, false, false},       {"PlayOnTable", nullptr, nullptr, false, false},
  };
  // Unknown commands are logged and sound like known ones but open nothing. Matching is exact and
  // case-sensitive: "PlayOnTable" does nothing where "playOnTable" opens the chooser. "moregame"
  // opens nothing here because the list of promotions is still empty.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.command);
    opened.clear();
    const size_t urlCount = urls->opened.size(), shareCount = share->shared.size();
    const int boards = games->leaderboardsShown, taps = Taps();
    const size_t popups = Dashboard::Inst->dashboardPrefebUI->children().size();
    Dashboard::Inst->OnDashboardButtonClick(r.command);
    ASSERT_FALSE(analytics->events.empty());
    EXPECT_EQ(analytics->events.back().name, r.command);
    EXPECT_TRUE(analytics->events.back().params.empty());
    EXPECT_EQ(Taps(), taps + 1);
    if (r.screen) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].first, r.screen);
      EXPECT_EQ(opened[0].second, Dashboard::Inst->dashboardPrefebUI.get());
    } else {
      EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(games->leaderboardsShown, boards + (r.leaderboard ? 1 : 0));
    ASSERT_EQ(urls->opened.size(), urlCount + (r.url ? 1 : 0));
    if (r.url) {
      EXPECT_EQ(urls->opened.back(), r.url);
    }
    ASSERT_EQ(share->shared.size(), shareCount + (r.shares ? 1 : 0));
    if (r.shares) {
      const auto expected = G().ShareContent();
      EXPECT_EQ(share->shared.back().filePath, G().GameIconPath);
      EXPECT_EQ(share->shared.back().subject, expected.subject);
      // The text is spelled out instead of taken from ShareContent(), which would only be compared
      // with itself; a change of wording has to be made here too.
      EXPECT_EQ(share->shared.back().text,
                "Play Tarnwick with me, the partnership card game of bids and hidden trumps!")
          << "no link a friend could not open";
    }
    EXPECT_EQ(Dashboard::Inst->dashboardPrefebUI->children().size(), popups);
  }

  // With promotions to show, "moregame" opens their screen instead of saying there are none.
  G()._moreGames.push_back(MoreGames{"Other", "https://example.com/other", ""});
  opened.clear();
  const size_t urlCount = urls->opened.size();
  Dashboard::Inst->OnDashboardButtonClick("moregame");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, "moregames");
  EXPECT_EQ(urls->opened.size(), urlCount);

  // Screens not built yet do nothing beyond the sound and the event.
  G().ProfilePrefeb = nullptr;
  const int taps = Taps();
  // The template is empty now, so the handler has to test it before calling it.
  Dashboard::Inst->OnDashboardButtonClick("profile");
  EXPECT_EQ(Taps(), taps + 1);
  EXPECT_EQ(analytics->events.back().name, "profile");
}

TEST_F(LobbyTest, TheSharedTextCarriesTheStoreLinkOnlyWhenItIsAWebPage) {
  Lobby(150'000);
  const struct {
    const char* store;
    std::string text;
  } cases[] = {
      {platform::kStorePage, "Play Tarnwick with me, the partnership card game of bids and hidden trumps!"},
      {"https://games.example/tarnwick",
       "Play Tarnwick with me, the partnership card game of bids and hidden trumps! https://games.example/tarnwick"},
  };
  for (const auto& c : cases) {
    // ShareContent() reads the address at each call, so changing the field is enough and no new
    // boot is needed. The link is appended after a space for the https address and left out for
    // kStorePage.
    G()._androidUrl = c.store;
    EXPECT_EQ(G().ShareContent().text, c.text) << c.store;
  }
}

TEST_F(LobbyTest, EachButtonOfTheRoomSendsItsOwnCommand) {
  Lobby(150'000);
  // Real popups would cover the room, and Tap fails when another node takes the hit; templates
  // that create nothing keep all ten buttons within reach.
  auto nothing = [](engine::Node&) -> engine::Node* { return nullptr; };
  G().PlayOnTable = G().BetSelectionPopup = G().HiLoGamePrefeb = nothing;
  G().ProfilePrefeb = G().SettingPrefeb = G().RulesPrefeb = G().moreGameprefeb = nothing;
  for (const char* path : {"Modes/playOnTable", "Modes/private", "Modes/hiloGame", "Dock/profile", "Dock/settings",
                           "Dock/help", "Dock/leaderboard", "Dock/moregame", "Dock/rateUs", "Dock/share"}) {
    SCOPED_TRACE(path);
    Tap(std::string("Dashboard/") + path);
    // The node's name doubles as its command: "Dock/help" must send "help". Renaming a button in
    // the scene therefore breaks this case.
    const std::string command = std::string(path).substr(std::string(path).find('/') + 1);
    ASSERT_FALSE(analytics->events.empty());
    EXPECT_EQ(analytics->events.back().name, command);
  }
}

TEST_F(LobbyTest, TheTilesOpenTheRealScreensUnderThePopupRoot) {
  struct Row {
    const char* tile;
    const char* screen;
  } rows[] = {{"playOnTable", "PlayOnTable"}, {"private", "BetSelection"}, {"hiloGame", "HiLo"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tile);
    Lobby(150'000);
    Tap(std::string("Dashboard/Modes/") + r.tile);
    engine::Node* screen = Find(std::string("Dashboard/ScreenRoot/") + r.screen);
    ASSERT_NE(screen, nullptr);
    // Over the whole room: a tap beside the popup reaches the backdrop, never the lobby.
    engine::Engine::FastForward(1.0);
    // A point off to the side, chosen to miss the popup's own panel.
    engine::Node* hit = engine::Input::Raycast({-600, -300});
    ASSERT_NE(hit, nullptr);
    // rfind with position 0 is a test for a prefix: the hit may be the screen itself or any node
    // inside it.
    EXPECT_EQ(hit->Path().rfind(std::string("Dashboard/ScreenRoot/") + r.screen, 0), 0u) << hit->Path();
  }
}

TEST_F(LobbyTest, TheFirstArrivalSignsInAndShowsNothingElse) {
  // Later arrivals show an advert about half the time. If the first arrival wrongly drew one too,
  // a single seed could pass by luck; all six would do so about once in 64.
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    Boot(nullptr, seed);
    // The conditions below must be planted in this gap, after the start has set its state and
    // before the lobby reads it. Each would let a later arrival show something: a promotion, a
    // lost match, a ready video.
    engine::Engine::FastForward(0.2);  // the controller has started; the lobby has not
    ASSERT_EQ(engine::Scenes::activeScene(), "Start");
    int moreGames = 0;
    G()._moreGames.push_back(MoreGames{"Other", "https://example.com/other", ""});
    G().moreGameprefeb = [&moreGames](engine::Node&) -> engine::Node* {
      ++moreGames;
      return nullptr;
    };
    G().isGameLoss = true;
    ads->rewardReady = true;
    const int signIns = games->signIns, interstitials = ads->interstitials;
    RunUntilLobby();
    EXPECT_EQ(games->signIns, signIns + 1);
    EXPECT_EQ(moreGames, 0);
    EXPECT_EQ(ads->interstitials, interstitials);
    EXPECT_EQ(Find("Dashboard/ScreenRoot/Alert"), nullptr);
    EXPECT_FALSE(G().isSplash);
    EXPECT_FALSE(G().isFirst);
    // The loss is cleared even though no offer was made for it, so it cannot surface at the next
    // arrival.
    EXPECT_FALSE(G().isGameLoss);
    EXPECT_FALSE(Find("Dashboard/DailyBonus")->activeSelf()) << "no free spin on the very first launch";
  }
}

TEST_F(LobbyTest, ADueBonusOpensTheWheelOnTheFirstArrivalOnly) {
  Boot();
  engine::Engine::FastForward(0.2);
  ASSERT_EQ(engine::Scenes::activeScene(), "Start");
  // A launch date far in the past makes the bonus due whenever the case is run. It is written
  // after the start and before the lobby opens, so that the arrival finds it.
  engine::PlayerPrefs::SetString(TimerController::kLaunchDateKey, "2001-01-01 10:00:00");
  RunUntilLobby();
  EXPECT_TRUE(Find("Dashboard/DailyBonus")->activeSelf());
  ASSERT_TRUE(SpinnerScript::Inst);
  EXPECT_EQ(SpinnerScript::Inst->lastState, "open");
  EXPECT_FALSE(Find("Dashboard/Preloader/Indicator")->activeSelf());

  // Still due on the way back from another scene, the wheel waits to be asked for.
  G().LoadNextScene("Dashboard");
  engine::Engine::FastForward(0.5);
  ASSERT_TRUE(Dashboard::Inst);
  EXPECT_FALSE(Find("Dashboard/DailyBonus")->activeSelf());
  // The wheel's instance may or may not exist after the return; both are accepted, as long as it
  // is not open.
  EXPECT_NE(SpinnerScript::Inst ? SpinnerScript::Inst->lastState : "", "open");
}

TEST_F(LobbyTest, AnAbandonedMatchWithAVideoReadyIsMetWithTheOfferOnce) {
  Lobby(150'000);
  Tap("Dashboard/PlayNow");
  // The same 1.0 and 2.5 seconds that ExpectMatchAt waits, so the match is under way and its boot
  // taken before it is abandoned.
  engine::Engine::FastForward(3.5);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
  // Set before leaving, because the arrival in the lobby decides between the offer and the advert.
  ads->rewardReady = true;
  const int interstitials = ads->interstitials, signIns = games->signIns;
  Tap("Playing/Header/Exit");
  engine::Engine::FastForward(0.6);
  Tap("Playing/ScreenRoot/Alert/Panel/Yes");
  engine::Engine::FastForward(1.0);
  ASSERT_EQ(engine::Scenes::activeScene(), "Dashboard");
  EXPECT_EQ(TextAt("Dashboard/ScreenRoot/Alert/Panel/Title"), "Oopps!");
  EXPECT_EQ(TextAt("Dashboard/ScreenRoot/Alert/Panel/Message"), Dashboard::kLossOfferMessage);
  EXPECT_FALSE(Find("Dashboard/ScreenRoot/Alert/Panel/Ok")->activeSelf());
  EXPECT_TRUE(Find("Dashboard/ScreenRoot/Alert/Panel/FreeChips")->activeSelf());
  EXPECT_TRUE(Find("Dashboard/ScreenRoot/Alert/Panel/Close")->activeSelf());
  EXPECT_EQ(ads->interstitials, interstitials) << "the offer takes the advert's place";
  EXPECT_EQ(games->signIns, signIns) << "only the first arrival signs in";
  EXPECT_FALSE(G().isGameLoss);
  EXPECT_EQ(G()._tableInfo.boot_amount, 0);
  // Its free-chips button plays the video.
  ASSERT_EQ(ads->rewardVideosShown, 0);
  // The count must go from 0 to 1, which is what shows that the button worked; the command's
  // answer is not looked at.
  driver.Execute("tap Dashboard/ScreenRoot/Alert/Panel/FreeChips");
  EXPECT_EQ(ads->rewardVideosShown, 1);

  // The next arrival is an ordinary one again, though the video is still there.
  G().LoadNextScene("Dashboard");
  // The first offer cleared isGameLoss, so a ready video alone does not bring the dialog back.
  engine::Engine::FastForward(0.5);
  ASSERT_TRUE(Dashboard::Inst);
  EXPECT_EQ(Find("Dashboard/ScreenRoot/Alert"), nullptr);
}

TEST_F(LobbyTest, LaterArrivalsDrawTheMoreGamesListAndTheAdvertAtTheirRates) {
  Lobby(150'000);
  int moreGames = 0;
  G().moreGameprefeb = [&moreGames](engine::Node& parent) -> engine::Node* {
    EXPECT_EQ(&parent, Dashboard::Inst->dashboardPrefebUI.get());
    ++moreGames;
    return nullptr;
  };
  auto arrive = [&](int times) {
    for (int i = 0; i < times; ++i) {
      // 777 is a marker: only a new arrival sets it to 0, which proves that every pass really
      // reloaded the lobby. Without this check the counts below could rest on fewer arrivals than
      // asked for.
      G()._tableInfo.boot_amount = 777;
      G().LoadNextScene("Dashboard");
      engine::Engine::FastForward(0.05);
      ASSERT_EQ(G()._tableInfo.boot_amount, 0);  // each arrival starts a new table
    }
  };
  // Without promotions the list is never opened; about half the arrivals show an advert.
  int before = ads->interstitials;
  arrive(200);
  EXPECT_EQ(moreGames, 0);
  // At one in two, 200 arrivals give about 100 adverts with a standard deviation near 7, so the
  // bounds of 70 and 130 lie more than four deviations away. They catch a changed rate, not a
  // small drift.
  EXPECT_GT(ads->interstitials - before, 70);
  EXPECT_LT(ads->interstitials - before, 130);

  G()._moreGames.push_back(MoreGames{"Other", "https://example.com/other", ""});
  before = ads->interstitials;
  arrive(200);
  // 15 in 100 over 200 arrivals is about 30, with a standard deviation near 5; the bounds leave
  // more than three deviations on either side.
  EXPECT_GT(moreGames, 12);  // 15 in 100
  EXPECT_LT(moreGames, 50);
  EXPECT_GT(ads->interstitials - before, 70);
  EXPECT_LT(ads->interstitials - before, 130);

  // After abandoned matches with a video ready the offer always comes, never the advert.
  ads->rewardReady = true;
  before = ads->interstitials;
  // The flag is set again each round because an arrival clears it. Thirty offers in a row rule out
  // a draw: at even odds that would happen about once in a billion tries.
  for (int i = 0; i < 30; ++i) {
    G().isGameLoss = true;
    arrive(1);
    EXPECT_EQ(TextAt("Dashboard/ScreenRoot/Alert/Panel/Title"), "Oopps!");
  }
  EXPECT_EQ(ads->interstitials, before);
  // Without a video an abandoned match is an ordinary arrival.
  ads->rewardReady = false;
  G().isGameLoss = true;
  arrive(1);
  EXPECT_EQ(Find("Dashboard/ScreenRoot/Alert"), nullptr);
}

TEST_F(LobbyTest, NoBannerStaysUpWhileTheLobbyLivesEvenWithTheGameClockStopped) {
  Lobby(150'000);
  ASSERT_GE(ads->bannersRemoved, 1);
  ads->ShowBanner();
  int removed = ads->bannersRemoved;
  engine::Engine::FastForward(1.0);
  EXPECT_FALSE(ads->bannerUp);
  // The guard removes once a second whether or not a banner is up: one second adds one removal,
  // and the ten seconds after it add ten though the banner is already gone.
  EXPECT_EQ(ads->bannersRemoved, removed + 1);
  removed = ads->bannersRemoved;
  engine::Engine::FastForward(10.0);
  EXPECT_EQ(ads->bannersRemoved, removed + 10);

  // Real time: a stopped game clock does not stop the guard.
  engine::Time::timeScale = 0;
  // Five seconds must still add five removals at a time scale of 0, so the guard has to count
  // unscaled time; a wait on the game clock would never end here.
  removed = ads->bannersRemoved;
  engine::Engine::FastForward(5.0);
  EXPECT_EQ(ads->bannersRemoved, removed + 5);
  engine::Time::timeScale = 1;

  // It ends with the lobby.
  Tap("Dashboard/PlayNow");
  engine::Engine::FastForward(1.0);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
  // Read again after the scene change, since the guard may have run once more during the launch.
  // From here five seconds must add nothing.
  removed = ads->bannersRemoved;
  engine::Engine::FastForward(5.0);
  EXPECT_EQ(ads->bannersRemoved, removed);
}

}  // namespace
