// Whole matches played by the autoplayer in the user's seat, on deals whose winner the rules
// force, followed from the boot to the payout, through the result popup's choice, and into the
// stored profile when the game quits.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "support/match_harness.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace {

using Json = nlohmann::json;

// Every seat holds two cards of each suit, so every trick is followed and nobody can trump. In
// the first deal seats 0 and 2 hold every card above 4 and the user outbids all (first four
// cards worth 30); in the second seats 1 and 3 do, and seat 1 outbids the user's opening.
// Whoever holds the contract takes every trick.
const std::vector<std::string> kUserTeamHoldsTheTops = {
    "S_7 S_8 F_7 F_8 L_7 L_8 K_7 K_8", "S_1 S_2 F_1 F_2 L_1 L_2 K_1 K_2",
    "S_5 S_6 F_5 F_6 L_5 L_6 K_5 K_6", "S_3 S_4 F_3 F_4 L_3 L_4 K_3 K_4"};
const std::vector<std::string> kOpponentsHoldTheTops = {
    "S_1 S_2 F_1 F_2 L_1 L_2 K_1 K_2", "S_7 S_8 F_7 F_8 L_7 L_8 K_7 K_8",
    "S_3 S_4 F_3 F_4 L_3 L_4 K_3 K_4", "S_5 S_6 F_5 F_6 L_5 L_6 K_5 K_6"};

constexpr int64_t kBoot = 2500;
constexpr double kTick = 2e-3;  // the harness steps from event to event, at worst 1 ms apart

// The user's chips each time a match took its boot.
struct BootWatch : MatchObserver {
  std::vector<int64_t> chipsAfterBoot;
  std::vector<double> at;
  void OnMatchStart(int64_t, int64_t, int) override {
    chipsAfterBoot.push_back(GameUtility::Inst->_profileInfo.myInfo->chip);
    at.push_back(engine::Time::time);
  }
};

class PayoutScenarioTest : public testsupport::MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    observers.Add(&boots);
  }

  // Deals `deal` at a table of kBoot and lets the autoplayer play until the result popup waits
  // for the user's choice.
  void PlayToThePopup(const std::vector<std::string>& deal) {
    StackDeck(deal);
    OpenTable(kBoot, true);
    auto& p = G()._profileInfo;
    // Records that a win beats and that a loss must leave as they are.
    p.userStatistic.highestChipsLevel = 1000;
    p.userStatistic.highestHandWon = 100;
    chipsBefore = p.myInfo->chip;
    statsBefore = p.userStatistic;
    ASSERT_GT(chipsBefore, kBoot);
    ASSERT_TRUE(RunUntil([] { return WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice(); }, 400))
        << "the match never reached its result";
    ASSERT_EQ(recorder.Count("result"), 1);
    ASSERT_EQ(boots.chipsAfterBoot.size(), 1u);
  }

  std::string Tap(const std::string& path) {
    Json answer = Json::parse(driver.Execute("tap " + path));
    EXPECT_TRUE(answer["ok"].get<bool>()) << path;
    return answer.value("hit", "");
  }


  std::string Text(const std::string& path) {
    engine::Node* n = engine::Engine::Find(path);
    return n && n->text() ? n->text()->text : "<none>";
  }
  std::string Banner() { return PS().GameTimerText->text()->text; }
  bool BannerShown() { return PS().GameTimerLabel->localScale.x == 1.0f; }

  BootWatch boots;
  int64_t chipsBefore = 0;
  UserStatistics statsBefore;
};

TEST_F(PayoutScenarioTest, WonMatchPaysTwiceTheBootAndNextDealsAgainASecondLater) {
  PlayToThePopup(kUserTeamHoldsTheTops);
  if (HasFatalFailure()) return;
  const auto* result = recorder.First("result");
  EXPECT_EQ(result->what.rfind("result won ", 0), 0u) << result->what;
  EXPECT_NE(recorder.First("hidden 0 "), nullptr) << "the user held the contract";

  EXPECT_EQ(boots.chipsAfterBoot[0], chipsBefore - kBoot) << "the boot is taken as the match starts";
  const auto& me = *G()._profileInfo.myInfo;
  const auto& stats = G()._profileInfo.userStatistic;
  const int64_t settled = chipsBefore - kBoot + 2 * kBoot;
  EXPECT_EQ(me.chip, settled);
  EXPECT_EQ(stats.totalGamePlay, statsBefore.totalGamePlay + 1);
  EXPECT_EQ(stats.totalGameWon, statsBefore.totalGameWon + 1);
  EXPECT_EQ(stats.highestChipsLevel, settled);
  EXPECT_EQ(stats.highestHandWon, kBoot);
  EXPECT_EQ(Text("Playing/WinnerPopup/Popup/Row0/Name"), G()._playersUIInfo[0].info->username);
  EXPECT_EQ(Text("Playing/WinnerPopup/Popup/Row0/Chips"), "+ " + std::to_string(2 * kBoot));

  engine::Engine::FastForward(0.5);
  EXPECT_EQ(Tap("Playing/WinnerPopup/Popup/Next").rfind("Playing/WinnerPopup/Popup/Next", 0), 0u);
  const double tapped = engine::Time::time;
  engine::Engine::FastForward(1.0 - kTick);
  EXPECT_TRUE(PS().WinnerPopup->activeSelf()) << "the popup fades out for a second";
  EXPECT_EQ(boots.chipsAfterBoot.size(), 1u);
  engine::Engine::FastForward(2 * kTick);
  EXPECT_FALSE(PS().WinnerPopup->activeSelf());
  EXPECT_TRUE(BannerShown());
  EXPECT_EQ(Banner(), "Game starting ..");
  EXPECT_EQ(me.chip, settled) << "the next boot waits another second";

  ASSERT_TRUE(RunUntil([&] { return boots.chipsAfterBoot.size() == 2; }, 1.5));
  EXPECT_NEAR(boots.at[1] - tapped, 2.0, kTick);
  EXPECT_EQ(boots.chipsAfterBoot[1], settled - kBoot);
  EXPECT_EQ(stats.totalGamePlay, statsBefore.totalGamePlay + 2);
  EXPECT_EQ(stats.totalGameWon, statsBefore.totalGameWon + 1) << "the new match has not been won yet";

  app::Quit();
  Json stored = StoredProfile();
  ASSERT_TRUE(stored.is_object()) << "no readable playerInfo in prefs.json";
  EXPECT_EQ(stored["myInfo"]["chip"].get<int64_t>(), settled - kBoot);
  EXPECT_EQ(stored["userStatistic"]["totalGamePlay"].get<int>(), statsBefore.totalGamePlay + 2);
  EXPECT_EQ(stored["userStatistic"]["totalGameWon"].get<int>(), statsBefore.totalGameWon + 1);
  EXPECT_EQ(stored["userStatistic"]["highestChipsLevel"].get<int64_t>(), settled);
  EXPECT_EQ(stored["userStatistic"]["highestHandWon"].get<int64_t>(), kBoot);
}

// Nothing waits for the game to quit: the boot and the payout are in the store the moment they
// are taken and paid, so a kill right after either loses neither.
TEST_F(PayoutScenarioTest, TheBootAndThePayoutReachTheStoreAsTheyHappen) {
  StackDeck(kUserTeamHoldsTheTops);
  OpenTable(kBoot, true);
  const int64_t before = G()._profileInfo.myInfo->chip;
  const int played = G()._profileInfo.userStatistic.totalGamePlay;
  const int won = G()._profileInfo.userStatistic.totalGameWon;
  ASSERT_TRUE(RunUntil([&] { return !boots.chipsAfterBoot.empty(); }, 10));
  engine::Engine::Step(0);
  Json stored = StoredProfile();
  ASSERT_TRUE(stored.is_object()) << "nothing stored after the boot";
  EXPECT_EQ(stored["myInfo"]["chip"].get<int64_t>(), before - kBoot);
  EXPECT_EQ(stored["userStatistic"]["totalGamePlay"].get<int>(), played + 1);

  ASSERT_TRUE(RunUntil([] { return WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice(); }, 400));
  engine::Engine::Step(0);
  stored = StoredProfile();
  EXPECT_EQ(stored["myInfo"]["chip"].get<int64_t>(), before + kBoot);
  EXPECT_EQ(stored["userStatistic"]["totalGameWon"].get<int>(), won + 1);
  EXPECT_EQ(stored["userStatistic"]["highestHandWon"].get<int64_t>(), kBoot);
}

TEST_F(PayoutScenarioTest, LostMatchKeepsTheBootAndLobbyLeavesWithTheLossStored) {
  PlayToThePopup(kOpponentsHoldTheTops);
  if (HasFatalFailure()) return;
  const auto* result = recorder.First("result");
  EXPECT_EQ(result->what.rfind("result lost ", 0), 0u) << result->what;
  EXPECT_NE(recorder.First("hidden 1 "), nullptr) << "seat 1 held the contract";

  const int64_t settled = chipsBefore - kBoot;
  EXPECT_EQ(boots.chipsAfterBoot[0], settled);
  const auto& me = *G()._profileInfo.myInfo;
  const auto& stats = G()._profileInfo.userStatistic;
  EXPECT_EQ(me.chip, settled) << "a loss pays nothing back";
  EXPECT_EQ(stats.totalGamePlay, statsBefore.totalGamePlay + 1);
  EXPECT_EQ(stats.totalGameWon, statsBefore.totalGameWon);
  EXPECT_EQ(stats.highestChipsLevel, statsBefore.highestChipsLevel);
  EXPECT_EQ(stats.highestHandWon, statsBefore.highestHandWon);
  EXPECT_EQ(Text("Playing/WinnerPopup/Popup/Row0/Name"), G()._playersUIInfo[1].info->username);
  EXPECT_EQ(Text("Playing/WinnerPopup/Popup/Row2/Chips"), "- " + std::to_string(kBoot));

  engine::Engine::FastForward(0.5);
  const double tapped = engine::Time::time;
  EXPECT_EQ(Tap("Playing/WinnerPopup/Popup/Lobby").rfind("Playing/WinnerPopup/Popup/Lobby", 0), 0u);
  ASSERT_TRUE(RunUntil([] { return engine::Scenes::activeScene() == "Dashboard"; }, 1.0));
  EXPECT_GE(engine::Time::time - tapped, 0.5 - kTick);
  EXPECT_LE(engine::Time::time - tapped, 0.7 + kTick);
  engine::Engine::FastForward(3);
  EXPECT_EQ(boots.chipsAfterBoot.size(), 1u) << "no next match on the way out";
  EXPECT_EQ(G()._profileInfo.myInfo->chip, settled);

  app::Quit();
  Json stored = StoredProfile();
  ASSERT_TRUE(stored.is_object()) << "no readable playerInfo in prefs.json";
  EXPECT_EQ(stored["myInfo"]["chip"].get<int64_t>(), settled);
  EXPECT_EQ(stored["userStatistic"]["totalGamePlay"].get<int>(), statsBefore.totalGamePlay + 1);
  EXPECT_EQ(stored["userStatistic"]["totalGameWon"].get<int>(), statsBefore.totalGameWon);
  EXPECT_EQ(stored["userStatistic"]["highestChipsLevel"].get<int64_t>(), statsBefore.highestChipsLevel);
  EXPECT_EQ(stored["userStatistic"]["highestHandWon"].get<int64_t>(), statsBefore.highestHandWon);
}

}  // namespace
