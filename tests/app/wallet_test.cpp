// The one owner of the user's chips: every source of chips through it, at the cap, with
// nothing and with less than nothing, each change logged with its reason and saved in one write.
#include "app/wallet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/dashboard.hpp"
#include "app/settlement.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "services/platform_fixture.hpp"
#include "services/savedata.hpp"

namespace {

using economy::ChipReason;
using profile_limits::kMaxChips;

TEST(WalletRule, CreditsStopAtTheCapAndDebitsAreTakenWholeOrNotAtAll) {
  struct Row {
    int64_t balance, amount, credited;
    bool covered;
  };
  const Row rows[] = {
      {1000, 500, 1500, true},
      {1000, 1000, 2000, true},        // a debit of the whole balance is covered
      {1000, 1001, 2001, false},
      {1000, 0, 1000, false},          // nothing moves nothing
      {1000, -5, 1000, false},         // less than nothing is refused, not taken
      {kMaxChips - 10, 500, kMaxChips, true},
      {kMaxChips, kMaxChips, kMaxChips, true},
      {kMaxChips, INT64_MAX, kMaxChips, false},  // never wraps round
      {0, INT64_MAX, kMaxChips, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.balance << " + " << r.amount);
    EXPECT_EQ(economy::AfterCredit(r.balance, r.amount), r.credited);
    EXPECT_EQ(economy::Covers(r.balance, r.amount), r.covered);
  }
}

TEST(WalletRule, EachChangeIsLoggedWithItsReasonAndSavedOnce) {
  engine::Log::SetEchoEnabled(false);
  PlayerDetail me;
  me.chip = 1000;
  int saves = 0;
  economy::Wallet w([&]() -> PlayerDetail& { return me; }, [&] { ++saves; });
  engine::Log::Clear();
  EXPECT_EQ(w.Credit(250, ChipReason::MatchWin), 250);
  EXPECT_TRUE(engine::Log::Contains("chips: 1000 -> 1250 (match won)"));
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(w.Debit(1250, ChipReason::Boot));
  EXPECT_TRUE(engine::Log::Contains("chips: 1250 -> 0 (boot)"));
  EXPECT_EQ(saves, 2);
  for (int64_t bad : {0, -5}) {
    EXPECT_EQ(w.Credit(bad, ChipReason::WheelPrize), 0);
    EXPECT_FALSE(w.Debit(bad, ChipReason::HiLoStake));
  }
  EXPECT_FALSE(w.Debit(1, ChipReason::HiLoStake)) << "a balance of nothing pays nothing";
  EXPECT_EQ(me.chip, 0);
  EXPECT_EQ(saves, 2) << "nothing changed, nothing written";
  w.Restore(-7, ChipReason::CloudRestore);
  EXPECT_EQ(me.chip, 0);
  w.Restore(INT64_MAX, ChipReason::CloudRestore);
  EXPECT_EQ(me.chip, kMaxChips);
  EXPECT_EQ(saves, 4) << "a restored record is written even when its figure stays";
}

// Every place that pays the user, through the screens' and services' own entry points: the
// balance after, the log line that names the source, and the store written once for it.
class WalletSources : public testsupport::PlatformTest {
 protected:
  void Lobby() {
    UseManagers();
    Boot();
    RunUntilLobby();
    engine::Engine::FastForward(2.5);  // signed in, and the first synchronisation is over
  }
  int64_t StoredChips() { return StoredProfile()["myInfo"]["chip"].get<int64_t>(); }
};

TEST_F(WalletSources, EverySourceHoldsTheCapRefusesNothingAndLessAndWritesOnce) {
  struct Source {
    const char* name;
    const char* reason;
    std::function<void(int64_t amount)> pay;
  };
  const Source sources[] = {
      {"match won", "match won",
       [](int64_t amount) {
         GameUtility::Inst->_tableInfo.boot_amount = amount / 2;
         ApplyMatchSettlement(*GameUtility::Inst, true);
       }},
      {"wheel", "wheel prize",
       [](int64_t amount) {
         Dashboard::Inst->dailyBonusObj->SetActive(true);
         ASSERT_TRUE(SpinnerScript::Inst);
         SpinnerScript::Inst->CoinAnimations(0, static_cast<float>(amount), {});
       }},
      {"rewarded video", "rewarded video",
       [](int64_t amount) {
         AdmobManagar::Inst->HandleRewardBasedVideoRewarded(static_cast<double>(amount));
         AdmobManagar::Inst->AddReward();
       }},
      {"cloud restore", "cloud restore",
       [](int64_t amount) {
         SAVEDATA cloud;
         // A copy beyond what a balance may hold is no copy of this game's: the decoder refuses it.
         cloud.myInfo.chip = std::min(GameUtility::Inst->_profileInfo.myInfo->chip + amount, kMaxChips);
         cloud.myStatistic.totalGamePlay = GameUtility::Inst->_profileInfo.userStatistic.totalGamePlay + 1;
         auto& games = static_cast<platform::RecordingGamesPlatform&>(*platform::Current().gamesPlatform);
         games.slot = savedata::SerializeObject(cloud);
         LeaderboardManager::Inst->WriteUpdatedScore();
         engine::Engine::FastForward(0.1);
       }},
  };
  struct Amount {
    int64_t start, amount, expected;
  };
  const Amount amounts[] = {
      {150000, 2000, 152000},
      {kMaxChips - 1000, 4000, kMaxChips},
      {150000, 0, 150000},
      {150000, -4000, 150000},
  };
  for (const Source& s : sources)
    for (const Amount& a : amounts) {
      // A cloud copy cannot hold less than nothing, and a smaller one simply wins.
      const bool restore = std::string(s.name) == "cloud restore";
      if (restore && a.amount < 0) continue;
      SCOPED_TRACE(testing::Message() << s.name << ": " << a.start << " + " << a.amount);
      gamesPlatform = std::make_shared<platform::RecordingGamesPlatform>();
      Lobby();
      G().wallet().Restore(a.start, ChipReason::StartingChips);
      engine::Log::Clear();
      const uint64_t writes = engine::PlayerPrefs::WritesMade();
      s.pay(a.amount);
      EXPECT_EQ(Chips(), a.expected);
      const bool moved = a.expected != a.start;
      EXPECT_EQ(engine::Log::Contains("chips: " + std::to_string(a.start) + " -> " + std::to_string(a.expected) + " (" +
                                      s.reason + ")"),
                moved);
      if (moved || restore) {
        EXPECT_EQ(engine::PlayerPrefs::WritesMade() - writes, 1u) << "one write for the change";
        EXPECT_EQ(StoredChips(), a.expected);
      }
      app::Quit();
      engine::Engine::Reset();
    }
}

}  // namespace
