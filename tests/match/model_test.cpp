// The rules of a match on their own: legal plays, calls for the trump, bids, trick winners,
// points, when a match is decided and what it pays.
#include "model/model.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "engine/random.hpp"
#include "model/knowledge.hpp"
#include "support/cards.hpp"

namespace {

using model::Card;
using model::Match;
using model::Phase;
using model::Refusal;
using testsupport::Cards;
using testsupport::Names;
using testsupport::Played;

// A name that cannot be read gives kNoCard instead of failing here, so a typo in a test shows up
// later as an unexpected refusal.
Card C(const char* face) { return model::CardOfName(face); }

// Deals exactly these hands (eight faces each, in any order: the deal sorts them).
Match Dealt(const std::array<const char*, 4>& hands, int first) {
  // The deck is laid out seat by seat: indices 0 to 7 go to seat 0, 8 to 15 to seat 1, and so on.
  // Within a hand the first four faces are the ones dealt before the bidding, which matters to any
  // test that hides a trump.
  std::array<Card, model::kDeckSize> deck{};
  size_t i = 0;
  for (const char* h : hands) {
    std::istringstream in(h);
    for (std::string f; in >> f;) deck[i++] = model::CardOfName(f);
  }
  // Catches a hand table with a face left out; it counts cards only, so a face listed twice would
  // still pass.
  EXPECT_EQ(i, deck.size());
  Match m;
  m.Deal(deck, first);
  m.StartBidding();
  return m;
}

// A value of 0 is a pass. ASSERT_EQ needs a void function and leaves only this helper, so after a
// refusal the remaining bids are skipped but the calling test goes on.
void Bids(Match& m, const std::vector<std::pair<int, int>>& bids) {
  for (auto [seat, value] : bids) ASSERT_EQ(m.Bid(seat, value), Refusal::None) << seat << " bids " << value;
}

// Nothing is collected here, so a list must stop at the fourth card of a trick; the caller calls
// Collect before the next lead.
void Plays(Match& m, const std::vector<std::pair<int, const char*>>& plays) {
  for (auto [seat, face] : plays) ASSERT_EQ(m.Play(seat, C(face)), Refusal::None) << seat << " plays " << face;
}

// Seat 1 bids, hides S_1 and leads; every seat's holding is known.
const std::array<const char*, 4> kSeat1Bids = {
    "S_5 S_6 F_1 F_2 F_3 L_5 K_7 K_8",
    "S_1 S_2 S_3 S_4 L_1 L_2 L_3 L_4",
    "F_4 F_5 F_6 L_6 L_7 K_1 K_2 K_3",
    "S_7 S_8 F_7 F_8 L_8 K_4 K_5 K_6",
};

Match Seat1Leads() {
  Match m = Dealt(kSeat1Bids, 1);
  // One bid and three passes bring the turn back to seat 1, which closes the bidding and lets it
  // hide a card.
  Bids(m, {{1, 16}, {2, 0}, {3, 0}, {0, 0}});
  EXPECT_EQ(m.phase(), Phase::HidingTrump);
  EXPECT_EQ(m.HideTrump(1, C("S_1")), Refusal::None);
  // Until this call the match refuses every card with WrongPhase, even after the trump is hidden.
  m.StartPlay();
  return m;
}

TEST(MatchRules, FollowSuitWhenHeldAndEveryOtherMoveRefused) {
  // One match runs through all the rows, so each row starts from the state the previous one left.
  // Moving or removing a row changes what the later ones should expect.
  Match m = Seat1Leads();
  struct Row {
    const char* why;
    int seat;
    const char* card;
    Refusal expect;
    const char* legalAfter;  // the legal plays of the seat on turn once the move is done
  } rows[] = {
      {"a seat out of turn", 2, "L_6", Refusal::NotYourTurn, "S_2 S_3 S_4 L_1 L_2 L_3 L_4"},
      {"a card the leader does not hold", 1, "S_8", Refusal::NotInHand, "S_2 S_3 S_4 L_1 L_2 L_3 L_4"},
      {"the hidden trump is in no hand", 1, "S_1", Refusal::NotInHand, "S_2 S_3 S_4 L_1 L_2 L_3 L_4"},
      {"the leader plays any card", 1, "L_1", Refusal::None, "L_6 L_7"},
      {"holding the led suit, another suit is refused", 2, "F_4", Refusal::MustFollowSuit, "L_6 L_7"},
      {"the led suit", 2, "L_6", Refusal::None, "L_8"},
      {"a single card of the led suit is the only play", 3, "K_4", Refusal::MustFollowSuit, "L_8"},
      {"the third card", 3, "L_8", Refusal::None, "L_5"},
      {"the user is held to the suit too", 0, "K_8", Refusal::MustFollowSuit, "L_5"},
      {"the fourth card", 0, "L_5", Refusal::None, ""},
      {"a full trick takes no fifth card", 1, "L_2", Refusal::TrickFull, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    // A full copy taken before the move, so that the hand can be compared after a refusal.
    const Match before = m;
    EXPECT_EQ(m.Play(r.seat, C(r.card)), r.expect);
    if (r.expect != Refusal::None) {
      EXPECT_EQ(m.hand(r.seat), before.hand(r.seat)) << "a refused move changes nothing";
    }
    // After a refusal this also shows that the turn stayed put: when seat 2 is refused F_4 the
    // list is still its own L_6 L_7. After the fourth card it is empty, because the trick must be
    // collected first.
    EXPECT_EQ(Names(m.LegalPlays(m.turn())), r.legalAfter);
  }
  model::CollectedTrick t;
  ASSERT_EQ(m.Collect(&t), Refusal::None);
  EXPECT_EQ(t.winner, 3);
  EXPECT_EQ(t.points, 3 + 1 + 1);
  // Seats 1 and 3 score together, so the five points seat 3 took are found under 1.
  EXPECT_EQ(m.score(1), 5);
  EXPECT_EQ(m.turn(), 3) << "the winner leads";
  EXPECT_EQ(m.Collect(), Refusal::TrickNotFull);
}

TEST(MatchRules, ASeatThatCannotFollowCallsForTheTrumpBeforePlaying) {
  Match m = Seat1Leads();
  // This trick hands the lead to seat 3, whose K_4 is a suit seat 1 does not hold. That sets up
  // the call below.
  Plays(m, {{1, "L_1"}, {2, "L_6"}, {3, "L_8"}, {0, "L_5"}});
  ASSERT_EQ(m.Collect(), Refusal::None);
  EXPECT_EQ(m.CanReveal(3), Refusal::NoCauseToCall) << "a leader has no cause to call";
  Plays(m, {{3, "K_4"}});
  EXPECT_EQ(m.CanReveal(0), Refusal::NoCauseToCall) << "the user holds K and other suits";
  Plays(m, {{0, "K_7"}});
  // Seat 1 holds no K: every card waits for the call.
  EXPECT_EQ(m.CanPlay(1, C("L_2")), Refusal::MustCallForTrump);
  // An empty list here does not mean the seat is stuck: its plays come back once the trump has
  // been called and shown.
  EXPECT_EQ(Names(m.LegalPlays(1)), "");
  EXPECT_EQ(m.CanReveal(2), Refusal::NotYourTurn);
  // The call takes two steps. Reveal records it and blocks play; ShowTrump then makes the suit
  // known, returns the card to the bidder's hand and lets play go on.
  ASSERT_EQ(m.Reveal(1), Refusal::None);
  EXPECT_TRUE(m.trumpCalled());
  EXPECT_EQ(m.trump(), CardType::N) << "not known until the card lies face up";
  EXPECT_EQ(m.Play(1, C("L_2")), Refusal::RevealInProgress);
  EXPECT_EQ(m.Reveal(1), Refusal::AlreadyCalled);
  m.ShowTrump();
  EXPECT_EQ(m.trump(), CardType::S);
  EXPECT_EQ(Names(m.hand(1)), "S_2 S_3 S_4 L_2 L_3 L_4 S_1") << "the trump card goes back at the end";
  EXPECT_EQ(Names(m.LegalPlays(1)), "S_2 S_3 S_4 L_2 L_3 L_4 S_1") << "no obligation to trump";
  Plays(m, {{1, "S_1"}});
  EXPECT_EQ(Names(m.LegalPlays(2)), "K_1 K_2 K_3");
  Plays(m, {{2, "K_3"}});
  model::CollectedTrick t;
  ASSERT_EQ(m.Collect(&t), Refusal::None);
  EXPECT_EQ(t.winner, 1) << "the lowest trump beats the led suit";
  EXPECT_EQ(t.points, 2);
  // Seat 0 is not on turn after seat 1's win, yet the answer is AlreadyCalled: an earlier call is
  // reported ahead of the turn.
  EXPECT_EQ(m.Reveal(0), Refusal::AlreadyCalled);
}

// The user, as bidder, holds only the led suit: the hand calls, and the card that comes back
// is of another suit, which the user may not play while the led suit is held.
TEST(MatchRules, TheReturnedTrumpCardMayNotBreakTheLedSuit) {
  Match m = Dealt({"S_1 L_1 L_2 L_3 L_4 L_5 L_6 L_7", "S_2 S_3 S_4 S_5 F_1 F_2 F_3 F_4",
                   "S_6 S_7 S_8 F_5 F_6 F_7 F_8 K_1", "L_8 K_2 K_3 K_4 K_5 K_6 K_7 K_8"},
                  3);
  // Seat 0 outbids seat 3, and the passes of seats 1, 2 and 3 end the bidding with the user as
  // bidder.
  Bids(m, {{3, 16}, {0, 17}, {1, 0}, {2, 0}, {3, 0}});
  ASSERT_EQ(m.bidder(), 0);
  EXPECT_EQ(m.HideTrump(0, C("L_4")), Refusal::NotAHiddenTrumpChoice) << "dealt after the bidding";
  ASSERT_EQ(m.HideTrump(0, C("S_1")), Refusal::None);
  m.StartPlay();
  Plays(m, {{3, "L_8"}});
  // With S_1 hidden the user holds seven L cards and nothing else. That is what permits a call
  // while the led suit is held; a hand with other suits beside it gets NoCauseToCall, as in the
  // test above.
  EXPECT_TRUE(m.UserHandCalls());
  ASSERT_EQ(m.Reveal(0), Refusal::None);
  m.ShowTrump();
  EXPECT_FALSE(m.UserHandCalls());
  EXPECT_EQ(m.CanPlay(0, C("S_1")), Refusal::MustFollowSuit);
  EXPECT_EQ(Names(m.LegalPlays(0)), "L_1 L_2 L_3 L_4 L_5 L_6 L_7");
}

TEST(MatchRules, BiddingTakesLegalBidsInTurnAndEndsByItsThreeRules) {
  struct Step {
    int seat;
    int value;
    Refusal expect;
  };
  // Each row is a fresh match with its own steps, then the state expected after the last one.
  // Where the bidding has ended, the turn rests on the bidder, ready to hide a card.
  struct Row {
    const char* why;
    int first;
    std::vector<Step> steps;
    Phase phase;
    int bidder, highest, round, turn;
  } rows[] = {
      {"the first to speak must bid, from 16 to 28",
       0,
       {{0, 0, Refusal::FirstBidderMustBid},
        {0, 15, Refusal::BidOutOfRange},
        {0, 29, Refusal::BidOutOfRange},
        {1, 16, Refusal::NotYourTurn},
        {0, 16, Refusal::None},
        {1, 16, Refusal::BidTooLow},
        {1, 0, Refusal::None}},
       Phase::Bidding, 0, 16, 1, 2},
      {"16, pass, 18, pass; the user's pass in the second lap makes three",
       0,
       {{0, 16, Refusal::None},
        {1, 0, Refusal::None},
        {2, 18, Refusal::None},
        {3, 0, Refusal::None},
        {0, 18, Refusal::BidTooLow},
        {0, 0, Refusal::None}},
       Phase::HidingTrump, 2, 18, 2, 2},
      {"28 ends the bidding at the next step", 1, {{1, 28, Refusal::None}, {2, 0, Refusal::WrongPhase}},
       Phase::HidingTrump, 1, 28, 1, 1},
      {"a bid and three passes end when the turn is back at the bidder",
       0,
       {{0, 16, Refusal::None}, {1, 0, Refusal::None}, {2, 0, Refusal::None}, {3, 0, Refusal::None}},
       Phase::HidingTrump, 0, 16, 2, 0},
      {"the lap counts from the first seat, wherever it sits",
       2,
       {{2, 20, Refusal::None}, {3, 21, Refusal::None}, {0, 0, Refusal::None}, {1, 22, Refusal::None}},
       Phase::Bidding, 1, 22, 2, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Match m = Dealt(kSeat1Bids, r.first);
    EXPECT_EQ(m.bidRound(), 1);
    for (const auto& s : r.steps) EXPECT_EQ(m.Bid(s.seat, s.value), s.expect) << s.seat << " bids " << s.value;
    EXPECT_EQ(m.phase(), r.phase);
    EXPECT_EQ(m.bidder(), r.bidder);
    EXPECT_EQ(m.highestBid(), r.highest);
    // The lap goes up when the turn comes back to the first seat. With first seat 2, the bids of
    // 2, 3, 0 and 1 complete lap 1, so the round reads 2 with seat 2 on turn.
    EXPECT_EQ(m.bidRound(), r.round);
    EXPECT_EQ(m.turn(), r.turn);
  }
}

TEST(MatchRules, TheBidderHidesOneOfItsFirstFourCards) {
  Match m = Dealt(kSeat1Bids, 1);
  EXPECT_EQ(m.HideTrump(1, C("S_1")), Refusal::WrongPhase) << "not before the bidding is over";
  Bids(m, {{1, 16}, {2, 0}, {3, 0}, {0, 0}});
  // F_4 is in seat 2's own first four, so only the turn can refuse it.
  EXPECT_EQ(m.HideTrump(2, C("F_4")), Refusal::NotYourTurn);
  EXPECT_EQ(m.HideTrump(1, C("K_8")), Refusal::NotInHand);
  // L_1 is the fifth face of seat 1's hand: held, but not among the four it may choose from.
  EXPECT_EQ(m.HideTrump(1, C("L_1")), Refusal::NotAHiddenTrumpChoice);
  EXPECT_EQ(m.HideTrump(1, C("S_4")), Refusal::None);
  EXPECT_EQ(m.hand(1).size(), 7);
  EXPECT_EQ(m.Play(1, C("S_2")), Refusal::WrongPhase) << "not during the second half of the deal";
}

// The trick's highlight follows the led suit only: a trump never takes it.
TEST(MatchRules, TheTrickMarksTheHighestCardOfTheLedSuit) {
  // One mark per card in playing order, H for the highlighted one. In the last row L_8 takes the
  // mark from L_7, while K_8 is passed over as another suit. On equal cards the later one takes
  // it.
  struct Row {
    const char* trick;
    const char* marks;
  } rows[] = {
      {"S_5@0", "H"},
      {"S_5@0 S_7@1", "-H"},
      {"S_5@0 S_5@1", "-H"},
      {"S_5@0 S_3@1 K_8@2", "H--"},
      {"L_7@0 K_8@1 L_2@2 L_8@3", "---H"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.trick);
    std::string marks;
    for (const auto& t : Played(r.trick)) marks += t.high ? 'H' : '-';
    EXPECT_EQ(marks, r.marks);
  }
}

// The result is a seat, not a position in the trick: in the fifth row L_8 is the fourth card, but
// seat 1 played it. With trump N the highest card of the led suit wins.
TEST(MatchRules, TrickWinners) {
  struct Row {
    const char* trick;
    CardType trump;  // as known at the collection
    int winner;
  } rows[] = {
      {"S_3@0 S_8@1 F_8@2 S_5@3", CardType::S, 1},
      {"S_3@0 S_8@1 F_8@2 S_5@3", CardType::F, 2},
      {"S_3@0 S_8@1 F_8@2 S_5@3", CardType::N, 1},
      {"L_7@0 K_8@1 L_2@2 L_8@3", CardType::K, 1},
      {"L_7@2 K_8@3 L_2@0 L_8@1", CardType::N, 1},
      {"K_2@1 K_1@2 F_8@3 K_5@0", CardType::K, 0},
      {"F_1@3 S_1@0 S_2@1 L_8@2", CardType::S, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.trick);
    EXPECT_EQ(model::TrickWinner(Played(r.trick), r.trump), r.winner);
  }
}

TEST(MatchRules, PointsDecidedAndSettlement) {
  EXPECT_EQ(model::TrickPoints(Played("S_8@0 F_7@1 L_6@2 K_1@3"), false), 6);
  // The flag adds one point to the same four cards, 6 becoming 7.
  EXPECT_EQ(model::TrickPoints(Played("S_8@0 F_7@1 L_6@2 K_1@3"), true), 7);
  int deck = 0;
  for (Card c : model::StandardDeck()) deck += model::PointsOf(c);
  EXPECT_EQ(deck, 28);

  struct Row {
    // a is the score of seats 0 and 2, the user's side, and o that of seats 1 and 3. The bidding
    // side decides the match by reaching its bid. Against a bid of 16 the other side decides it
    // with 12 points but not with 11; against 28 it needs one point, as zero is not enough.
    int bid, bidder, a, o;
    bool decided, userWins;
  } rows[] = {
      {20, 0, 20, 0, true, true},   {20, 0, 19, 9, true, false}, {20, 0, 19, 7, false, false},
      {16, 0, 15, 12, true, false}, {16, 0, 15, 11, false, false}, {16, 1, 0, 16, true, false},
      {16, 1, 12, 15, true, true},  {18, 3, 10, 17, true, true},  {28, 1, 0, 27, false, true},
      {28, 1, 1, 27, true, true},   {16, 2, 16, 0, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.bid) + " by seat " + std::to_string(r.bidder) + ", " + std::to_string(r.a) +
                 " to " + std::to_string(r.o));
    EXPECT_EQ(model::IsDecided(r.bid, r.bidder, r.a, r.o), r.decided);
    // This answer is a result only once the match is decided. In the row with 28 bid and 0 to 27
    // it is already true, simply because the bidders have not reached their bid.
    EXPECT_EQ(model::UserTeamWins(r.bid, r.bidder, r.a, r.o), r.userWins);
  }
  // A win adds twice the amount passed in and is counted; a loss adds nothing and is not.
  EXPECT_EQ(model::Settle(500, true).chipsAdded, 1000);
  EXPECT_TRUE(model::Settle(500, true).counted);
  EXPECT_EQ(model::Settle(500, false).chipsAdded, 0);
  EXPECT_FALSE(model::Settle(500, false).counted);
}

TEST(MatchRules, CardsAndNamesRoundTrip) {
  for (Card c : model::StandardDeck()) EXPECT_EQ(model::CardOfName(model::NameOf(c)), c);
  EXPECT_EQ(model::CardOfName("S_9"), model::kNoCard);
  EXPECT_EQ(model::CardOfName("S_"), model::kNoCard);
  // A suit part that is not recognised still gives an L card, whereas a number that is missing or
  // out of range gives kNoCard.
  EXPECT_EQ(model::CardOfName("xx5"), model::MakeCard(CardType::L, 5));
  model::Hand h = Cards("K_1 S_5 F_8 S_2");
  // Sorting goes by suit first and by number within the suit, so F_8 comes before K_1.
  h.Sort();
  EXPECT_EQ(Names(h), "S_2 S_5 F_8 K_1");
}

// A deck shuffled for a seed is the same deck each time, and every card is dealt once.
TEST(MatchRules, AShuffledDealIsAPermutationRepeatableForASeed) {
  auto a = model::StandardDeck(), b = model::StandardDeck();
  // Each deck gets its own generator from the same seed, because a shuffle advances the one it
  // uses; sharing one would make the second deck differ.
  engine::Pcg32 da = engine::Random::GameStreamFor(9), db = engine::Random::GameStreamFor(9);
  model::Shuffle(a, da);
  model::Shuffle(b, db);
  EXPECT_EQ(a, b);
  // Without this check a Shuffle that did nothing would pass the comparison above.
  EXPECT_NE(a, model::StandardDeck());
  uint32_t seen = 0;
  // Card values run from 0 to 31, one bit each. With 32 cards, a duplicate would leave some bit
  // clear and the mask short of 0xFFFFFFFF.
  for (Card c : a) seen |= 1u << c;
  EXPECT_EQ(seen, 0xFFFFFFFFu);
}

// A deal on a match that has been played leaves nothing of it: every seat's view, and all the
// table can read, is what a fresh match shows after the same deal.
TEST(MatchRules, ADealLeavesNothingOfTheMatchBefore) {
  Match played = Seat1Leads();
  // Seat 2 cannot follow and calls; the trick is collected, the next one begun.
  Plays(played, {{1, "S_2"}});
  ASSERT_EQ(played.Reveal(2), Refusal::None);
  played.ShowTrump();
  Plays(played, {{2, "F_4"}, {3, "S_8"}, {0, "S_6"}});
  ASSERT_EQ(played.Collect(), Refusal::None);
  Plays(played, {{3, "S_7"}});
  ASSERT_GT(played.score(1), 0);

  auto deck = model::StandardDeck();
  engine::Pcg32 draws = engine::Random::GameStreamFor(3);
  model::Shuffle(deck, draws);
  Match fresh;
  fresh.Deal(deck, 2);
  played.Deal(deck, 2);
  const auto same = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(played.phase(), fresh.phase());
    EXPECT_EQ(played.turn(), fresh.turn());
    EXPECT_EQ(played.firstTurn(), fresh.firstTurn());
    EXPECT_EQ(played.openingTurn(), fresh.openingTurn());
    for (int seat = 0; seat < model::kSeats; ++seat) {
      EXPECT_EQ(Names(played.hand(seat)), Names(fresh.hand(seat))) << seat;
      EXPECT_EQ(Names(played.dealt(seat)), Names(fresh.dealt(seat))) << seat;
      EXPECT_EQ(played.tag(seat), fresh.tag(seat)) << seat;
      EXPECT_TRUE(model::Knowledge::Of(played, seat) == model::Knowledge::Of(fresh, seat)) << seat;
    }
    EXPECT_EQ(played.trick().size(), fresh.trick().size());
    EXPECT_EQ(played.highestBid(), fresh.highestBid());
    EXPECT_EQ(played.bidder(), fresh.bidder());
    EXPECT_EQ(played.bidRound(), fresh.bidRound());
    EXPECT_EQ(played.hidden(), fresh.hidden());
    EXPECT_EQ(played.hiddenCard(), fresh.hiddenCard());
    EXPECT_EQ(played.trumpCalled(), fresh.trumpCalled());
    EXPECT_EQ(played.revealPending(), fresh.revealPending());
    EXPECT_EQ(played.revealAsker(), fresh.revealAsker());
    EXPECT_EQ(played.trump(), fresh.trump());
    EXPECT_EQ(played.score(0), fresh.score(0));
    EXPECT_EQ(played.score(1), fresh.score(1));
    EXPECT_EQ(played.tricksCollected(), fresh.tricksCollected());
    EXPECT_EQ(played.playedCount(), fresh.playedCount());
  };
  same("dealt");
  // And the two go on alike: the bidding, the hidden trump and the first card.
  for (Match* m : {&played, &fresh}) {
    m->StartBidding();
    const int opener = m->turn();
    ASSERT_EQ(m->Bid(opener, 16), Refusal::None);
    for (int i = 1; i < model::kSeats; ++i) ASSERT_EQ(m->Bid(model::NextSeat(opener + i - 1), 0), Refusal::None);
    ASSERT_EQ(m->HideTrump(opener, m->hand(opener)[0]), Refusal::None);
    m->StartPlay();
    ASSERT_EQ(m->Play(m->turn(), m->LegalPlays(m->turn())[0]), Refusal::None);
  }
  same("after the first card");
}

}  // namespace
