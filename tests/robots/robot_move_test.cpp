// The robots' card play and bidding, driven through a table that records what they ask of it.
#include "robots/robot_move.hpp"

#include <gtest/gtest.h>

#include "support/cards.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/image.hpp"
#include "engine/random.hpp"

namespace {

using model::Card;
using model::kNoCard;
using testsupport::Cards;
using testsupport::Names;
using testsupport::Played;

constexpr CardType N = CardType::N;
constexpr CardType K = CardType::K;
constexpr CardType S = CardType::S;
// A word for the table only: ChooseFrom itself says "ask for the trump" by returning kNoCard. It
// stands above kPlays because the rows copy it, and objects in one file are initialized in order.
const std::string kReveal = "reveal";

// One decision of ChooseFrom. The order of cards in `hand` is part of the input, since many rules
// take the first or last match in the list instead of the lowest or highest.
struct PlayRow {
  const char* why;
  const char* hand;
  // Cards in the order played, each as face@seat; empty when the robot leads.
  const char* trick;
  CardType trump;
  // Whether the trump has been called for. It can be true while the trump is still N, and a row
  // below covers that.
  bool open;
  // The partner sits two seats on: 1 and 3 play together, and so do 0 and 2.
  int seat;
  std::string expect;  // the face played, or kReveal
};

// To trace a row: with S_2 S_6 S_8 F_1 at seat 3 against S_5@1 S_7@2, the partner led S_5 but S_7
// beats it, so the first spade above S_7 is played, S_8. List order decides elsewhere: over K_4,
// the hand K_2 K_7 K_5 gives K_7, because it comes before K_5. A change to the rules that sorts
// the hand or picks the cheapest winner would break such rows.
const PlayRow kPlays[] = {
    // Leading.
    {"before the reveal the first value-8 card of any suit leads", "S_2 F_3 F_8 L_8 K_1", "", N, false, 1, "F_8"},
    {"before the reveal without an 8 the last card leads, not the highest", "S_2 S_7 F_3 L_6 K_1 K_4", "", N, false, 2,
     "K_4"},
    {"after the reveal a trump 8 is no top card: the first trump leads", "S_2 S_7 K_3 K_8", "", K, true, 3, "K_3"},
    {"after the reveal a non-trump 8 leads even after a trump 8 in the list", "S_1 S_8 F_3 L_8", "", S, true, 1,
     "L_8"},
    {"after the reveal a hand of trumps only leads its first card", "K_5 K_2 K_8", "", K, true, 2, "K_5"},
    {"after the reveal with neither trump nor 8 the last card leads", "S_2 S_7 F_3", "", K, true, 3, "F_3"},

    // Second to play.
    {"second player plays the last card of the led suit", "S_2 S_5 F_8 K_1", "S_4@0", N, false, 1, "S_5"},
    {"second player plays it even when it loses to the led card", "S_2 S_5 F_8", "S_7@0", N, false, 1, "S_5"},
    {"the revealed trump appended at the end is the last of its suit", "S_2 K_3 K_7 K_5", "K_4@1", K, true, 2, "K_5"},

    // Third to play: the partner led.
    {"third player under the partner's high card plays low", "S_2 S_6 S_8 F_1", "S_5@1 S_3@2", N, false, 3, "S_2"},
    {"third player under the partner's high card with nothing lower plays the first card above", "S_6 S_8 F_1",
     "S_3@1 S_2@2", N, false, 3, "S_6"},
    {"third player beats the higher previous card with the first card above it", "S_2 S_6 S_8 F_1", "S_5@1 S_7@2", N,
     false, 3, "S_8"},
    {"third player unable to beat the previous card plays the first card below it", "S_2 S_6", "S_5@1 S_7@2", N,
     false, 3, "S_2"},
    {"the first card above the led card in list order, not the lowest one", "S_1 K_2 K_7 K_5", "K_4@0 K_1@1 K_2@2", K,
     true, 3, "K_7"},
    {"an opponent's trump does not take the partner's highlight", "S_2 S_6 K_1", "S_5@1 K_3@2", K, true, 3, "S_2"},

    // Fourth to play: the partner played second.
    {"fourth player under the partner's high card plays low", "S_2 S_5 S_8", "S_3@0 S_7@1 S_4@2", N, false, 3, "S_2"},
    {"fourth player plays the first card above the led card over a lower previous card", "S_1 S_4 S_7 S_8",
     "S_6@0 S_2@1 S_3@2", N, false, 3, "S_7"},
    {"fourth player beats the high previous card", "S_1 S_5 S_7 S_8", "S_4@0 S_2@1 S_6@2", N, false, 3, "S_7"},
    {"with the led card high the robot beats only the previous card", "S_2 S_5", "S_7@0 S_1@1 S_3@2", N, false, 3,
     "S_5"},
    {"a trumped previous card is not compared with", "S_1 S_4", "S_5@0 S_2@1 K_3@2", K, true, 3, "S_1"},
    {"the user's seat is judged with its own partner", "S_2 S_5 S_8", "S_3@1 S_7@2 S_4@3", N, false, 0, "S_2"},

    // Without the led suit.
    {"before the reveal a robot without the led suit asks for it", "F_2 L_8 K_1", "S_4@0", N, false, 1, kReveal},
    {"before the reveal it asks even on the partner's winning trick", "F_2 F_8 K_1", "S_3@0 S_8@1 S_4@2", N, false, 3,
     kReveal},
    {"after the reveal it trumps with its first trump, not its lowest", "F_2 L_8 K_6 K_1", "S_4@0", K, true, 1, "K_6"},
    {"after the reveal without trumps it plays its first card", "F_2 L_8", "S_4@0", K, true, 1, "F_2"},
    {"trump called for but not yet known: the first card", "S_2 K_6", "F_3@0", N, true, 1, "S_2"},
    {"fourth player throws its best non-trump on the partner's winning trick", "S_2 S_6 L_5 K_8", "F_3@0 F_7@1 F_4@2",
     K, true, 3, "S_6"},
    {"equal top values: the later suit in S, F, L, K order is thrown", "L_8 S_2 S_8 K_1", "F_3@0 F_7@1 F_4@2", K, true,
     3, "L_8"},
    {"with trumps only it throws its highest trump", "K_5 K_2 K_7", "F_3@0 F_7@1 F_4@2", K, true, 3, "K_7"},
    {"fourth player trumps when the partner is not high", "S_2 K_6 K_1", "F_3@0 F_2@1 F_6@2", K, true, 3, "K_6"},
    {"the partner still counts as winning after the previous player trumped", "S_2 S_7 K_5", "F_3@0 F_8@1 K_2@2", K,
     true, 3, "S_7"},
    {"third player trumps even under the partner's high card", "S_2 S_7 K_5", "F_8@1 F_2@2", K, true, 3, "K_5"},
};

TEST(RobotPlay, ChoosesByTheRules) {
  for (const auto& r : kPlays) {
    SCOPED_TRACE(r.why);
    const model::Hand hand = Cards(r.hand);
    const model::Trick trick = Played(r.trick);
    const Card played = RobotMove::ChooseFrom(hand, trick, r.trump, r.open, r.seat);
    if (r.expect == kReveal) {
      EXPECT_EQ(played, kNoCard);
    } else {
      // Stops here if the robot asked for the trump instead, since there is then no face to look
      // up or compare.
      ASSERT_NE(played, kNoCard);
      EXPECT_TRUE(hand.Contains(played));
      EXPECT_EQ(model::NameOf(played), r.expect);
    }
  }
}

// A seat reads the match it sits at, and remembers which seat it served last.
TEST(RobotPlay, ASeatReadsItsOwnHandInTheMatch) {
  model::Match m;
  auto deck = model::StandardDeck();  // seat 1 is dealt F_1 ... F_8, seat 2 L_1 ... L_8
  std::swap(deck[8], deck[16]);       // seat 1: F_2 ... F_8 L_1; seat 2: F_1 L_2 ... L_8
  m.Deal(deck, 1);
  RobotMove robots(m);
  // Before any seat is served the remembered seat is 0. RobotChooseCard changes it; Choose, called
  // for seat 2 below, leaves it at 1.
  EXPECT_EQ(robots.CurrentRoboId, 0);
  EXPECT_EQ(model::NameOf(robots.RobotChooseCard(1)), "F_8");  // its first value-8 card
  EXPECT_EQ(robots.CurrentRoboId, 1);
  EXPECT_EQ(model::NameOf(robots.Choose(2)), "L_8");
  EXPECT_EQ(robots.CurrentRoboId, 1);
  EXPECT_EQ(robots.getCardValueTotal(1), 2 + 3 + 4 + 5);  // the first four in list order
}

// The boundaries the play rules never reach: the trick's own card can have no equal in the hand,
// and the partner is always present by the time the discard is considered.
TEST(RobotPlay, SelectionHelpersAtTheirEdges) {
  // The helpers are called directly with a card the hand itself holds, which shows that both
  // comparisons include the equal card. For S_5, "at or below" gives S_2 and not S_5, because S_2
  // comes first in the list.
  const auto hand = Cards("S_2 S_5 F_8");
  const auto early = Played("F_3@0");
  const std::string none = "none";
  auto card = [](const char* f) { return model::CardOfName(f); };
  struct Row {
    const char* what;
    Card got;
    std::string expect;  // a face, or "none" for no card
  } rows[] = {
      {"at or above includes the equal card", RobotMove::NextHighCard(card("S_5"), hand), "S_5"},
      {"at or below includes the equal card", RobotMove::NextLowCard(card("S_2"), hand), "S_2"},
      {"at or below takes the first in list order", RobotMove::NextLowCard(card("S_5"), hand), "S_2"},
      {"nothing of the suit at or above", RobotMove::NextHighCard(card("S_6"), hand), none},
      {"nothing of the suit at or below", RobotMove::NextLowCard(card("S_1"), hand), none},
      {"no card of the suit at all", RobotMove::HighCardOfSameSuit(card("K_3"), hand), none},
      {"an empty hand has no trump card to give", RobotMove::GetHukamCard({}, K), none},
      {"no discard before the partner has played", RobotMove::GetLastTurnCard(hand, early, K, 1), none},
  };
  // kNoCard is turned into the word "none" before a name is looked up, so a missing card compares
  // like any other result.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.got == kNoCard ? none : model::NameOf(r.got), r.expect);
  }
  // Seat 1's partner is seat 3, who has not played, so the result is null and callers must check
  // for it. Seat 2's partner is seat 0, who led F_3.
  EXPECT_EQ(RobotMove::GetPartnerCard(early, 1), nullptr);
  ASSERT_NE(RobotMove::GetPartnerCard(early, 2), nullptr);
  EXPECT_EQ(model::NameOf(RobotMove::GetPartnerCard(early, 2)->card), "F_3");
  EXPECT_TRUE(RobotMove::isCardExist(hand, CardType::F));
  EXPECT_FALSE(RobotMove::isCardExist(hand, CardType::L));
}

// Draws take an offset below the span, so for three-value bands the offset a seed yields does
// not depend on the band's base.
uint64_t SeedDrawing(int offset) {
  for (uint64_t seed = 1;; ++seed) {
    engine::Pcg32 draws(seed);
    if (static_cast<int>(draws.Below(3)) == offset) return seed;
  }
}

// First halves: 20, 21, 25, 26; the second halves are strong so that counting them would show.
const char* const kTotal20 = "S_8 S_7 F_3 F_2 L_8 L_7 K_8 K_7";
// 8 + 7 + 4 + 2 = 21, the lowest total of the middle band.
const char* const kTotal21 = "S_8 S_7 F_4 F_2 L_8 L_7 K_8 K_7";
// 8 + 7 + 6 + 4 = 25, the highest total of the middle band.
const char* const kTotal25 = "S_8 S_7 F_6 F_4 L_8 L_7 K_8 K_7";
// 8 + 7 + 6 + 5 = 26, where the top band begins.
const char* const kTotal26 = "S_8 S_7 F_6 F_5 L_1 L_2 K_1 K_2";

// One call of BidFor, with the hand's expected first-half total beside it, so that a wrong row
// shows up apart from a wrong bid.
struct BidRow {
  const char* why;
  const char* hand;
  int32_t total;
  int32_t round;
  // 0 here together with bidder -1 means that nobody has bid yet.
  int32_t highest;
  int32_t bidder;
  int seat;
  int offset;  // which of the band's three values is drawn
  // 0 is a pass.
  int32_t expect;
};

// The bands start at 16, 19 and 22, and the offset is added to the start. The drawn value then
// meets the highest bid: below it the robot passes, equal to it the robot bids one more, above it
// the draw stands. So total 20 with offset 2 draws 18, which against 18 becomes 19 and against 16
// stays 18. The five-card hand counts only two cards, 8 + 7 = 15, and with offset 1 bids 17. A
// second lap or a partner holding the highest bid gives a pass whatever was drawn.
const BidRow kBids[] = {
    {"20 is the low band; the first bidder always bids", kTotal20, 20, 1, 0, -1, 1, 0, 16},
    {"the low band's top draw", kTotal20, 20, 1, 0, -1, 1, 2, 18},
    {"21 is the middle band", kTotal21, 21, 1, 0, -1, 2, 0, 19},
    {"25 is still the middle band", kTotal25, 25, 1, 0, -1, 3, 2, 21},
    {"26 is the top band", kTotal26, 26, 1, 0, -1, 1, 0, 22},
    {"the top band's top draw", kTotal26, 26, 1, 0, -1, 1, 2, 24},
    {"an odd hand counts its first half rounded down", "S_8 S_7 F_6 F_5 K_8", 15, 1, 0, -1, 2, 1, 17},
    {"the second lap passes whatever the hand", kTotal26, 26, 2, 0, -1, 1, 2, 0},
    {"the partner holds the highest bid: pass", kTotal26, 26, 1, 16, 3, 1, 0, 0},
    {"an opponent holds it: bid", kTotal26, 26, 1, 16, 2, 1, 0, 22},
    {"the user is the partner of seat 2", kTotal26, 26, 1, 16, 0, 2, 2, 0},
    {"drawn 16 below 18: pass", kTotal20, 20, 1, 18, 0, 1, 0, 0},
    {"drawn 17 below 18: pass", kTotal20, 20, 1, 18, 0, 1, 1, 0},
    {"drawn 18 equal to 18: one more", kTotal20, 20, 1, 18, 0, 1, 2, 19},
    {"drawn 18 above 16: the drawn value", kTotal20, 20, 1, 16, 2, 3, 2, 18},
    {"drawn 24 equal to 24: the highest robot bid", kTotal26, 26, 1, 24, 0, 3, 2, 25},
};

TEST(RobotBid, DecidesByBandAndTable) {
  for (const auto& r : kBids) {
    SCOPED_TRACE(r.why);
    const model::Hand hand = Cards(r.hand);
    int32_t total = 0;
    // Integer division leaves out the middle card of an odd hand, as the table expects of the
    // robot.
    for (int i = 0; i < hand.size() / 2; ++i) total += model::ValueOf(hand[i]);
    EXPECT_EQ(total, r.total);
    // A new generator for each row, because the seed was chosen for its very first draw.
    engine::Pcg32 draws(SeedDrawing(r.offset));
    EXPECT_EQ(RobotMove::BidFor(hand, r.round, r.highest, r.bidder, r.seat, draws), r.expect);
  }
}

// Comparing whole sets checks both directions: each listed bid turns up for some seed, and no
// other bid does. The bidders in the contested rows, 0 and 2, are opponents of seat 1, so the pass
// for a partner's bid never applies. Total 20 against 18 draws 16, 17 or 18 and yields pass, pass
// or 19, hence the set of 0 and 19; total 21 against 19 cannot pass, since even its lowest draw
// equals the bid and becomes 20.
TEST(RobotBid, DrawsCoverTheBandAndNothingElse) {
  struct Row {
    const char* hand;
    int32_t highest;
    int32_t bidder;
    std::set<int32_t> expect;
  } rows[] = {
      {kTotal20, 0, -1, {16, 17, 18}},
      {kTotal21, 0, -1, {19, 20, 21}},
      {kTotal26, 0, -1, {22, 23, 24}},
      {kTotal20, 18, 0, {0, 19}},
      {kTotal21, 19, 2, {20, 21}},
      {kTotal26, 24, 0, {0, 25}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.hand) + " against " + std::to_string(r.highest));
    const model::Hand hand = Cards(r.hand);
    std::set<int32_t> seen;
    // With three values per band, 300 seeds make it very unlikely that one stays undrawn, and
    // fixed seeds make the outcome the same on every run.
    for (uint64_t seed = 0; seed < 300; ++seed) {
      engine::Pcg32 draws(seed);
      seen.insert(RobotMove::BidFor(hand, 1, r.highest, r.bidder, 1, draws));
    }
    EXPECT_EQ(seen, r.expect);
  }
}

}  // namespace
