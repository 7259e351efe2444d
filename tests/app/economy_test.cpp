// The lobby's chip arithmetic: Play Now's automatic stake, affordability, the slider's step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/economy.hpp"

namespace {
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// The controller's stake steps.
const std::vector<int64_t> kSteps{100, 500, 1000, 2000, 3000, 5000, 10000, 15000, 20000, 25000, 50000, 100000};
}  // namespace

TEST(AutomaticStake, FactorByBalanceThenTheLargestStakeItCovers) {
  struct Row {
    int64_t balance;
    int64_t factor;
    int64_t stake;
  } rows[] = {
      {1'000'000, 15, 50'000},           // exactly a million is not above it
      {1'000'001, 10, 100'000},
      {50'000, 20, 2'000},               // exactly fifty thousand is not above it
      {50'001, 15, 3'000},
      {150'000, 15, 10'000},
      {2'000'000, 10, 100'000},
      {1'500, 20, 100},                  // covers nothing: the smallest, which it can pay
      {99, 20, 100},                     // the smallest, which it cannot pay
      {2'000, 20, 100},                  // 20 × 100 exactly
      {9'999, 20, 100},                  // a hair below 20 × 500
      {10'000, 20, 500},
      {0, 20, 100},
      {-5'000, 20, 100},
      {kMin, 20, 100},
      {100'000'000'000'000'000, 10, 100'000},  // the profile's ceiling
      {kMax, 10, 100'000},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(economy::StakeFactor(r.balance), r.factor) << r.balance;
    EXPECT_EQ(kSteps[economy::AutoStakeIndex(r.balance, kSteps)], r.stake) << r.balance;
  }
}

TEST(AutomaticStake, ProductsBeyondTheInt64RangeAreComparedExactly) {
  struct Row {
    int64_t balance;
    std::vector<int64_t> stakes;
    size_t index;
  } rows[] = {
      // 10 × (kMax / 2) is far above even the largest balance: never picked.
      {kMax, {100, kMax / 2}, 0},
      {kMax, {100, kMax / 10}, 1},       // 10 × (kMax / 10) fits and is covered
      {kMax, {100, kMax / 10 + 1}, 0},   // one more and it no longer fits
      {0, {100, kMin / 2}, 1},           // 20 × a huge negative stake is below any balance
      {kMin, {100, kMin}, 1},
      {500, {}, 0},                      // no steps at all
  };
  for (const auto& r : rows) EXPECT_EQ(economy::AutoStakeIndex(r.balance, r.stakes), r.index) << r.balance;
}

TEST(Affordability, AStakeEqualToTheBalancePlaysOneMoreIsRefused) {
  struct Row {
    int64_t balance, stake;
    bool plays;
  } rows[] = {
      {500'000, 500'000, true}, {499'999, 500'000, false}, {500'001, 500'000, true}, {99, 100, false},
      {100, 100, true},         {0, 100, false},           {-1, 0, false},           {kMax, kMax, true},
      {kMin, 100, false},
  };
  for (const auto& r : rows) EXPECT_EQ(economy::CanAfford(r.balance, r.stake), r.plays) << r.balance << " / " << r.stake;
}

TEST(SliderStep, TruncatedTowardZeroAndHeldInsideTheSteps) {
  struct Row {
    float value;
    size_t index;
  } rows[] = {
      {0.0f, 0},   {0.99f, 0},  {1.0f, 1},     {3.7f, 3},  {10.999f, 10},
      {11.0f, 11}, {11.5f, 11}, {250.0f, 11},  {-0.5f, 0}, {-7.0f, 0},
      {std::numeric_limits<float>::infinity(), 11}, {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& r : rows) EXPECT_EQ(economy::SliderIndex(r.value, kSteps.size()), r.index) << r.value;
  EXPECT_EQ(kSteps[economy::SliderIndex(3.7f, kSteps.size())], 2000);
  EXPECT_EQ(economy::SliderIndex(5.0f, 0), 0u);
  EXPECT_EQ(economy::SliderIndex(5.0f, 1), 0u);
}
