// The result popup at the end of a real match: which seats its rows show, what it pays, and
// how each of its two options leaves the table.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/preloader.hpp"
#include "engine/engine.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "layouts/match_panels.hpp"
#include "platform/ads.hpp"
#include "platform/services.hpp"
#include "support/match_harness.hpp"
#include "support/recording_services.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace {

using Json = nlohmann::json;

// Timed checks straddle an instant by this margin: a step due at 1.0 s is looked for at 0.998 s,
// where it must not have happened, and again at 1.002 s, where it must have.
constexpr double kEps = 2e-3;  // the harness steps from event to event, at worst 1 ms apart

std::string Text(const engine::Ref<engine::Node>& n) { return n && n->text() ? n->text()->text : "<none>"; }

// Stores the engine time of each match start, so the size of the list counts the matches and its
// last entry dates the latest one.
struct MatchStarts : MatchObserver {
  std::vector<double> at;
  void OnMatchStart(int64_t, int64_t, int) override { at.push_back(engine::Time::time); }
};

class WinnerPopupTest : public testsupport::MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    observers.Add(&starts);
  }
  void TearDown() override { MatchTest::TearDown(); }

  // A fresh game for the next row of a table.
  void Restart() {
    // The old game is torn down before the members it used are replaced. The observer list has to
    // be emptied because SetUp adds &starts to it again.
    TearDown();
    observers = ObserverList{};
    recorder = testsupport::Recorder{};
    starts = MatchStarts{};
    SetUp();
  }

  // Opens a table played by the autoplayer, with the result popup in place as the match screen
  // shows it.
  void OpenTableWithPopup(int64_t boot) {
    OpenTable(boot, true);
    engine::Node* playing = engine::Engine::Find("Playing");
    ASSERT_NE(playing, nullptr);
    // The popup is built only when the scene has none at that path, so there is a single one for
    // the table and for WinnerPopupScript::Inst.
    if (!engine::Engine::Find("Playing/WinnerPopup")) PS().WinnerPopup = &layouts::BuildWinnerPopup(*playing)->node();
    ASSERT_NE(WinnerPopupScript::Inst, nullptr);
    ASSERT_FALSE(Popup().node().activeSelf()) << "the popup waits for the end of the match";
  }
  WinnerPopupScript& Popup() { return *WinnerPopupScript::Inst; }

  // Plays the match to its end; the popup is then shown `shownResult`, whatever the real one,
  // with `beforeShown` run just before it.
  void PlayToResult(bool shownResult, const std::function<void()>& beforeShown = nullptr) {
    // A negative time means "not shown yet". Resetting it makes the wait below look for a new
    // result, not one left from an earlier call.
    shownAt = -1;
    // The seam receives the real result and drops it. The flag and the callback are captured by
    // value because the lambda is stored and runs later, from inside the match. The time is read
    // just before SetWinner, so fades can be measured from shownAt.
    PlayingScript::resultSeam = [this, shownResult, beforeShown](bool) {
      if (beforeShown) beforeShown();
      shownAt = engine::Time::time;
      WinnerPopupScript::Inst->SetWinner(shownResult);
    };
    ASSERT_TRUE(RunUntil([&] { return shownAt >= 0; }, 400)) << "the match never reached its result";
  }

  // Taps through the driver and returns the path of the node that took the tap, or an empty string
  // when the answer names none.
  std::string TapAt(const std::string& path) {
    Json answer = Json::parse(driver.Execute("tap " + path));
    EXPECT_TRUE(answer["ok"].get<bool>()) << path;
    return answer.value("hit", "");
  }
  // Counts every click sound recorded so far, matched by the name of the first clip. Tests
  // therefore compare it with an earlier count, not with a fixed number.
  int Clicks() const {
    int n = 0;
    for (auto& p : audio->played) n += p.clip == GameUtility::Inst->_Clips[0]->name;
    return n;
  }
  // Only the full scale of exactly 1 counts as shown; a label still growing or shrinking does not.
  bool BannerShown() { return PS().GameTimerLabel->localScale.x == 1.0f; }

  MatchStarts starts;
  double shownAt = -1;
};

TEST_F(WinnerPopupTest, RowsShowTheWinningPartnershipFirstAndOnlyAWinPaysTheUser) {
  struct Row {
    const char* why;
    bool won;
    int64_t boot;
    int64_t handWonBefore, chipsLevelBefore;  // -1 keeps the profile's own value
    // Indices into _playersUIInfo in row order, winners first. Seats 0 and 2 are the user's
    // partnership, so a win lists 0, 2, 1, 3 and a loss 1, 3, 0, 2.
    int seats[4];
    const char* plus;
    const char* minus;
  } rows[] = {
      {"lost", false, 1000, -1, -1, {1, 3, 0, 2}, "+ 2000", "- 1000"},
      {"won, both records beaten", true, 100, 40, 0, {0, 2, 1, 3}, "+ 200", "- 100"},
      {"won, both records stand", true, 100, 5000, 1000000000000LL, {0, 2, 1, 3}, "+ 200", "- 100"},
  };
  bool first = true;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    if (!first) Restart();
    first = false;
    OpenTableWithPopup(r.boot);
    int64_t chipsBefore = 0;
    UserStatistics statsBefore;
    // The callback runs after the match has been played and just before the popup pays, so the
    // differences checked below come from the result alone.
    PlayToResult(r.won, [&] {
      auto& stats = G()._profileInfo.userStatistic;
      if (r.handWonBefore >= 0) stats.highestHandWon = r.handWonBefore;
      if (r.chipsLevelBefore >= 0) stats.highestChipsLevel = r.chipsLevelBefore;
      chipsBefore = G()._profileInfo.myInfo->chip;
      statsBefore = stats;
    });
    engine::Engine::FastForward(0.5);

    auto& p = Popup();
    ASSERT_TRUE(p.node().activeInHierarchy());
    for (size_t row = 0; row < 4; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      const auto& seat = G()._playersUIInfo[static_cast<size_t>(r.seats[row])];
      EXPECT_EQ(Text(p.player_name[row]), seat.info->username);
      EXPECT_EQ(p.player_profile[row]->image()->sprite, seat.pp);
      EXPECT_EQ(Text(p.chips_text[row]), row < 2 ? r.plus : r.minus);
      EXPECT_EQ(p.allAnimClip[row]->activeSelf(), row < 2);
      EXPECT_EQ(p.shine[row]->activeSelf(), row < 2);
    }
    EXPECT_EQ(engine::Engine::Find("Playing/WinnerPopup/Popup/Row0/Name"), p.player_name[0].get());

    const auto& me = *G()._profileInfo.myInfo;
    const auto& stats = G()._profileInfo.userStatistic;
    if (r.won) {
      // The win pays twice the boot: 200 chips for a boot of 100.
      EXPECT_EQ(me.chip, chipsBefore + 2 * r.boot);
      EXPECT_EQ(stats.totalGameWon, statsBefore.totalGameWon + 1);
      // The hand record is compared with the boot, not the payout: 40 rises to 100, while 5000
      // stays. The chips record is compared with the balance after the payout.
      EXPECT_EQ(stats.highestHandWon, std::max(statsBefore.highestHandWon, r.boot));
      EXPECT_EQ(stats.highestChipsLevel, std::max(statsBefore.highestChipsLevel, me.chip));
    } else {
      // A loss takes nothing at this point, although the losing rows display the boot with a minus
      // sign.
      EXPECT_EQ(me.chip, chipsBefore);
      EXPECT_EQ(stats.totalGameWon, statsBefore.totalGameWon);
      EXPECT_EQ(stats.highestHandWon, statsBefore.highestHandWon);
      EXPECT_EQ(stats.highestChipsLevel, statsBefore.highestChipsLevel);
    }
    EXPECT_EQ(stats.totalGamePlay, statsBefore.totalGamePlay) << "the match was counted when it started";
  }
}

TEST_F(WinnerPopupTest, FadesInTheBackdropOverTwoSecondsAndThePopupOverFourTenths) {
  auto ads = std::make_shared<platform::RecordingAds>();
  platform::Services services = platform::Current();
  // Only the ads service is replaced in the copy. It has to be installed before the table opens,
  // since the banner is requested by then.
  services.ads = ads;
  platform::Install(services);
  OpenTableWithPopup(100);
  EXPECT_TRUE(ads->bannerUp) << "the match screen shows the banner";
  const int removedBefore = ads->bannersRemoved;  // the lobby keeps banners away while it lasts
  PlayToResult(false);
  EXPECT_EQ(ads->bannersRemoved, removedBefore + 1);
  EXPECT_FALSE(ads->bannerUp);
  EXPECT_EQ(ads->interstitials, 1);
  auto& p = Popup();
  EXPECT_EQ(p._blurPopup->opacity, 0.0f);
  EXPECT_EQ(p._blurBG->opacity, 0.0f);

  struct Sample {
    double at;
    // Here f is the elapsed time over the fade's length. At 0.2 s the popup is at f = 0.5, giving
    // 1 - 2^-5 = 0.969, while the backdrop is at f = 0.1, giving 1 - 2^-1 = 0.5.
    float popup, backdrop;  // easeOutExpo: 1 - 2^(-10 f)
  } samples[] = {
      {0.2, 1 - std::pow(2.0f, -5.0f), 1 - std::pow(2.0f, -1.0f)},
      {0.4, 1, 1 - std::pow(2.0f, -2.0f)},
      {1.0, 1, 1 - std::pow(2.0f, -5.0f)},
      {2.0, 1, 1},
  };
  for (const auto& s : samples) {
    // Each step is worked out from shownAt, so small overshoots do not add up from sample to
    // sample.
    engine::Engine::FastForward(shownAt + s.at - engine::Time::time);
    SCOPED_TRACE("at " + std::to_string(s.at));
    EXPECT_NEAR(p._blurPopup->opacity, s.popup, 0.01f);
    EXPECT_NEAR(p._blurBG->opacity, s.backdrop, 0.01f);
  }
}

TEST_F(WinnerPopupTest, NextMatchStartsOneSecondAfterTheTapAndOnlyOnceWhenTappedTwice) {
  OpenTableWithPopup(100);
  // The popup is up, unseen, while the result is declared: a finger there does nothing yet.
  ASSERT_TRUE(RunUntil([&] { return PS().resultDeclared() && Popup().node().activeSelf(); }, 400));
  int clicks = Clicks();
  TapAt("Playing/WinnerPopup/Popup/Next");
  EXPECT_EQ(Clicks(), clicks);
  // The result is declared but not yet shown here, which leaves time to put the seam in place.
  PlayToResult(true);
  const size_t startsBefore = starts.at.size();
  const int playedBefore = G()._profileInfo.userStatistic.totalGamePlay;
  // Lets the fade-in finish, so the opacity is exactly 1 when the fade-out is timed.
  engine::Engine::FastForward(0.5);
  PS().tempSpark = PS().PlayingPrefebParent->AddChild("Sparkle");

  clicks = Clicks();
  const double t0 = engine::Time::time;
  Json answer = Json::parse(driver.Execute("doubletap Playing/WinnerPopup/Popup/Next"));
  ASSERT_TRUE(answer["ok"].get<bool>());
  EXPECT_EQ(Clicks(), clicks + 1) << "the second tap is ignored";

  auto& p = Popup();
  // Waits are measured from t0, before the taps, so time spent in the double tap is not added. The
  // popup fades from 0.3 s to 0.7 s, the table is reset at 1.0 s and the match starts at 2.0 s.
  engine::Engine::FastForward(t0 + 0.3 - kEps - engine::Time::time);
  EXPECT_EQ(p._blurPopup->opacity, 1.0f) << "the popup fades out after 0.3 s";
  engine::Engine::FastForward(t0 + 0.7 + kEps - engine::Time::time);
  EXPECT_EQ(p._blurPopup->opacity, 0.0f);
  EXPECT_GT(p._blurBG->opacity, 0.0f) << "the backdrop takes two seconds";

  engine::Engine::FastForward(t0 + 1.0 - kEps - engine::Time::time);
  EXPECT_TRUE(p.node().activeSelf());
  EXPECT_FALSE(BannerShown());
  EXPECT_TRUE(PS().tempSpark);
  // Crosses the one-second mark, from 0.998 s to 1.002 s after t0.
  engine::Engine::FastForward(2 * kEps);
  EXPECT_FALSE(p.node().activeSelf());
  EXPECT_TRUE(BannerShown());
  EXPECT_EQ(Text(PS().GameTimerText), "Game starting ..");
  EXPECT_FALSE(PS().tempSpark) << "the win sparkle goes with the popup";
  EXPECT_EQ(engine::Engine::Find("Playing/ScreenRoot/Sparkle"), nullptr);

  // The boot of the next match is taken once, a second after it starts.
  engine::Engine::FastForward(t0 + 2.0 + kEps - engine::Time::time);
  ASSERT_EQ(starts.at.size(), startsBefore + 1);
  EXPECT_NEAR(starts.at.back(), t0 + 2.0, kEps);
  // Five more seconds give a second start, queued by the ignored tap, time to show up.
  engine::Engine::FastForward(5);
  EXPECT_EQ(starts.at.size(), startsBefore + 1);
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, playedBefore + 1);
}

TEST_F(WinnerPopupTest, LobbyShowsTheBusyIndicatorAndLeavesHalfToSevenTenthsOfASecondLater) {
  OpenTableWithPopup(100);
  PlayToResult(false);
  engine::Engine::FastForward(0.5);
  const size_t startsBefore = starts.at.size();
  const int clicks = Clicks();
  const double t0 = engine::Time::time;
  // rfind with position 0 is a prefix test, so a hit on a child of the button counts as well.
  EXPECT_EQ(TapAt("Playing/WinnerPopup/Popup/Lobby").rfind("Playing/WinnerPopup/Popup/Lobby", 0), 0u);
  EXPECT_EQ(Clicks(), clicks + 1);
  ASSERT_NE(Preloader::Inst, nullptr);
  EXPECT_TRUE(Preloader::Inst->child->activeSelf());

  engine::Engine::FastForward(0.5 - kEps);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
  // The exact moment of leaving varies, so the run stops at the scene change and the next check
  // bounds the elapsed time.
  ASSERT_TRUE(RunUntil([] { return engine::Scenes::activeScene() == "Dashboard"; }, 0.3));
  EXPECT_LE(engine::Time::time - t0, 0.7 + kEps);
  EXPECT_EQ(starts.at.size(), startsBefore) << "no next match on the way out";
}

}  // namespace
