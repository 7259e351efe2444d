// What the table tells a player beyond the rules: which card is taking the trick, who holds the
// contract, who took the last trick, the user's balance, the result explained, the pace and
// one-click settings of the menu, the pointer's look, and where the bid popup sits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/prefs.hpp"
#include "support/match_harness.hpp"
#include "table_ui/table_prefs.hpp"
#include "table_ui/back_to_lobby.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace {
using Json = nlohmann::json;
using testsupport::MatchTest;

// A missing node or a node without text reads as an empty string, so a wrong path shows up as a
// failed comparison instead of a crash.
std::string TextOf(const engine::Node* n) { return n && n->text() ? n->text()->text : std::string(); }
std::string TextOf(const engine::Ref<engine::Node>& n) { return TextOf(n.get()); }

// The taker of the cards on the table, worked out here from the cards alone: the highest trump
// once the trump is face up and one lies there, else the highest card of the led suit.
int ExpectedTaker(const model::Trick& trick, CardType trump) {
  // -1 is no seat, and it leaves before the led suit is asked of a trick that has no card.
  if (trick.empty()) return -1;
  CardType suit = trick.LedSuit();
  // One trump on the table is enough to switch the suit that counts. With S led and L as trump, S
  // 8 then L 1 turns suit to L, so the loop below passes over S 8 and seats L 1 as the taker.
  // While trump is N the led suit stands.
  for (const auto& t : trick)
    if (trump != CardType::N && model::SuitOf(t.card) == trump) suit = trump;
  int best = -1, bestValue = -1;
  for (const auto& t : trick)
    if (model::SuitOf(t.card) == suit && model::ValueOf(t.card) > bestValue) {
      best = t.seat;
      bestValue = model::ValueOf(t.card);
    }
  return best;
}

// Looks at the table each time a card lands on it or a trick is taken.
struct MarkWatcher : MatchObserver {
  // The two "took" counters show that both kinds of trick came up, since an empty fault list alone
  // would also fit a run that never met a trump.
  int checked = 0, trumpTook = 0, plainTook = 0;
  // Faults are gathered as text during play and judged by the test at the end, so one bad mark
  // does not hide later ones.
  std::vector<std::string> faults;
  // Compares the one marked card with the expected seat. The marks are counted as well as located,
  // because two marked cards would otherwise pass whenever the last one found was the right one.
  void Look(int expected) {
    auto* cd = CardDistribution::Inst;
    if (!cd) return;
    int marked = 0, markedSeat = -1, highSeat = -1;
    for (auto& r : cd->DeckCARDCELLlist) {
      if (!r) continue;
      if (r->Taking()) {
        ++marked;
        markedSeat = r->_card->_deckindex;
      }
      if (r->_card->isHigh) highSeat = r->_card->_deckindex;
    }
    ++checked;
    if (marked != 1 || markedSeat != expected)
      faults.push_back("marked " + std::to_string(marked) + " at seat " + std::to_string(markedSeat) + ", takes " +
                       std::to_string(expected));
    // If seat 0 leads the best S and seat 2 trumps it, the mark is at 2 and the tint at 0, which
    // counts as a trump taking over. Equal seats count as a plain take.
    if (markedSeat != highSeat)
      ++trumpTook;  // the tint stays on the led suit's best while a trump takes the trick
    else
      ++plainTook;
  }
  // The expected seat is worked out from the match's cards, independently of the table's own
  // marking.
  void OnCardPlayed(int, model::Card) override {
    const model::Match& m = CardDistribution::Inst->match();
    Look(ExpectedTaker(m.trick(), m.trump()));
  }
  // Here the rules' own winner is the yardstick, so the final mark of a trick is checked without
  // ExpectedTaker.
  void OnTrickCollected(int winner, int) override { Look(winner); }
};

class TableReadingTest : public MatchTest {
 protected:
  // A timeout fails the test but ends only this helper, because a fatal assertion returns from the
  // function it stands in.
  void PlayToResult() {
    ASSERT_TRUE(RunUntil([this] { return recorder.First("result") != nullptr; }, 600));
  }
  engine::Node* Find(const std::string& path) { return engine::Engine::Find(path); }
  Json Do(const std::string& line) { return Json::parse(driver.Execute(line)); }
};

TEST_F(TableReadingTest, TheCardTakingTheTrickIsMarkedTrumpsIncluded) {
  MarkWatcher watcher;
  for (uint64_t seed : {7u, 9u, 12u, 21u, 33u}) {
    Restart();
    observers.Add(&watcher);
    Boot(nullptr, seed);
    RunUntilLobby();
    // The observers are hooked to the game's events before the table loads, so the watcher and the
    // autoplayer are in place when the match begins.
    G().matchEvents.Add(&observers);
    autoplayer = engine::Engine::PersistentRoot().AddChild("Autoplayer")->AddComponent<automation::Autoplayer>();
    observers.Add(autoplayer);
    G()._tableInfo.boot_amount = 100;
    ASSERT_TRUE(G().LoadGameWithTableInfo());
    PlayToResult();
  }
  // front() is evaluated only when the expectation fails, and then the list has an entry.
  EXPECT_TRUE(watcher.faults.empty()) << watcher.faults.front();
  // A trick gives five looks, four cards and the taking, so this asks for more than twenty tricks'
  // worth over the five matches.
  EXPECT_GT(watcher.checked, 100);
  EXPECT_GT(watcher.plainTook, 0) << "no trick taken by the led suit";
  EXPECT_GT(watcher.trumpTook, 0) << "no trick where a trump took over from the led suit";
}

TEST_F(TableReadingTest, ContractNoteAndBalanceFollowTheMatch) {
  struct Seen : MatchObserver {
    TableReadingTest* t = nullptr;
    std::vector<std::string> faults;
    int notes = 0;
    void OnHiddenTrump(const model::Match& m) override {
      for (int s = 0; s < 4; ++s) {
        auto& seat = *PlayingScript::Inst->PlayerRendList[static_cast<size_t>(s)];
        const bool shown = seat.contractTag->activeSelf();
        // The comparison catches both a tag missing at the bidder's seat and one showing at
        // another seat.
        if (shown != (s == m.bidder())) faults.push_back("contract at seat " + std::to_string(s));
        if (s == m.bidder() && TextOf(seat.contractText) != "Bid " + std::to_string(m.highestBid()))
          faults.push_back("contract reads " + TextOf(seat.contractText));
      }
    }
    void OnTrickCollected(int winner, int points) override {
      auto& seat = *PlayingScript::Inst->PlayerRendList[static_cast<size_t>(winner)];
      const std::string name = GameUtility::Inst->_playersUIInfo[static_cast<size_t>(winner)].info->username;
      // The note is read while the event is being delivered, so the table must have put it up
      // before this observer is told.
      if (!seat.noteTag->activeSelf() || TextOf(seat.noteText) != name + " takes " + std::to_string(points))
        faults.push_back("note at seat " + std::to_string(winner) + " reads " + TextOf(seat.noteText));
      ++notes;
    }
  } seen;
  observers.Add(&seen);
  OpenTable(500);
  ASSERT_TRUE(RunUntil([this] { return recorder.First("trick") != nullptr; }, 60));
  auto& user = *PS().PlayerRendList[0];
  EXPECT_EQ(TextOf(user.balanceText), GameUtility::FormatNumber(G()._profileInfo.myInfo->chip)) << "after the boot";
  PlayToResult();
  EXPECT_TRUE(seen.faults.empty()) << seen.faults.front();
  EXPECT_GT(seen.notes, 0);
  const int bidder = CD().match().bidder();
  // Guards the cast below: -1 as a size_t would index far past the seats.
  ASSERT_GE(bidder, 0);
  EXPECT_TRUE(PS().PlayerRendList[static_cast<size_t>(bidder)]->contractTag->activeSelf()) << "up until the result";
  ASSERT_TRUE(RunUntil([this] { return WinnerPopupScript::Inst->awaitingChoice(); }, 5));
  EXPECT_EQ(TextOf(user.balanceText), GameUtility::FormatNumber(G()._profileInfo.myInfo->chip)) << "after settling";
  WinnerPopupScript::Inst->SelectGameOption(0);
  // The popup fades for one second and the next boot follows a second after that, so 1.1 s falls
  // in the gap, with the old match cleared and the new one not yet begun.
  engine::Engine::FastForward(1.1);
  for (auto& seat : PS().PlayerRendList) EXPECT_FALSE(seat->contractTag->activeSelf()) << "the next match has none yet";
}

TEST(ResultLines, ScoreAgainstTheContractAndTheChips) {
  struct Case {
    MatchSummary s;
    const char* result;
    const char* chips;
  };
  // The bidders' score comes first, whoever won. The net is signed and written out in full, while
  // a large balance is shortened: 12500000 reads 12.5M beside a net of +250,000.
  const Case cases[] = {
      {{19, "Mei", 12, 10, -100, 149900}, "Bid 19 by Mei \u00b7 12 \u2013 10", "Net -100 \u00b7 Balance 149,900"},
      {{16, "Guest", 16, 3, 500, 150500}, "Bid 16 by Guest \u00b7 16 \u2013 3", "Net +500 \u00b7 Balance 150,500"},
      {{28, "Ada", 0, 1, 250000, 12500000}, "Bid 28 by Ada \u00b7 0 \u2013 1", "Net +250,000 \u00b7 Balance 12.5M"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResultLine(c.s), c.result);
    EXPECT_EQ(ChipsLine(c.s), c.chips);
  }
}

TEST_F(TableReadingTest, TheResultPopupExplainsTheScoreAndTheNetChips) {
  struct Result : MatchObserver {
    int bid = 0, bidder = -1, bidders = 0, others = 0;
    bool won = false;
    // Copies the figures as the result arrives, to be held against the popup's lines later. The
    // bidders' team may be either side, so won is kept apart from the two scores.
    void OnResult(const model::Match& m) override {
      bid = m.highestBid();
      bidder = m.bidder();
      const int team = model::TeamOf(bidder);
      bidders = m.score(team);
      others = m.score(1 - team);
      won = m.UserTeamWon();
    }
  };
  for (uint64_t seed : {7u, 9u}) {
    Restart();
    Result result;
    observers.Add(&result);
    Boot(nullptr, seed);
    RunUntilLobby();
    // Read in the lobby, before the boot is taken, so the difference below covers the whole match.
    const int64_t before = G()._profileInfo.myInfo->chip;
    G().matchEvents.Add(&observers);
    autoplayer = engine::Engine::PersistentRoot().AddChild("Autoplayer")->AddComponent<automation::Autoplayer>();
    observers.Add(autoplayer);
    G()._tableInfo.boot_amount = 1000;
    ASSERT_TRUE(G().LoadGameWithTableInfo());
    PlayToResult();
    ASSERT_TRUE(RunUntil([] { return WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice(); }, 5));
    const std::string name = G()._playersUIInfo[static_cast<size_t>(result.bidder)].info->username;
    const auto* popup = WinnerPopupScript::Inst;
    EXPECT_EQ(TextOf(popup->resultLine), "Bid " + std::to_string(result.bid) + " by " + name + " \u00b7 " +
                                            std::to_string(result.bidders) + " \u2013 " + std::to_string(result.others));
    const int64_t after = G()._profileInfo.myInfo->chip;
    // A win takes the boot of 1000 and pays 2000, a net of +1000; a loss just keeps the boot, a
    // net of -1000.
    EXPECT_EQ(after - before, result.won ? 1000 : -1000) << seed;
    EXPECT_EQ(TextOf(popup->chipsLine), std::string(result.won ? "Net +1,000" : "Net -1,000") + " \u00b7 Balance " +
                                            GameUtility::FormatNumber(after));
  }
}

TEST_F(TableReadingTest, TheMenuSetsThePaceAndOneClickPlayAndStoresThem) {
  OpenTable(100);
  ASSERT_TRUE(Do("tap Playing/MenuButton")["ok"].get<bool>());
  engine::Engine::FastForward(0.5);
  auto* menu = BackToLobby::Inst;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(TextOf(menu->paceText), "Pace: Normal");
  // Each tap moves to the next pace and must take effect in the label, the store and the current
  // pace alike; the second tap comes round to Normal again.
  Do("tap Playing/Menu/Panel/Pace");
  EXPECT_EQ(TextOf(menu->paceText), "Pace: Relaxed");
  EXPECT_EQ(engine::PlayerPrefs::GetString(table::kPaceKey), "Relaxed");
  EXPECT_EQ(table::CurrentPace().robotPlayAtLeast, 0.8);
  Do("tap Playing/Menu/Panel/Pace");
  EXPECT_EQ(TextOf(menu->paceText), "Pace: Normal");
  EXPECT_EQ(table::StoredPace(), table::PaceKind::Normal);

  // The switch shows the menu's sound pictures: the first for on, the second for off.
  EXPECT_EQ(menu->oneClickOnOff->image()->sprite, menu->sounds[0]);
  Do("tap Playing/Menu/Panel/OneClick");
  EXPECT_FALSE(table::OneClickPlay());
  EXPECT_EQ(menu->oneClickOnOff->image()->sprite, menu->sounds[1]);
  // The default of 1 matters: a key that was never written would read as 1, so 0 proves the choice
  // was stored.
  EXPECT_EQ(engine::PlayerPrefs::GetInt(table::kOneClickKey, 1), 0);
}

TEST_F(TableReadingTest, ButtonsLightUnderTheMouseAndSinkWhenPressed) {
  OpenTable(100);
  engine::Node* share = Find("Playing/Header/Share");
  ASSERT_NE(share, nullptr);
  const engine::Color rest = share->image()->color;
  Do("hover Playing/Header/Share");
  // A step of zero seconds runs a frame, letting the look follow the pointer without moving the
  // match on.
  engine::Engine::Step(0);
  const engine::Color lit = share->image()->color;
  // Summing the channels compares brightness without tying the test to a particular tint.
  EXPECT_GT(lit.r + lit.g + lit.b, rest.r + rest.g + rest.b);
  EXPECT_GT(share->drawScale, 1.0f);
  EXPECT_EQ(share->localScale.x, 1.0f) << "only the picture grows: the button takes clicks where it lies at rest";
  Do("press Playing/Header/Share");
  engine::Engine::Step(0);
  const engine::Color pressed = share->image()->color;
  EXPECT_LT(pressed.r + pressed.g + pressed.b, rest.r + rest.g + rest.b);
  EXPECT_LT(share->drawScale, 1.0f);
  EXPECT_EQ(share->localScale.x, 1.0f);
  Do("hover Playing/Header/Rate");  // dragged off while held: neither pressed nor hovered
  Do("release");
  engine::Engine::Step(0);
  EXPECT_EQ(share->image()->color, rest);
  EXPECT_EQ(share->drawScale, 1.0f);
}

TEST_F(TableReadingTest, TheBidPopupLeavesEverySeatsBidTagInSight) {
  OpenTable(100);
  ASSERT_TRUE(RunUntil([] { return BidSelectPopup::Inst->IsAsking(); }, 60));
  engine::Engine::FastForward(0.5);
  engine::Node* panel = BidSelectPopup::Inst->popupBG.get();
  // Gives low x, low y, high x, high y. A 100 by 40 node centred on (200, 100) becomes 150, 80,
  // 250, 120.
  auto rect = [](engine::Node& n, engine::Vec2 centre) {
    return std::array<float, 4>{centre.x - n.size.x / 2, centre.y - n.size.y / 2, centre.x + n.size.x / 2,
                                centre.y + n.size.y / 2};
  };
  const auto p = rect(*panel, panel->WorldCentre());
  for (size_t s = 0; s < 4; ++s) {
    auto& seat = *PS().PlayerRendList[s];
    // The tag is placed at its target offset from the seat, not where it happens to be now, so the
    // check holds for seats that have not bid yet.
    const engine::Vec2 tagAt{seat.node().WorldCentre().x + seat.targetPos.x, seat.node().WorldCentre().y + seat.targetPos.y};
    const auto t = rect(*seat.BidTop, tagAt);
    // Two rectangles overlap only if their spans cross on both axes; the strict comparisons let
    // edges touch.
    const bool overlaps = t[0] < p[2] && p[0] < t[2] && t[1] < p[3] && p[1] < t[3];
    EXPECT_FALSE(overlaps) << "seat " << s << "'s bid tag lies under the popup";
  }
  for (auto& card : CD().UserCards) {
    const engine::Vec2 c = card->node().WorldCentre();
    // A card may reach less than 20 units past the popup's low edge. With its centre at 100 and a
    // height of 120 its high edge is 160, so the popup must begin above 140.
    EXPECT_LT(c.y + card->node().size.y / 2 - 20, p[1]) << "the hand's faces stay in sight";
  }
}

}  // namespace
