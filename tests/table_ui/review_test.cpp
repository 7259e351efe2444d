// The review of a finished match: each trick as it went, and each decision of the user's set
// beside the Strong engine's choice from the user's view then, worked out beside the popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/language.hpp"
#include "robots/review.hpp"
#include "support/match_harness.hpp"
#include "table_ui/winner_popup_script.hpp"

using testsupport::MatchTest;

namespace {
constexpr StrongBudget kQuick{12, 6, 8};

class ReviewTest : public MatchTest {
 protected:
  WinnerPopupScript& Popup() { return *WinnerPopupScript::Inst; }
  // The review is worked out on a worker thread, in real time: frames go on until it is in.
  bool ReviewIn() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      engine::Engine::Step(1.0 / 60);
      if (Popup().ReviewText().front().rfind("Working out", 0) != 0) return true;
      std::this_thread::yield();
    }
    return false;
  }
};
}  // namespace

TEST_F(ReviewTest, TheResultOffersAReviewOfEveryTrickAndEveryDecisionOfTheUsers) {
  OpenTable(100, true);
  ASSERT_TRUE(RunUntil([&] { return WinnerPopupScript::Inst && Popup().awaitingChoice(); }, 120));
  const review::MatchRecord& record = CD().record;
  ASSERT_FALSE(record.tricks.empty());
  ASSERT_FALSE(record.decisions.empty());
  // What the table kept is what the rules saw.
  EXPECT_EQ(static_cast<int>(record.tricks.size()), recorder.Count("won "));
  EXPECT_EQ(record.bids.size(), static_cast<size_t>(recorder.Count("bid ")));
  int plays = 0;
  for (const auto& d : record.decisions) plays += d.kind == review::Kind::Card;
  EXPECT_EQ(plays, recorder.Count("play 0 "));

  ASSERT_NE(engine::Engine::Find("Playing/WinnerPopup/Popup/Review"), nullptr);
  driver.Execute("tap Playing/WinnerPopup/Popup/Review");
  EXPECT_TRUE(Popup().reviewShown());
  ASSERT_TRUE(ReviewIn());
  const std::vector<std::string> lines = Popup().ReviewText();
  EXPECT_TRUE(lines[0] == "Your costliest decisions:" || lines[0] == "No decision of yours cost a chance of winning.")
      << lines[0];
  size_t at = 1;
  while (at < lines.size() && lines[at].rfind("  ", 0) == 0) ++at;
  EXPECT_LE(at - 1, 3u) << "at most the three worst first";
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at].rfind("Bidding:", 0), 0u) << lines[at];
  EXPECT_EQ(lines.size() - at - 1, record.tricks.size()) << "a line a trick";
  EXPECT_EQ(lines[at + 1].rfind("1. ", 0), 0u) << lines[at + 1];
  // The screen shows the same lines.
  engine::Node* first = engine::Engine::Find("Playing/WinnerPopup/ReviewPanel/Line0");
  ASSERT_TRUE(first && first->text());
  EXPECT_EQ(first->text()->text, lines[0]);
  // In another language every line is in it, the cards named with its ranks' letters.
  engine::language::SetCatalogFolder(TARNWICK_TEST_CATALOGS);
  engine::language::Use("de");
  const std::vector<std::string> german = Popup().ReviewText();
  engine::language::Use("en");
  ASSERT_EQ(german.size(), lines.size());
  EXPECT_NE(german[0], lines[0]);
  EXPECT_EQ(german[at].rfind("Bieten:", 0), 0u) << german[at];
  EXPECT_NE(german[at + 1].find(" spielte aus: "), std::string::npos) << german[at + 1];
  for (const std::string& line : german) {
    for (const char* english : {" led:", " took ", "engine", "you ", "You", "Bidding", "Trick ", "pass,", "pass "})
      EXPECT_EQ(line.find(english), std::string::npos) << line;
    for (const char* jack : {"J\u2660", "J\u2663", "J\u2665", "J\u2666", "Q\u2660", "Q\u2663", "Q\u2665", "Q\u2666"})
      EXPECT_EQ(line.find(jack), std::string::npos) << line;
  }
  driver.Execute("key escape");
  EXPECT_FALSE(Popup().reviewShown());
  EXPECT_TRUE(Popup().awaitingChoice()) << "closing the review leaves the result's choice open";
}

// A card as the player reads it: the rank's letter in each language, the suit's sign alike;
// the logs' names stay English.
TEST(Review, NamesCardsInThePlayersLanguage) {
  engine::language::SetCatalogFolder(TARNWICK_TEST_CATALOGS);
  struct Case {
    const char* language;
    const char* jack;
    const char* queen;
    const char* king;
    const char* ace;
  } cases[] = {{"en", "J", "Q", "K", "A"}, {"de", "B", "D", "K", "A"}, {"fr", "V", "D", "R", "A"},
               {"es", "J", "Q", "K", "A"}, {"ja", "J", "Q", "K", "A"}};
  const model::Card jack = model::MakeCard(CardType::S, 8), queen = model::MakeCard(CardType::L, 3),
                    king = model::MakeCard(CardType::L, 4), ace = model::MakeCard(CardType::K, 6),
                    ten = model::MakeCard(CardType::F, 5);
  for (const Case& c : cases) {
    engine::language::Use(c.language);
    const std::string suitOfJack = model::Spoken(jack).substr(1);  // the rank is one letter
    EXPECT_EQ(review::CardShown(jack), c.jack + suitOfJack) << c.language;
    EXPECT_EQ(review::CardShown(queen), c.queen + model::Spoken(queen).substr(1)) << c.language;
    EXPECT_EQ(review::CardShown(king), c.king + model::Spoken(king).substr(1)) << c.language;
    EXPECT_EQ(review::CardShown(ace), c.ace + model::Spoken(ace).substr(1)) << c.language;
    EXPECT_EQ(review::CardShown(ten), model::Spoken(ten)) << "a number reads alike in " << c.language;
    EXPECT_EQ(model::Spoken(jack), "J" + suitOfJack) << "the log's name in " << c.language;
  }
  engine::language::Use("en");
}

// A review never depends on the cards the user could not see: the same decisions from views
// of other deals that fit what the user knew are judged alike.
TEST(Review, JudgesFromTheUsersViewAlone) {
  engine::Pcg32 draws(31, 5);
  auto deck = model::StandardDeck();
  model::Shuffle(deck, draws);
  model::Match m;
  m.Deal(deck, 0);
  m.StartBidding();
  review::MatchRecord record;
  review::Decision d;
  d.kind = review::Kind::Bid;
  d.view = model::Knowledge::Of(m, 0);
  d.bid = 16;
  record.decisions.push_back(d);
  const StrongRobot engine(9, kQuick);
  const auto judged = review::JudgeAll(record, engine);
  ASSERT_EQ(judged.size(), 1u);
  EXPECT_GE(judged[0].chosenChance, 0.0);
  EXPECT_GE(judged[0].engineChance, judged[0].chosenChance) << "the engine's choice is its best";
  // Other hands for seats 1 to 3: the user's view is the same, and so is the verdict.
  std::array<model::Card, model::kDeckSize> other = deck;
  std::reverse(other.begin() + 8, other.end());
  model::Match o;
  o.Deal(other, 0);
  o.StartBidding();
  ASSERT_TRUE(model::Knowledge::Of(o, 0) == d.view);
  record.decisions[0].view = model::Knowledge::Of(o, 0);
  const auto again = review::JudgeAll(record, engine);
  EXPECT_EQ(again[0].engineBid, judged[0].engineBid);
  EXPECT_EQ(again[0].chosenChance, judged[0].chosenChance);
  EXPECT_EQ(again[0].engineChance, judged[0].engineChance);
}
