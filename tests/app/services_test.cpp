// The controller's small services: number formatting, colours, shuffling, curves, sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>

#include "app/game_utility.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "support/app_fixture.hpp"

TEST(FormatNumber, ChipAmounts) {
  struct Row {
    int64_t num;
    const char* text;
  } rows[] = {
      {150000, "150,000"},
      {2500000, "2.5M"},
      {1234567, "1.235M"},
      {1000000000, "1B"},
      {999999, "999,999"},
      {1000000, "1M"},
      {999999999, "1000M"},  // the carry stays in the same unit
      {-5000, "-5,000"},
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {-2500000, "-2,500,000"},  // negatives are never abbreviated
      {1234500, "1.235M"},       // a tie goes away from zero
      {1500000000, "1.5B"},
      {1234567890, "1.235B"},
      {1000000000000, "1T"},
      {1234567890123, "1.23T"},
      {1995000000000, "2T"},
      {INT64_MAX, "9223372.04T"},
  };
  for (const auto& r : rows) EXPECT_EQ(GameUtility::FormatNumber(r.num), r.text) << r.num;
}

TEST(HexToColor, ReadsEightDigitsAndFallsBackToWhite) {
  engine::Log::SetEchoEnabled(false);
  engine::Log::Clear();
  auto c = GameUtility::HexToColor("FFFFAAFF");
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 1.0f);
  EXPECT_FLOAT_EQ(c.b, 170.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  auto d = GameUtility::HexToColor("6ba14080zz");  // lower case; characters after the eighth ignored
  EXPECT_FLOAT_EQ(d.r, 0x6b / 255.0f);
  EXPECT_FLOAT_EQ(d.a, 0x80 / 255.0f);
  EXPECT_FALSE(engine::Log::Contains("Something Wrong"));
  for (const char* bad : {"#FFFFAAFF", "FFF", "", "FFFFAAGF"}) {
    engine::Log::Clear();
    EXPECT_EQ(GameUtility::HexToColor(bad), engine::Color::White()) << bad;
    EXPECT_TRUE(engine::Log::Contains("Something Wrong with parse string to Hex !!")) << bad;
  }
}

TEST(HexToColor, RepeatedAndInterleavedStringsKeepTheirOwnColours) {
  // Recent results are remembered: many strings read in turn, twice over, must each still
  // give their own colour, and a bad string must warn however often it is read.
  engine::Log::SetEchoEnabled(false);
  for (int pass = 0; pass < 2; ++pass) {
    for (int v = 0; v < 256; ++v) {
      char hex[9];
      std::snprintf(hex, sizeof hex, "%02X%02x80%02X", v, 255 - v, v ^ 0x5A);
      auto c = GameUtility::HexToColor(hex);
      EXPECT_EQ(c, engine::Color::Rgba8(v, 255 - v, 0x80, v ^ 0x5A)) << hex;
    }
  }
  for (int i = 0; i < 3; ++i) {
    engine::Log::Clear();
    EXPECT_EQ(GameUtility::HexToColor("FFFFAAGF"), engine::Color::White());
    EXPECT_TRUE(engine::Log::Contains("Something Wrong with parse string to Hex !!"));
  }
  EXPECT_EQ(GameUtility::HexToColor("ADFF6AFF"), engine::Color::Rgba8(0xAD, 0xFF, 0x6A, 0xFF));
  EXPECT_EQ(GameUtility::HexToColor("ADFF6AFE"), engine::Color::Rgba8(0xAD, 0xFF, 0x6A, 0xFE));
  EXPECT_EQ(GameUtility::HexToColor("ADFF6AFF"), engine::Color::Rgba8(0xAD, 0xFF, 0x6A, 0xFF));
}

TEST(Shuffle, EveryOrderEquallyLikely) {
  // The classic slip (drawing j from the whole range) favours some orders by a third.
  engine::Random::InitState(12345);
  std::map<std::vector<int>, int> seen;
  const int kRuns = 60000;
  for (int i = 0; i < kRuns; ++i) {
    std::vector<int> v{0, 1, 2};
    GameUtility::Shuffle(v);
    ++seen[v];
  }
  ASSERT_EQ(seen.size(), 6u);
  for (auto& [order, count] : seen) EXPECT_NEAR(count, kRuns / 6, 500);
}

TEST(Shuffle, IsAPermutationAndRepeatsForASeed) {
  auto run = [] {
    engine::Random::InitState(99);
    std::vector<int> v(32);
    std::iota(v.begin(), v.end(), 0);
    GameUtility::Shuffle(v);
    return v;
  };
  auto a = run(), b = run();
  EXPECT_EQ(a, b);
  auto sorted = a;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all(32);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(sorted, all);
  EXPECT_NE(a, all);
  std::vector<int> empty;
  GameUtility::Shuffle(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(Bezier, CurveRunsFromFirstToLastControlPoint) {
  std::vector<engine::Vec3> p{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  auto curve = GameUtility::AddCurve(p, 20);
  ASSERT_EQ(curve.size(), 20u);
  EXPECT_EQ(curve.front(), p[0]);
  EXPECT_EQ(curve.back(), p[3]);
  // Half way: 1/8 p0 + 3/8 p1 + 3/8 p2 + 1/8 p3.
  auto mid = GameUtility::CalculateBezierPoint(0.5f, p[0], p[1], p[2], p[3]);
  EXPECT_FLOAT_EQ(mid.x, 0.5f);
  EXPECT_FLOAT_EQ(mid.y, 0.75f);
  EXPECT_TRUE(GameUtility::AddCurve(p, 0).empty());
  auto one = GameUtility::AddCurve(p, 1);  // no division by zero
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], p[0]);
}

using SoundTest = testsupport::AppTest;

TEST_F(SoundTest, EffectsPlayOnOnePlayerOnlyWhileSoundIsOn) {
  Boot();
  audio->played.clear();
  G().PlaySFX(0);
  G().PlaySFX(2);
  ASSERT_EQ(audio->played.size(), 2u);
  EXPECT_EQ(audio->played[0].player, audio->played[1].player);  // the second cuts off the first
  EXPECT_EQ(audio->played[0].clip, G()._Clips[0]->name);
  EXPECT_EQ(audio->played[1].clip, G()._Clips[2]->name);
  G().isSound = false;
  G().PlaySFX(1);
  EXPECT_EQ(audio->played.size(), 2u);
  G().isSound = true;
  G().PlaySFX(99);  // a caller error is logged, never a crash
  EXPECT_EQ(audio->played.size(), 2u);
  EXPECT_TRUE(engine::Log::Contains("no sound clip 99"));
  G().ShowToastMsg("Saved", 1.5f);
  EXPECT_EQ(toasts->shown, std::vector<std::string>{"Saved"});
}

