// The duel of Classic and Strong robots: its arithmetic on a fixed set of pairs, results that
// do not depend on the number of threads, and a stopped run's first deals.
#include "automation/duel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>

namespace {

using automation::DuelMatch;
using automation::DuelPair;

// Builds one match result by hand. The made flag belongs to whichever side bid, so strongBid
// decides whether a made contract counts for the strong or the classic robots.
DuelMatch M(bool won, int points, bool strongBid, bool made) {
  DuelMatch m;
  m.strongWon = won;
  m.strongPoints = points;
  m.strongBid = strongBid;
  m.contractMade = made;
  return m;
}

TEST(DuelSummary, CountsPairsAsPairs) {
  // Pair outcomes 1, 1/2, 0, 1/2: a mean of 1/2 with a sample variance of 1/6.
  const std::vector<DuelPair> pairs = {
      {M(true, 20, true, true), M(true, 16, false, false)},
      {M(true, 10, false, false), M(false, 8, true, false)},
      {M(false, 4, false, true), M(false, 6, false, true)},
      {M(false, 9, true, false), M(true, 15, false, false)},
  };
  // Each pair scores the strong side's wins over two: 1, 1/2, 0 and 1/2. Squared distances from
  // the mean add up to 1/2, and dividing by n - 1 = 3 gives the variance of 1/6.
  const automation::DuelSummary s = automation::Summarize(pairs);
  EXPECT_EQ(s.pairs, 4);
  EXPECT_EQ(s.matches, 8);
  EXPECT_EQ(s.strongWins, 4);
  EXPECT_EQ(s.splitPairs, 2);
  EXPECT_DOUBLE_EQ(s.winRate, 0.5);
  // The sample size is the 4 pairs, not the 8 matches, because the two matches of a pair are one
  // observation. The half width is 1.96 * sqrt(1/24), about 0.400, which the printed line below
  // rounds to 10.0% and 90.0%.
  const double half = 1.959963984540054 * std::sqrt((1.0 / 6.0) / 4.0);
  EXPECT_NEAR(s.low, 0.5 - half, 1e-12);
  EXPECT_NEAR(s.high, 0.5 + half, 1e-12);
  EXPECT_DOUBLE_EQ(s.strongPoints, (20 + 16 + 10 + 8 + 4 + 6 + 9 + 15) / 8.0);
  // Three matches have strongBid set and only the first of them was made; of the five classic
  // contracts, the two in the third pair were made.
  EXPECT_EQ(s.strongContracts, 3);
  EXPECT_EQ(s.strongMade, 1);
  EXPECT_EQ(s.classicContracts, 5);
  EXPECT_EQ(s.classicMade, 2);

  std::ostringstream out;
  automation::PrintDuel(s, out);
  EXPECT_NE(out.str().find("4 of 8 = 50.0%, 95% CI 10.0% - 90.0% (normal interval on the paired outcome)"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("contracts made: strong 1 of 3 (33.3%), classic 2 of 5 (40.0%)"), std::string::npos);
}

TEST(DuelSummary, TheIntervalStaysWithinZeroAndOne) {
  const std::vector<DuelPair> allWon(3, {M(true, 20, true, true), M(true, 20, true, true)});
  const automation::DuelSummary s = automation::Summarize(allWon);
  // Equal outcomes have no variance, so the interval shrinks to the single point 1.
  EXPECT_DOUBLE_EQ(s.winRate, 1.0);
  EXPECT_DOUBLE_EQ(s.low, 1.0);
  EXPECT_DOUBLE_EQ(s.high, 1.0);
  // An empty run must still give a summary, with no matches counted.
  EXPECT_EQ(automation::Summarize({}).matches, 0);
}

TEST(Duel, ResultsDoNotDependOnTheThreads) {
  const StrongBudget quick{8, 4, 4};
  const auto one = automation::RunDuel(31, 5, 1, quick);
  const auto three = automation::RunDuel(31, 5, 3, quick);
  // The sizes are asserted, not just expected, because the loop indexes both results by the same
  // i.
  ASSERT_EQ(one.size(), 5u);
  ASSERT_EQ(three.size(), 5u);
  for (size_t i = 0; i < one.size(); ++i) {
    // Pointers to members let the same checks run on both matches of each pair.
    for (auto half : {&DuelPair::strongEven, &DuelPair::strongOdd}) {
      EXPECT_EQ((one[i].*half).strongWon, (three[i].*half).strongWon) << i;
      EXPECT_EQ((one[i].*half).strongPoints, (three[i].*half).strongPoints) << i;
      EXPECT_EQ((one[i].*half).strongBid, (three[i].*half).strongBid) << i;
    }
  }
}

TEST(Duel, AStopEndsTheRunWithTheFirstDealsOnly) {
  const StrongBudget quick{8, 4, 4};
  const auto whole = automation::RunDuel(31, 6, 1, quick);
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    // Three deals are begun, on whichever threads, and then the stop is heard.
    std::atomic<int> asked{0};
    // The callback says no three times and yes from the fourth call on, so the count of three
    // relies on one question before each deal. The counter is atomic because several threads may
    // ask at once.
    const auto stopped = automation::RunDuel(31, 6, jobs, quick, [&] { return ++asked > 3; });
    ASSERT_EQ(stopped.size(), 3u);
    for (size_t i = 0; i < stopped.size(); ++i) {
      // Comparing index by index with the whole run shows that the deals kept are the first three
      // in order, whichever thread finished first.
      EXPECT_EQ(stopped[i].strongEven.strongPoints, whole[i].strongEven.strongPoints) << i;
      EXPECT_EQ(stopped[i].strongOdd.strongPoints, whole[i].strongOdd.strongPoints) << i;
      EXPECT_EQ(stopped[i].strongOdd.strongWon, whole[i].strongOdd.strongWon) << i;
    }
  }
  EXPECT_TRUE(automation::RunDuel(31, 6, 2, quick, [] { return true; }).empty());
}

}  // namespace
