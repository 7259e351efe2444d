// The Strong robot: deals it imagines fit what its seat knows, it decides from that view alone
// (moving the cards it cannot see changes nothing), its moves are legal, and it repeats itself.
#include "robots/strong_robot.hpp"

#include <gtest/gtest.h>

#include <string>

#include "automation/duel.hpp"
#include "engine/random.hpp"
#include "model/knowledge.hpp"
#include "robots/match_moments.hpp"
#include "robots/robot_move.hpp"
#include "robots/strong_player.hpp"
#include "robots/strong_search.hpp"
#include "support/cards.hpp"

namespace {

using model::Card;
using model::kNoCard;
using model::Knowledge;
using model::Match;

// Small enough for the sanitizer builds; the game's own budget is measured in bench/.
constexpr StrongBudget kQuick{12, 6, 8};

// Whether the seat is asked to decide at this moment, and the decision as a number.
bool Asked(const Match& m, int seat) {
  switch (m.phase()) {
    case model::Phase::Bidding: return m.turn() == seat;
    case model::Phase::HidingTrump: return m.bidder() == seat;
    case model::Phase::Playing:
      return m.turn() == seat && !m.revealPending() && !m.trick().full() && !m.hand(seat).empty();
    default: return false;
  }
}
int Decide(const StrongRobot& r, const Knowledge& k) {
  switch (k.phase()) {
    case model::Phase::Bidding: return r.DecideBid(k);
    case model::Phase::HidingTrump: return r.ChooseHidden(k);
    default: return r.ChooseCard(k);
  }
}

// A match shuffled from `draws` and dealt by `dealer`, its bidding just begun.
Match BiddingStarts(engine::Pcg32& draws, int dealer) {
  Match m;
  auto deck = model::StandardDeck();
  model::Shuffle(deck, draws);
  m.Deal(deck, dealer);
  m.StartBidding();
  return m;
}

TEST(StrongSampling, DealsFitEverythingTheSeatKnows) {
  engine::Pcg32 draws(3, 3);
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    robottest::ForEachMoment(seed, [&](const Match& m) {
      for (int seat = 0; seat < model::kSeats; ++seat) {
        const Knowledge k = Knowledge::Of(m, seat);
        for (int i = 0; i < 3; ++i) {
          const strong::Deal d = strong::SampleDeal(k, draws);
          ASSERT_TRUE(strong::Fits(k, d)) << "seed " << seed << " seat " << seat;
          // The imagined match looks, from the seat, exactly like the real one.
          ASSERT_TRUE(Knowledge::Of(k.Complete(d.fill, d.hidden), seat) == k);
        }
      }
    });
  }
}

TEST(StrongSampling, FitsRefusesDealsThatBreakTheView) {
  engine::Pcg32 draws(9, 1);
  const Match m = BiddingStarts(draws, 0);
  const Knowledge k = Knowledge::Of(m, 0);
  strong::Deal d = strong::SampleDeal(k, draws);
  ASSERT_TRUE(strong::Fits(k, d));
  // The seat's own second half lies above its first four: a lower card cannot be in it.
  strong::Deal swapped = d;
  const Card mine = d.fill[0][0];
  const Card theirs = d.fill[1][0];
  swapped.fill[0] = {};
  swapped.fill[1] = {};
  for (Card c : d.fill[0]) swapped.fill[0].Add(c == mine ? theirs : c);
  for (Card c : d.fill[1]) swapped.fill[1].Add(c == theirs ? mine : c);
  EXPECT_EQ(strong::Fits(k, swapped), theirs > k.own()[k.own().size() - 1]);
  strong::Deal shortHand = d;
  shortHand.fill[2].Remove(shortHand.fill[2][0]);
  EXPECT_FALSE(strong::Fits(k, shortHand));
}

// The no-peeking test: the cards the seat cannot see are dealt again in another way that fits
// what it knows, and the decision stays the same.
TEST(StrongRobot, DecisionsDoNotDependOnTheCardsItCannotSee) {
  const StrongRobot robot(77, kQuick);
  engine::Pcg32 draws(21, 9);
  int decisions = 0, moved = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    robottest::ForEachMoment(seed, [&](const Match& m) {
      for (int seat = 1; seat < model::kSeats; ++seat) {
        if (!Asked(m, seat)) continue;
        const Knowledge k = Knowledge::Of(m, seat);
        const int decided = Decide(robot, k);
        for (int i = 0; i < 2; ++i) {
          const strong::Deal d = strong::SampleDeal(k, draws);
          const Match other = k.Complete(d.fill, d.hidden);
          for (int o = 0; o < model::kSeats; ++o)
            if (!(other.hand(o) == m.hand(o))) {
              ++moved;
              break;
            }
          ASSERT_EQ(Decide(robot, Knowledge::Of(other, seat)), decided) << "seed " << seed << " seat " << seat;
        }
        ++decisions;
      }
    });
  }
  EXPECT_GT(decisions, 30);
  EXPECT_GT(moved, decisions);  // the cards really moved in most of the trials
}

// The advice a hint gives the user's seat: the choice and its estimated chance are the same
// however the cards the user cannot see lie, and the choice is the one the seat's robot makes.
TEST(StrongRobot, AdviceForTheUsersSeatDoesNotDependOnTheCardsItCannotSee) {
  const StrongRobot robot(78, kQuick);
  engine::Pcg32 draws(22, 9);
  const auto advise = [&](const Knowledge& k) {
    switch (k.phase()) {
      case model::Phase::Bidding: return robot.AdviseBid(k);
      case model::Phase::HidingTrump: return robot.AdviseHidden(k);
      default: return robot.AdviseCard(k);
    }
  };
  int advised = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    robottest::ForEachMoment(seed, [&](const Match& m) {
      if (!Asked(m, 0)) return;
      const Knowledge k = Knowledge::Of(m, 0);
      const StrongRobot::Advice a = advise(k);
      if (a.card == kNoCard && k.phase() == model::Phase::Playing) return;  // a call for the trump comes first
      EXPECT_GE(a.winChance, 0.0);
      EXPECT_LE(a.winChance, 1.0);
      EXPECT_EQ(k.phase() == model::Phase::Bidding ? a.bid : a.card, Decide(robot, k)) << "the hint is the robot's choice";
      for (int i = 0; i < 2; ++i) {
        const strong::Deal d = strong::SampleDeal(k, draws);
        const StrongRobot::Advice b = advise(Knowledge::Of(k.Complete(d.fill, d.hidden), 0));
        ASSERT_EQ(b.bid, a.bid) << "seed " << seed;
        ASSERT_EQ(b.card, a.card) << "seed " << seed;
        ASSERT_EQ(b.winChance, a.winChance) << "seed " << seed;
      }
      ++advised;
    });
  }
  EXPECT_GT(advised, 20);
}

TEST(StrongRobot, CallsForTheTrumpExactlyWhenTheClassicRobotsDo) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    robottest::ForEachMoment(seed, [&](const Match& m) {
      if (m.phase() != model::Phase::Playing) return;
      const int seat = m.turn();
      if (!Asked(m, seat)) return;
      const Card classic = RobotMove::ChooseFrom(m.hand(seat), m.trick(), m.trump(), m.trumpCalled(), seat);
      const Card strong = StrongRobot(5, kQuick).ChooseCard(Knowledge::Of(m, seat));
      ASSERT_EQ(strong == kNoCard, classic == kNoCard);
      if (strong != kNoCard) {
        ASSERT_EQ(m.CanPlay(seat, strong), model::Refusal::None) << model::NameOf(strong);
      }
    });
  }
}

TEST(StrongRobot, EveryMoveOfWholeMatchesIsLegal) {
  int refused = 0;
  for (int deal = 0; deal < 8; ++deal)
    for (int team = 0; team < 2; ++team) refused += automation::PlayDuelMatch(13, deal, team, kQuick).refused;
  EXPECT_EQ(refused, 0);
}

TEST(StrongRobot, BidsLegallyAndLaysOneOfItsFirstFourCards) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    robottest::ForEachMoment(seed, [&](const Match& m) {
      const StrongRobot robot(seed, kQuick);
      if (m.phase() == model::Phase::Bidding) {
        const int seat = m.turn();
        const int bid = robot.DecideBid(Knowledge::Of(m, seat));
        ASSERT_EQ(m.CanBid(seat, bid), model::Refusal::None) << bid;
      } else if (m.phase() == model::Phase::HidingTrump) {
        Match copy = m;
        const Card laid = robot.ChooseHidden(Knowledge::Of(m, m.bidder()));
        ASSERT_EQ(copy.HideTrump(m.bidder(), laid), model::Refusal::None) << model::NameOf(laid);
      }
    });
  }
}

TEST(StrongRobot, SameViewAndSeedGiveTheSameDecisionOnAnyThread) {
  int compared = 0;
  robottest::ForEachMoment(4, [&](const Match& m) {
    for (int seat = 1; seat < model::kSeats; ++seat) {
      if (!Asked(m, seat)) continue;
      const Knowledge k = Knowledge::Of(m, seat);
      const StrongRobot robot(99, kQuick);
      const int direct = Decide(robot, k);
      EXPECT_EQ(Decide(StrongRobot(99, kQuick), k), direct);
      // Worked out ahead on the worker thread, then taken; or asked cold.
      StrongPlayer ahead(robot);
      ahead.Prepare(k);
      StrongPlayer cold(robot);
      const int viaAhead = k.phase() == model::Phase::Bidding       ? ahead.Bid(k)
                           : k.phase() == model::Phase::HidingTrump ? ahead.Hidden(k)
                                                                    : ahead.Card(k);
      const int viaCold = k.phase() == model::Phase::Bidding       ? cold.Bid(k)
                          : k.phase() == model::Phase::HidingTrump ? cold.Hidden(k)
                                                                   : cold.Card(k);
      EXPECT_EQ(viaAhead, direct);
      EXPECT_EQ(viaCold, direct);
      ++compared;
    }
  });
  EXPECT_GT(compared, 5);
}

TEST(StrongPlayer, APreparedViewThatNoLongerHoldsIsWorkedOutAfresh) {
  engine::Pcg32 draws(2, 2);
  Match m = BiddingStarts(draws, 1);
  const StrongRobot robot(3, kQuick);
  StrongPlayer player(robot);
  player.Prepare(Knowledge::Of(m, 1));
  m.Bid(1, 17);
  // Seat 2 is asked now; what was prepared for seat 1 does not answer for it.
  const Knowledge now = Knowledge::Of(m, 2);
  EXPECT_EQ(player.Bid(now), robot.DecideBid(now));
}

}  // namespace
