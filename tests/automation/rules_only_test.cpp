// The rules-only table plays its robots' cards without asking the rules again: every move it
// reports must still be one the rules allow. A replica of each match, moved only through the
// checked moves, follows the reports and must refuse nothing.
#include "automation/rules_only.hpp"

#include <gtest/gtest.h>

#include "model/match_events.hpp"

namespace {

using model::Refusal;

struct Replica : MatchObserver {
  model::Match m;
  int refused = 0, cards = 0, matches = 0;
  void Check(Refusal r) { refused += r != Refusal::None; }
  void OnDealt(const model::Match& dealt) override {
    m = dealt;
    m.StartBidding();
  }
  void OnBid(int seat, int bid) override { Check(m.Bid(seat, bid)); }
  void OnHiddenTrump(const model::Match& laid) override {
    Check(m.HideTrump(laid.bidder(), laid.hiddenCard()));
    m.StartPlay();
  }
  void OnRevealAsked(int seat, const model::Trick&) override {
    Check(m.Reveal(seat));
    m.ShowTrump();
  }
  void OnCardPlayed(int seat, model::Card c) override {
    Check(m.Play(seat, c));
    ++cards;
  }
  void OnTrickCollected(int winner, int points) override {
    model::CollectedTrick t;
    Check(m.Collect(&t));
    refused += t.winner != winner || t.points != points;
  }
  void OnResult(const model::Match& end) override {
    ++matches;
    refused += end.score(0) != m.score(0) || end.score(1) != m.score(1) || end.playedCount() != m.playedCount();
  }
};

TEST(RulesOnlyTable, EveryRobotMoveIsOneTheRulesAllow) {
  for (bool strong : {false, true}) {
    SCOPED_TRACE(strong ? "strong robots" : "classic robots");
    Replica replica;
    automation::RulesOnlyTable table(11, 100, 1'000'000'000, &replica);
    if (strong) table.UseStrongRobots(5);
    const int matches = strong ? 12 : 3000;
    for (int i = 0; i < matches; ++i) ASSERT_TRUE(table.PlayMatch());
    EXPECT_EQ(replica.matches, matches);
    EXPECT_GT(replica.cards, matches * 4);
    EXPECT_EQ(replica.refused, 0);
  }
}

}  // namespace
