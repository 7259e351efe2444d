// Cards, their names, points and the hand order.
#include <gtest/gtest.h>

#include "support/cards.hpp"

#include <numeric>
#include <sstream>

#include "engine/log.hpp"
#include "records/card.hpp"
#include "match/card_distribution.hpp"
#include "table_ui/card_cell.hpp"

namespace {

using testsupport::Card;
using testsupport::Hand;

// Joins the names in the same form that Hand() reads, so expected orders can be written as plain
// strings; an empty hand gives "".
std::string Names(const std::vector<CardPtr>& cards) {
  std::string s;
  for (auto& c : cards) s += (s.empty() ? "" : " ") + c->card_name;
  return s;
}

}  // namespace

TEST(Card, FreshCardIsAnUnassignedPlaceholder) {
  CARD c;
  // F is also a real suit, so the type alone does not tell a placeholder from a card.
  EXPECT_EQ(c.card_type, CardType::F);
  EXPECT_EQ(c.card_value, 0);
  EXPECT_EQ(c._deckindex, -1);
  EXPECT_EQ(c.card_Index, 0);
  EXPECT_FALSE(c.isHigh);
  EXPECT_TRUE(c.IsPlaceholder());
}

// The suit is searched for in the first two characters in the order F, K, S, with L for anything
// else; the value is read from the third character on.
TEST(Card, NameGivesSuitAndValue) {
  struct Row {
    const char* name;
    CardType suit;
    int value;
  } rows[] = {
      {"S_1", CardType::S, 1}, {"F_8", CardType::F, 8}, {"L_5", CardType::L, 5}, {"K_3", CardType::K, 3},
      {"FK7", CardType::F, 7},   // F is looked for before K
      {"KS2", CardType::K, 2},   // and K before S
      {"ab6", CardType::L, 6},   // none of the letters: L
      {"S_07", CardType::S, 7},  // only the characters from the third on form the value
      {"1_4", CardType::L, 4},   // the first two characters never take part
  };
  for (const auto& r : rows) {
    auto c = Card(r.name);
    EXPECT_EQ(c->card_name, r.name);
    EXPECT_EQ(c->card_type, r.suit) << r.name;
    EXPECT_EQ(c->card_value, r.value) << r.name;
  }
}

// "K_" and "L" have nothing after the second character, and "F_3b" must leave the value at 0, not
// at the 3 it begins with.
TEST(Card, NameWithoutAnIntegerTailIsRejected) {
  engine::Log::SetEchoEnabled(false);
  for (const char* bad : {"S_x", "K_", "F_3b", "L"}) {
    // Emptied for each name, so a message from an earlier one cannot satisfy the Contains check.
    engine::Log::Clear();
    CARD c;
    c.card_sprite = engine::Sprite::Create(bad, std::make_shared<engine::Image>(1, 1));
    EXPECT_FALSE(c.setCardDetail()) << bad;
    EXPECT_EQ(c.card_value, 0) << bad;
    EXPECT_TRUE(engine::Log::Contains(bad)) << bad;
  }
}

TEST(Card, PointsOfASuitAndOfTheDeck) {
  // Indexed by card value, with entry 0 unused. Four suits of 1 + 1 + 2 + 3 points make the 28
  // checked below.
  const int expected[9] = {0, 0, 0, 0, 0, 1, 1, 2, 3};
  int deck = 0;
  for (int v = 1; v <= 8; ++v) {
    EXPECT_EQ(CardPoints(v), expected[v]) << v;
    deck += 4 * CardPoints(v);
  }
  EXPECT_EQ(CardPoints(5) + CardPoints(6) + CardPoints(7) + CardPoints(8), 7);
  EXPECT_EQ(deck, 28);
}

// The suits run S, F, L, K, which is not alphabetical; the value decides only within a suit.
TEST(CardSort, SuitsInOrderEachAscending) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"F_8 S_5 K_1 S_2", "S_2 S_5 F_8 K_1"},
      {"", ""},
      {"L_4", "L_4"},
      {"K_8 K_1 K_5 K_3", "K_1 K_3 K_5 K_8"},
      {"K_2 L_7 F_1 S_8 L_1 F_6 S_3 K_8", "S_3 S_8 F_1 F_6 L_1 L_7 K_2 K_8"},
  };
  for (const auto& r : rows) {
    auto hand = Hand(r.in);
    EXPECT_EQ(Names(CardDistribution::SortCardList1(hand)), r.out) << r.in;
  }
}

TEST(CardSort, CardViewsSortByTheirCards) {
  // cells owns the views, while the sort rearranges only the borrowed pointers in views, so cells
  // must outlive them.
  std::vector<std::unique_ptr<CardCell>> cells;
  std::vector<CardCell*> views;
  for (auto& c : Hand("L_2 S_8 L_1 F_4")) {
    cells.push_back(std::make_unique<CardCell>());
    cells.back()->_card = c;
    views.push_back(cells.back().get());
  }
  CardDistribution::SortCardList(views);
  std::vector<CardPtr> order;
  for (auto* v : views) order.push_back(v->_card);
  EXPECT_EQ(Names(order), "S_8 F_4 L_1 L_2");
}

TEST(Seats, PartnersPairZeroWithTwoAndOneWithThree) {
  const int partner[4] = {2, 3, 0, 1};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(CardDistribution::GetPartnerIndex(s), partner[s]);
    EXPECT_EQ(CardDistribution::GetPartnerIndex(CardDistribution::GetPartnerIndex(s)), s);
    // Clearing bit 1 gives the team: seats 0 and 2 become 0, seats 1 and 3 become 1.
    EXPECT_EQ(s & ~2, partner[s] & ~2) << "partners share a team";
  }
  // A seat outside 0 to 3 gives 1, the same answer as seat 3, so a caller cannot recognise a bad
  // seat by the result.
  EXPECT_EQ(CardDistribution::GetPartnerIndex(-1), 1);
  EXPECT_EQ(CardDistribution::GetPartnerIndex(4), 1);
}
