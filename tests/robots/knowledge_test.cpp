// What a seat's view of a match holds at each moment, and that it never holds another seat's
// unseen cards.
#include "model/knowledge.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "engine/random.hpp"
#include "robots/robot_move.hpp"
#include "support/cards.hpp"
#include "robots/match_moments.hpp"

namespace {

using model::Card;
using model::kNoCard;
using model::Knowledge;
using model::Match;
using testsupport::Names;

// One fixed deal, written out so the cases below can name its cards:
//   seat 0: S_1 S_2 S_3 S_4 | F_1 F_2 L_1 K_1     seat 1: S_5 S_6 S_7 S_8 | F_3 F_4 L_2 K_2
//   seat 2: F_5 F_6 F_7 F_8 | L_3 L_4 K_3 K_4     seat 3: L_5 L_6 L_7 L_8 | K_5 K_6 K_7 K_8
// (each hand sorted; the first four are what a seat holds before the bidding).
std::array<Card, model::kDeckSize> FixedDeck() {
  const char* faces =
      "S_1 S_2 S_3 S_4 F_1 F_2 L_1 K_1 S_5 S_6 S_7 S_8 F_3 F_4 L_2 K_2 "
      "F_5 F_6 F_7 F_8 L_3 L_4 K_3 K_4 L_5 L_6 L_7 L_8 K_5 K_6 K_7 K_8";
  std::array<Card, model::kDeckSize> deck{};
  std::istringstream in(faces);
  int i = 0;
  for (std::string f; in >> f;) deck[static_cast<size_t>(i++)] = model::CardOfName(f);
  return deck;
}

Card C(const char* face) { return model::CardOfName(face); }

// The fixed deal up to a named moment: seat 1 opens and bids 20, the others pass, seat 1 lays
// S_5; then seat 1 leads S_8, seat 2 (no spade) calls and, after the reveal, plays F_5.
Match At(const std::string& moment) {
  Match m;
  m.Deal(FixedDeck(), 1);
  if (moment == "dealt") return m;
  m.StartBidding();
  if (moment == "bidding") return m;
  m.Bid(1, 20);
  m.Bid(2, 0);
  m.Bid(3, 0);
  m.Bid(0, 0);
  if (moment == "hiding") return m;
  m.HideTrump(1, C("S_5"));
  m.StartPlay();
  if (moment == "play") return m;
  m.Play(1, C("S_8"));
  if (moment == "led") return m;
  m.Reveal(2);
  if (moment == "called") return m;
  m.ShowTrump();
  if (moment == "shown") return m;
  m.Play(2, C("F_5"));
  if (moment == "discarded") return m;
  m.Play(3, C("K_5"));
  m.Play(0, C("S_1"));
  m.Collect();
  return m;  // "collected": seat 1's S_8 takes the trick with the trump
}

struct ViewRow {
  const char* moment;
  int seat;
  const char* own;     // the seat's cards as it sees them, in list order
  bool whole;
  int unseen;          // cards whose place the seat cannot know
  const char* ownHidden;  // "" for none
  const char* shown;      // the laid card face up, "" before
  const char* voids;      // "seat:suits" of shown voids, "" for none
};

const ViewRow kViews[] = {
    {"bidding", 1, "S_5 S_6 S_7 S_8", false, 28, "", "", ""},
    {"bidding", 0, "S_1 S_2 S_3 S_4", false, 28, "", "", ""},
    {"hiding", 1, "S_5 S_6 S_7 S_8", false, 28, "", "", ""},
    {"play", 1, "S_6 S_7 S_8 F_3 F_4 L_2 K_2", true, 24, "S_5", "", ""},
    {"play", 2, "F_5 F_6 F_7 F_8 L_3 L_4 K_3 K_4", true, 24, "", "", ""},
    {"led", 3, "L_5 L_6 L_7 L_8 K_5 K_6 K_7 K_8", true, 23, "", "", ""},
    {"called", 0, "S_1 S_2 S_3 S_4 F_1 F_2 L_1 K_1", true, 23, "", "", ""},
    {"shown", 0, "S_1 S_2 S_3 S_4 F_1 F_2 L_1 K_1", true, 22, "", "S_5", ""},
    {"shown", 1, "S_6 S_7 F_3 F_4 L_2 K_2 S_5", true, 24, "", "S_5", ""},
    {"discarded", 3, "L_5 L_6 L_7 L_8 K_5 K_6 K_7 K_8", true, 21, "", "S_5", "2:S"},
    {"collected", 0, "S_2 S_3 S_4 F_1 F_2 L_1 K_1", true, 20, "", "S_5", "2:S 3:S"},
    {"collected", 2, "F_6 F_7 F_8 L_3 L_4 K_3 K_4", true, 20, "", "S_5", "2:S 3:S"},
};

std::string VoidsText(const Knowledge& k) {
  std::string out;
  for (int s = 0; s < model::kSeats; ++s)
    for (CardType t : {CardType::S, CardType::F, CardType::L, CardType::K})
      if (k.Void(s, t)) out += (out.empty() ? "" : " ") + std::to_string(s) + ":" + SuitLetter(t);
  return out;
}

TEST(KnowledgeView, HoldsWhatTheSeatMayKnowAtEachMoment) {
  for (const ViewRow& row : kViews) {
    SCOPED_TRACE(std::string(row.moment) + " seat " + std::to_string(row.seat));
    const Match m = At(row.moment);
    const Knowledge k = Knowledge::Of(m, row.seat);
    EXPECT_EQ(Names(k.own()), row.own);
    EXPECT_EQ(k.wholeHandSeen(), row.whole);
    EXPECT_EQ(__builtin_popcount(k.Unseen()), row.unseen);
    EXPECT_EQ(k.ownHidden() == kNoCard ? "" : model::NameOf(k.ownHidden()), row.ownHidden);
    EXPECT_EQ(k.shownTrumpCard() == kNoCard ? "" : model::NameOf(k.shownTrumpCard()), row.shown);
    EXPECT_EQ(VoidsText(k), row.voids);
    // The counts the view gives out add up to what it cannot see.
    int counted = k.HiddenUnseen() ? 1 : 0;
    for (int s = 0; s < model::kSeats; ++s) counted += k.UnseenCount(s);
    EXPECT_EQ(counted, row.unseen);
  }
}

TEST(KnowledgeView, PublicFactsAreTheMatchsOwn) {
  const Match m = At("discarded");
  for (int seat = 0; seat < model::kSeats; ++seat) {
    const Knowledge k = Knowledge::Of(m, seat);
    EXPECT_EQ(k.highestBid(), 20);
    EXPECT_EQ(k.bidder(), 1);
    EXPECT_EQ(k.tag(1), 20);
    EXPECT_EQ(k.tag(2), 0);
    EXPECT_EQ(k.trump(), CardType::S);
    EXPECT_TRUE(k.trumpCalled());
    EXPECT_EQ(k.revealAsker(), 2);
    EXPECT_EQ(k.turn(), 3);
    ASSERT_EQ(k.playedCount(), 2);
    EXPECT_EQ(k.played()[0].seat, 1);
    EXPECT_EQ(k.played()[1].card, C("F_5"));
    EXPECT_EQ(k.trick().size(), 2);
    // Only seat 1 laid the card; while it lay face down nobody else knew it.
    EXPECT_EQ(Knowledge::Of(At("led"), seat).ownHidden(), seat == 1 ? C("S_5") : kNoCard);
  }
}

// Every moment of real matches: another seat's cards are never in the view, and completing the
// view with the true cards gives back the match as the rules see it.
TEST(KnowledgeView, NeverHoldsAnotherSeatsCardsAndCompletesBackToTheMatch) {
  int moments = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    robottest::ForEachMoment(seed, [&](const Match& m) {
      ++moments;
      for (int seat = 0; seat < model::kSeats; ++seat) {
        const Knowledge k = Knowledge::Of(m, seat);
        std::array<model::Hand, model::kSeats> fill{};
        for (int o = 0; o < model::kSeats; ++o) {
          for (Card c : m.hand(o)) {
            const bool seen = (k.Unseen() >> c & 1u) == 0;
            if (o != seat && c != k.shownTrumpCard()) {
              ASSERT_FALSE(seen) << model::NameOf(c) << " of seat " << o;
            }
            if (!seen) fill[static_cast<size_t>(o)].Add(c);
          }
        }
        const Card hidden = k.HiddenUnseen() ? m.hidden() : kNoCard;
        if (k.HiddenUnseen()) {
          ASSERT_TRUE(k.Unseen() >> m.hidden() & 1u);
        }
        const Match back = k.Complete(fill, hidden);
        ASSERT_EQ(back.phase(), m.phase());
        for (int o = 0; o < model::kSeats; ++o) {
          ASSERT_TRUE(back.hand(o) == m.hand(o)) << "seat " << o;
          ASSERT_TRUE(back.LegalPlays(o) == m.LegalPlays(o));
        }
        ASSERT_EQ(back.hidden(), m.hidden());
        ASSERT_EQ(back.score(0), m.score(0));
        ASSERT_EQ(back.turn(), m.turn());
        ASSERT_TRUE(Knowledge::Of(back, seat) == k);
        ASSERT_EQ(Knowledge::Of(back, seat).Digest(), k.Digest());
      }
    });
  }
  EXPECT_GT(moments, 40 * 10);
}

TEST(KnowledgeView, DiffersWhenTheSeatWouldKnowSomethingElse) {
  const Knowledge before = Knowledge::Of(At("led"), 3);
  const Knowledge after = Knowledge::Of(At("called"), 3);
  EXPECT_FALSE(before == after);
  EXPECT_NE(before.Digest(), after.Digest());
  EXPECT_FALSE(Knowledge::Of(At("led"), 2) == before);
}

}  // namespace

// A seat deciding from its view is offered exactly the cards the rules would take from it.
TEST(KnowledgeView, LegalPlaysAreTheRulesOwnForTheSeatOnTurn) {
  int checked = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed)
    robottest::ForEachMoment(seed, [&](const Match& m) {
      if (m.phase() != model::Phase::Playing || m.trick().full() || m.revealPending() || m.hand(m.turn()).empty())
        return;
      const int seat = m.turn();
      EXPECT_TRUE(Knowledge::Of(m, seat).LegalPlays() == m.LegalPlays(seat)) << "seed " << seed;
      ++checked;
    });
  EXPECT_GT(checked, 1000);
}
