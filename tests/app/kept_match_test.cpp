// The match in progress as the store keeps it: read back exactly as written (full 64-bit stream
// states included), and nothing that no match could have is taken up.
#include "app/kept_match.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

kept_match::Record Sample() {
  kept_match::Record r;
  r.boot = 5000;
  r.chipsBefore = 120000;
  r.firstTurn = 3;
  r.strong = true;
  r.robots = {101, 104, 109};
  // Full 64-bit states: above what a double holds exactly.
  r.game = {0xFFFFFFFFFFFFFFF1ULL, 0x9E3779B97F4A7C15ULL};
  r.cosmetic = {12345, 0xDA3E39CB94B95BDBULL};
  r.decisions = {{kept_match::Kind::Bid, 0}, {kept_match::Kind::Bid, 21}, {kept_match::Kind::Hidden, 13},
                 {kept_match::Kind::Card, 31}, {kept_match::Kind::Card, 0}};
  return r;
}

TEST(KeptMatch, ReadsBackWhatItWrote) {
  const kept_match::Record r = Sample();
  const auto back = kept_match::Parse(kept_match::ToJson(r));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, r);
  // And a stream on its own, as the store keeps it between matches.
  const auto stream = kept_match::ParseStream(kept_match::ToJson(r.game));
  ASSERT_TRUE(stream.has_value());
  EXPECT_EQ(*stream, r.game);
}

TEST(KeptMatch, AStreamTakenUpAgainDrawsAsItWould) {
  engine::Pcg32 a(77, 5);
  for (int i = 0; i < 10; ++i) a.Next();
  engine::Pcg32 b;
  b.Restore(*kept_match::ParseStream(kept_match::ToJson(a.Saved())));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Next(), b.Next()) << "draw " << i;
}

// Each text is Sample() with one field spoiled: nothing the rules could not deal is taken up.
TEST(KeptMatch, RefusesWhatNoMatchCouldHave) {
  const std::string good = kept_match::ToJson(Sample());
  struct Case {
    const char* what;
    std::string from, to;
  };
  const Case cases[] = {
      {"no stake", "\"boot\":5000", "\"boot\":0"},
      {"a stake as text", "\"boot\":5000", "\"boot\":\"5000\""},
      {"fewer chips than the boot", "\"chipsBefore\":120000", "\"chipsBefore\":4999"},
      {"a seat past the table", "\"firstTurn\":3", "\"firstTurn\":4"},
      {"an unknown level", "\"strong\"", "\"clever\""},
      {"two robots", "[101,104,109]", "[101,104]"},
      {"an even increment", "\"11400714819323198485\"", "\"11400714819323198484\""},
      {"a state past 64 bits", "\"18446744073709551601\"", "\"18446744073709551616\""},
      {"a state that is a number", "\"18446744073709551601\"", "1"},
      {"a bid below the lowest", "[\"bid\",21]", "[\"bid\",15]"},
      {"a card past the deck", "[\"card\",31]", "[\"card\",32]"},
      {"a move of no kind", "[\"hidden\",13]", "[\"undo\",13]"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    std::string problem;
    EXPECT_FALSE(kept_match::Parse(text, &problem).has_value()) << c.what << ": " << text;
    EXPECT_FALSE(problem.empty()) << c.what;
  }
  EXPECT_FALSE(kept_match::Parse("").has_value());
  EXPECT_FALSE(kept_match::Parse("[1,2]").has_value());
  EXPECT_FALSE(kept_match::ParseStream("[\"1\"]").has_value());
}

}  // namespace
