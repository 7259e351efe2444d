// The Hi-Lo rules on their own: the typed stake, what the balance allows, the draw that never
// repeats the reference value, the judgement of a guess and the payout.
#include "hilo/hilo_rules.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/random.hpp"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(HiLoRules, StakeIsAPlainRunOfDigits) {
  struct Case {
    const char* typed;
    std::optional<int64_t> stake;
  };
  const Case cases[] = {
      {"1", 1},
      {"500", 500},
      {"007", 7},
      {"9223372036854775807", kMax},  // the largest 64-bit amount
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"  250  ", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"0", std::nullopt},
      {"000", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"- 5", std::nullopt},
      {"1 000", std::nullopt},
      {"1,000", std::nullopt},
      {"1.5", std::nullopt},
      {"10.", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\t5", std::nullopt},
      {"5\n", std::nullopt},
      {"9223372036854775808", std::nullopt},   // one past 64 bits
      {"99999999999999999999", std::nullopt},  // far past
      {"\xd9\xa5", std::nullopt},              // ARABIC-INDIC DIGIT FIVE
      {"\xef\xbc\x95", std::nullopt},          // FULLWIDTH DIGIT FIVE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
    EXPECT_EQ(hilo::ParseStake(c.typed), c.stake);
  }
  // An embedded NUL is not a digit either.
  EXPECT_EQ(hilo::ParseStake(std::string_view("5\0", 2)), std::nullopt);
}

TEST(HiLoRules, TheFieldTakesAnEntryWholeOrNotAtAll) {
  struct Case {
    const char* held;
    const char* entry;
    bool taken;
  };
  const Case cases[] = {
      {"", "5", true},
      {"12", "3", true},
      {"", "007", true},
      {"", "123456789012345678", true},   // eighteen digits
      {"12345678901234567", "8", true},
      {"", "1234567890123456789", false},  // nineteen: refused, not cut to eighteen
      {"123456789012345678", "9", false},
      {"", "-5", false},
      {"", "1e3", false},
      {"", "+5", false},
      {"", " 5", false},
      {"", "5 ", false},
      {"1", "-", false},
      {"", "", false},
      {"", "\xd9\xa1\xd9\xa2", false},  // ARABIC-INDIC DIGITS ONE TWO
      {"", "\xef\xbc\x95", false},       // FULLWIDTH DIGIT FIVE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.held << "\" + \"" << c.entry << '"');
    EXPECT_EQ(hilo::TakesStakeEntry(c.held, c.entry), c.taken);
  }
}

TEST(HiLoRules, AStakeOfTheWholeBalancePlays) {
  struct Case {
    int64_t chips, stake;
    bool plays;
  };
  const Case cases[] = {
      {1000, 999, true},  {1000, 1000, true}, {1000, 1001, false}, {0, 1, false},
      {kMax, kMax, true}, {5, 0, false},      {5, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chips << " chips, stake " << c.stake);
    EXPECT_EQ(hilo::CanAfford(c.chips, c.stake), c.plays);
  }
}

TEST(HiLoRules, HighMeansTheReferenceCardIsTheHigherOne) {
  struct Case {
    bool lastCardIsHigh;
    int32_t reference, next;
    bool right;
  };
  const Case cases[] = {
      {true, 8, 1, true},  {true, 5, 4, true},   {true, 4, 5, false},  {true, 1, 8, false},
      {false, 1, 8, true}, {false, 4, 5, true},  {false, 5, 4, false}, {false, 8, 1, false},
      {true, 6, 6, false}, {false, 6, 6, false},  // equal values never follow; neither guess would be right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.lastCardIsHigh ? "high" : "low") << " " << c.reference << " then "
                                    << c.next);
    EXPECT_EQ(hilo::GuessIsRight(c.lastCardIsHigh, c.reference, c.next), c.right);
  }
  // An 8 shown is beaten by nothing, a 1 beats nothing: "high" on an 8 and "low" on a 1 win.
  for (int32_t next = 1; next <= 7; ++next) EXPECT_TRUE(hilo::GuessIsRight(true, 8, next));
  for (int32_t next = 2; next <= 8; ++next) EXPECT_TRUE(hilo::GuessIsRight(false, 1, next));
}

TEST(HiLoRules, PayoutIsStakeTimesTheMultiplierAndNeverWraps) {
  struct Case {
    int64_t stake;
    int32_t x;
    int64_t paid;
  };
  const Case cases[] = {
      {100, 5, 500},
      {1, 5, 5},
      {1844674407370955161, 5, 9223372036854775805},  // the largest that fits
      {1844674407370955162, 5, kMax},                 // one more would wrap
      {kMax, 5, kMax},
      {0, 5, 0},
      {-100, 5, 0},
      {100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stake << " x " << c.x);
    EXPECT_EQ(hilo::Payout(c.stake, c.x), c.paid);
  }
}

// The 32 values of a deck: four suits of 1 to 8.
std::vector<int32_t> DeckValues() {
  std::vector<int32_t> v;
  for (int s = 0; s < 4; ++s)
    for (int32_t value = 1; value <= 8; ++value) v.push_back(value);
  return v;
}

hilo::IndexPick From(engine::Pcg32& rng) {
  return [&rng](size_t bound) { return static_cast<size_t>(rng.Below(static_cast<uint32_t>(bound))); };
}

TEST(HiLoRules, TwoCardsOfTheSameValueNeverFollowEachOther) {
  const std::vector<int32_t> deck = DeckValues();
  for (uint64_t seed : {1u, 7u, 42u, 2024u}) {
    SCOPED_TRACE(seed);
    engine::Pcg32 rng(seed);
    auto first = hilo::DrawCard(deck, 0, From(rng));
    ASSERT_TRUE(first.has_value());
    int32_t reference = deck[*first];
    std::map<size_t, int> seen;
    for (int i = 0; i < 20000; ++i) {
      auto next = hilo::DrawCard(deck, reference, From(rng));
      ASSERT_TRUE(next.has_value());
      ASSERT_LT(*next, deck.size());
      ASSERT_NE(deck[*next], reference) << "draw " << i;
      ++seen[*next];
      reference = deck[*next];
    }
    // Every draw is from the whole deck, so every card turns up, none run out.
    EXPECT_EQ(seen.size(), deck.size());
  }
}

TEST(HiLoRules, ARepeatedValueIsDrawnAgainFromTheWholeDeck) {
  const std::vector<int32_t> deck = DeckValues();
  // Index 7 (an 8) twice, then index 15 (another 8), then index 3 (a 4).
  std::vector<size_t> script{7, 7, 15, 3};
  size_t at = 0;
  std::vector<size_t> bounds;
  auto pick = [&](size_t bound) {
    bounds.push_back(bound);
    return script[at++];
  };
  EXPECT_EQ(hilo::DrawCard(deck, 8, pick), std::optional<size_t>(3));
  EXPECT_EQ(bounds, (std::vector<size_t>{32, 32, 32, 32}));
  // The first card of a game avoids nothing: an 8 stands.
  at = 0;
  EXPECT_EQ(hilo::DrawCard(deck, 0, pick), std::optional<size_t>(7));
}

TEST(HiLoRules, ADeckWithNoOtherValueOrAStuckPickStillEnds) {
  const std::vector<int32_t> eights(32, 8);
  auto anything = [](size_t) { return size_t{0}; };
  EXPECT_EQ(hilo::DrawCard(eights, 8, anything), std::nullopt);
  EXPECT_EQ(hilo::DrawCard(eights, 0, anything), std::optional<size_t>(0));
  EXPECT_EQ(hilo::DrawCard(std::vector<int32_t>{}, 0, anything), std::nullopt);
  // A pick stuck on an 8 gives way to the next card of another value after it.
  const std::vector<int32_t> deck = DeckValues();
  int calls = 0;
  auto stuck = [&calls](size_t) {
    ++calls;
    return size_t{7};
  };
  EXPECT_EQ(hilo::DrawCard(deck, 8, stuck), std::optional<size_t>(8));
  EXPECT_EQ(calls, hilo::kMaxRedraws + 1);
  // A pick past the deck wraps into it.
  EXPECT_EQ(hilo::DrawCard(deck, 0, [](size_t) { return size_t{33}; }), std::optional<size_t>(1));
}

}  // namespace
