// The practice table: nothing staked or counted, moves taken back exactly, and the same deal
// dealt again. The user's seat is played through taps on the screen and keys, as a person would.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/play_on_table_script.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/prefs.hpp"
#include "engine/scenes.hpp"
#include "model/model.hpp"
#include "robots/robot_level.hpp"
#include "support/match_harness.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace {

using Json = nlohmann::json;

// Seats 1 and 3 hold weak openings, so a bid of 19 by the user stands and the user lays the
// hidden trump.
const std::vector<std::string> kUserBidStands = {
    "S_5 S_7 F_6 L_5 L_8 K_4 K_6 K_7", "S_1 S_2 L_1 L_4 K_2 K_3 K_5 K_8", "S_3 S_8 F_1 F_4 F_5 F_8 L_3 L_7",
    "S_4 S_6 F_2 F_3 F_7 L_2 L_6 K_1"};

class PracticeTest : public testsupport::MatchTest {
 protected:
  enum class Ask { Nothing, Bid, Trump, Card };

  // Boots, opens the lobby and sits down at the practice table through the chooser's button.
  void SitAtPractice() {
    Boot();
    RunUntilLobby();
    G().matchEvents.Add(&observers);
    Tap("Dashboard/Modes/playOnTable");
    engine::Engine::FastForward(1.5);
    Tap("Dashboard/ScreenRoot/PlayOnTable/Popup/Practice");
    ASSERT_TRUE(RunUntil([] { return engine::Scenes::activeScene() == "Playing"; }, 2));
    engine::Engine::Step(0);
    ASSERT_TRUE(G().tableInfo().practice);
  }
  void Tap(const std::string& path) {
    Json answer = Json::parse(driver.Execute("tap " + path));
    ASSERT_TRUE(answer["ok"].get<bool>()) << path << ": " << answer.dump();
  }

  // What the user is asked for, once the screen has settled enough for a finger.
  Ask Asked() {
    if (!PlayingScript::Inst || !CardDistribution::Inst || CD().Replaying()) return Ask::Nothing;
    if (auto* p = BidSelectPopup::Inst; p && p->IsAsking() && !p->popupBG->HasRunningTweens()) return Ask::Bid;
    if (!PS().isMyTurn()) return Ask::Nothing;
    bool anyEnabled = false;
    for (auto& v : CD().UserCards)
      if (v) {
        if (v->node().HasRunningTweens()) return Ask::Nothing;
        anyEnabled |= v->Interactable();
      }
    if (PS().isSelectingMode) return Ask::Trump;
    return CD().revealAsker != 0 && anyEnabled ? Ask::Card : Ask::Nothing;
  }
  Ask WaitForAsk() {
    RunUntil([&] { return Asked() != Ask::Nothing || PS().resultDeclared(); }, 120);
    return Asked();
  }

  // The rules' state and the user's hand as the table shows it.
  std::string State() {
    const model::Match& m = CD().match();
    std::string s = "phase " + std::to_string(static_cast<int>(m.phase())) + " turn " + std::to_string(m.turn()) +
                    " first " + std::to_string(m.firstTurn()) + " bid " + std::to_string(m.highestBid()) + " by " +
                    std::to_string(m.bidder()) + " called " + std::to_string(m.trumpCalled()) + " score " +
                    std::to_string(m.score(0)) + ":" + std::to_string(m.score(1)) + " tricks " +
                    std::to_string(m.tricksCollected());
    for (int seat = 0; seat < model::kSeats; ++seat) {
      s += " | seat " + std::to_string(seat) + " tag " + std::to_string(m.tag(seat)) + ":";
      for (model::Card c : m.hand(seat)) s += " " + model::NameOf(c);
    }
    s += " | trick:";
    for (const model::TrickCard& c : m.trick()) s += " " + std::to_string(c.seat) + "=" + model::NameOf(c.card);
    s += " | shown:";
    for (auto& v : CD().UserCards)
      if (v) s += " " + v->_card->card_name + (v->Interactable() ? "" : "(off)");
    s += PS().isSelectingMode ? " | choosing the hidden trump" : "";
    return s;
  }

  // Answers each ask as the script says (bid 19 and pass after, the leftmost card hidden and
  // played) until `decisions` have been made; the state before each decision is kept.
  void Decide(size_t decisions) {
    while (CD().UserDecisions().size() < decisions) {
      const Ask a = WaitForAsk();
      ASSERT_NE(a, Ask::Nothing) << "the match stalled after " << CD().UserDecisions().size() << " decisions";
      before.resize(CD().UserDecisions().size());
      before.push_back(State());
      const size_t made = CD().UserDecisions().size();
      switch (a) {
        case Ask::Bid:
          Tap(std::string("Playing/BidPopup/Panel/") + (CD().HighestBid() < 19 ? "Bid19" : "Pass"));
          break;
        case Ask::Trump:
        case Ask::Card:
          for (auto& v : CD().UserCards)
            if (v && v->Interactable()) {
              const std::string face = v->_card->card_name;
              driver.Execute(std::string(a == Ask::Trump ? "tap" : "doubletap") + " Playing/Hands/Hand/" + face);
              break;
            }
          break;
        case Ask::Nothing: break;
      }
      ASSERT_EQ(CD().UserDecisions().size(), made + 1) << "the decision did not go in";
    }
  }
  std::vector<std::string> before;  // the state before each decision of the user's
};

// Taken back a moment after the decision, by the header's button: the table is as it was when
// the decision was asked for, the rules and the hand shown alike.
TEST_F(PracticeTest, UndoReturnsTheStateBeforeTheBidTheHiddenCardAndACardMidTrick) {
  struct Case {
    const char* what;
    kept_match::Kind kind;
    int nth;  // of that kind
    bool stacked;  // else the deal is the game stream's own, which the undo must deal again
    robots::Level level = robots::Level::Classic;
  };
  const Case cases[] = {
      {"the bid", kept_match::Kind::Bid, 0, false},
      {"the hidden card", kept_match::Kind::Hidden, 0, true},
      {"a card mid-trick", kept_match::Kind::Card, 2, true},
      {"a card against the Strong robots", kept_match::Kind::Card, 3, false, robots::Level::Strong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    if (c.stacked) StackDeck(kUserBidStands);
    robots::ForceLevel(c.level);
    SitAtPractice();
    robots::ForceLevel(std::nullopt);  // the undo deals again at the level the match began with
    ASSERT_EQ(CD().context().strongSeats, c.level == robots::Level::Strong);
    // Decide until the decision of the case is made.
    size_t n = 0;
    for (int seen = -1; seen < c.nth;) {
      Decide(++n);
      if (HasFatalFailure()) return;
      if (CD().UserDecisions().back().kind == c.kind) ++seen;
    }
    engine::Engine::FastForward(0.3);
    ASSERT_TRUE(PS().MayUndo());
    Tap("Playing/Header/Undo");
    ASSERT_NE(WaitForAsk(), Ask::Nothing);
    EXPECT_EQ(CD().UserDecisions().size(), n - 1);
    EXPECT_EQ(State(), before[n - 1]);
    if (c.kind == kept_match::Kind::Card && c.stacked) {
      EXPECT_FALSE(CD().match().trick().empty()) << "not mid-trick";
    }
  }
}

// Ctrl+Z twice: each takes back one more decision.
TEST_F(PracticeTest, UndoTwiceByKeyTakesBackTwoDecisions) {
  StackDeck(kUserBidStands);
  SitAtPractice();
  Decide(4);
  ASSERT_FALSE(HasFatalFailure());
  engine::Input::QueueKey(engine::KeyCode::Undo);
  engine::Engine::FastForward(0.05);  // the key is read at the next frame
  ASSERT_NE(WaitForAsk(), Ask::Nothing);
  EXPECT_EQ(State(), before[3]);
  engine::Input::QueueKey(engine::KeyCode::Undo);
  engine::Engine::FastForward(0.05);  // the key is read at the next frame
  ASSERT_NE(WaitForAsk(), Ask::Nothing);
  EXPECT_EQ(CD().UserDecisions().size(), 2u);
  EXPECT_EQ(State(), before[2]);
  // A hint at the practice table counts nothing.
  const int hints = G().profileInfo().userStatistic.hintsUsed;
  EXPECT_TRUE(CD().ShowHint());
  EXPECT_EQ(G().profileInfo().userStatistic.hintsUsed, hints);
  // And the match goes on from there as any does.
  Decide(5);
}

TEST_F(PracticeTest, AStakedTableOffersNoUndo) {
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  EXPECT_EQ(engine::Engine::Find("Playing/Header/Undo"), nullptr);
  Decide(3);
  ASSERT_FALSE(HasFatalFailure());
  const std::string now = State();
  EXPECT_FALSE(PS().MayUndo());
  engine::Input::QueueKey(engine::KeyCode::Undo);
  engine::Engine::FastForward(0.2);
  EXPECT_EQ(CD().UserDecisions().size(), 3u);
  EXPECT_EQ(State(), now);
  ASSERT_TRUE(G().keptMatch().has_value());
  EXPECT_EQ(G().keptMatch()->decisions.size(), 3u);
}

// Played to its end by the autoplayer, the deal comes again to the same seats; the next match
// deals from further on, as every table does.
TEST_F(PracticeTest, PlayThisDealAgainDealsTheSameHands) {
  OpenPractice();
  auto dealt = [this] {
    std::vector<std::string> hands;
    for (int seat = 0; seat < model::kSeats; ++seat) {
      std::string h;
      for (model::Card c : CD().match().dealt(seat)) h += model::NameOf(c) + " ";
      hands.push_back(h);
    }
    return hands;
  };
  ASSERT_TRUE(RunUntil([this] { return CD().match().phase() == model::Phase::Bidding; }, 60));
  const auto first = dealt();
  auto* popup = WinnerPopupScript::Inst;
  ASSERT_TRUE(RunUntil([popup] { return popup->awaitingChoice(); }, 900));
  engine::Engine::FastForward(0.5);
  ASSERT_TRUE(engine::Engine::Find("Playing/WinnerPopup/Popup/Again")->activeInHierarchy());
  Tap("Playing/WinnerPopup/Popup/Again");
  ASSERT_TRUE(RunUntil([&] { return CD().match().phase() == model::Phase::Bidding; }, 60));
  EXPECT_EQ(dealt(), first);
  ASSERT_TRUE(RunUntil([popup] { return popup->awaitingChoice(); }, 900));
  engine::Engine::FastForward(0.5);
  Tap("Playing/WinnerPopup/Popup/Next");
  ASSERT_TRUE(RunUntil([&] { return CD().match().phase() == model::Phase::Bidding; }, 60));
  EXPECT_NE(dealt(), first);
}

// Whole matches at the practice table, won or lost: no chip moves (the user's or a robot's),
// no statistic counts, nothing reaches the history, and no match is kept for the next start.
TEST_F(PracticeTest, MovesNoChipsStatisticsOrHistory) {
  OpenPractice();
  const int64_t chips = G().profileInfo().myInfo->chip;
  std::vector<int64_t> robots;
  for (size_t s = 1; s < G().playersUIInfo().size(); ++s) robots.push_back(G().playersUIInfo()[s].info->chip);
  const std::string stats = profile_json::Write(G().profileInfo());
  const size_t records = G().history.records().size();
  auto* popup = WinnerPopupScript::Inst;
  for (int match = 0; match < 2; ++match) {
    ASSERT_TRUE(RunUntil([this] { return CD().match().phase() == model::Phase::Playing; }, 120));
    CD().ShowHint();
    EXPECT_FALSE(G().keptMatch().has_value());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(kept_match::kKey));
    ASSERT_TRUE(RunUntil([popup] { return popup->awaitingChoice(); }, 900));
    EXPECT_EQ(G().profileInfo().myInfo->chip, chips);
    EXPECT_EQ(popup->chipsLine->text()->text, "Practice \u00b7 no chips at stake");
    engine::Engine::FastForward(0.5);
    Tap("Playing/WinnerPopup/Popup/Next");
  }
  for (size_t s = 1; s < G().playersUIInfo().size(); ++s) EXPECT_EQ(G().playersUIInfo()[s].info->chip, robots[s - 1]);
  EXPECT_EQ(profile_json::Write(G().profileInfo()), stats);
  EXPECT_EQ(G().history.records().size(), records);
}

}  // namespace
