// The review of a finished match: each trick as it went, and each decision of the user's set
// beside the Strong engine's choice from the user's view then, worked out beside the popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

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
  driver.Execute("key escape");
  EXPECT_FALSE(Popup().reviewShown());
  EXPECT_TRUE(Popup().awaitingChoice()) << "closing the review leaves the result's choice open";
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
