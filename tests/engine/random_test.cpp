// Deterministic randomness, easing curves and the PNG codec: pure functions with known answers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/ease.hpp"
#include "engine/image.hpp"
#include "engine/random.hpp"

using namespace engine;

TEST(RandomTest, Pcg32MatchesTheReferenceVector) {
  // The reference implementation's demo output for pcg32_srandom_r(&rng, 42u, 54u).
  Pcg32 g(42, 54);
  const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (uint32_t e : expected) EXPECT_EQ(g.Next(), e);
}

TEST(RandomTest, SeedGivesTheSameSequenceEveryTime) {
  // Pinned from a run: a change here changes every deal a stored seed replays.
  Random::InitState(42);
  std::vector<int> ints;
  for (int i = 0; i < 6; ++i) ints.push_back(Random::Range(0, 100));
  EXPECT_EQ(ints, (std::vector<int>{82, 66, 54, 81, 34, 44}));

  Random::InitState(42);
  const float floats[] = {0.442144781f, 0.236237362f, 0.953676343f, 0.147591665f};
  for (float f : floats) EXPECT_EQ(Random::Range(0.0f, 1.0f), f);

  Random::InitState(42);
  const uint32_t raw[] = {0x713066ea, 0x3c7a0d56, 0xf424216a, 0x25c89145};
  for (uint32_t r : raw) EXPECT_EQ(Random::NextUInt(), r);
}

TEST(RandomTest, IntRangeStaysBelowItsEndAndReachesEveryValue) {
  struct Case {
    int min, maxExclusive;
  };
  const Case cases[] = {{0, 7}, {-3, 4}, {5, 6}, {INT_MIN, INT_MIN + 5}, {INT_MAX - 5, INT_MAX}, {0, 52}};
  Random::InitState(9);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.maxExclusive));
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
      int v = Random::Range(c.min, c.maxExclusive);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.maxExclusive);
      seen.insert(v);
    }
    EXPECT_EQ(static_cast<int64_t>(seen.size()), static_cast<int64_t>(c.maxExclusive) - c.min);
  }
}

TEST(RandomTest, EmptyIntRangeGivesItsStart) {
  Random::InitState(3);
  for (auto [min, max] : {std::pair{5, 5}, std::pair{5, 2}, std::pair{INT_MAX, INT_MIN}, std::pair{-1, -1}})
    EXPECT_EQ(Random::Range(min, max), min);
}

TEST(RandomTest, BoundedDrawsHaveNoModuloBias) {
  // With bound 3 * 2^30, taking the raw output modulo the bound would put half the draws below
  // 2^30 instead of a third.
  Pcg32 g(1234, 5);
  const uint32_t bound = 3u << 30;
  int below = 0;
  const int n = 60000;
  for (int i = 0; i < n; ++i) {
    uint32_t v = g.Below(bound);
    ASSERT_LT(v, bound);
    below += v < (1u << 30);
  }
  EXPECT_NEAR(below / double(n), 1.0 / 3, 0.01);
}

TEST(RandomTest, FloatRangeStaysWithinBothEnds) {
  struct Case {
    float min, max;
  };
  // From {-1e6, 3e-3} on: pairs where min + (max - min) * 1 rounds to something other than max.
  const Case cases[] = {{0, 1}, {-5, 5}, {2.5f, 2.5f}, {0.1f, 0.7f}, {-1e6f, 3e-3f},
                        {-0.0952045247f, 1.30520102e-05f}, {-1202.38391f, -1.09430651e-08f},
                        {-955108224.0f, 64977712.0f}};
  Random::InitState(11);
  for (const auto& c : cases) {
    for (int i = 0; i < 20000; ++i) {
      float v = Random::Range(c.min, c.max);
      ASSERT_GE(v, c.min) << c.min << ".." << c.max;
      ASSERT_LE(v, c.max) << c.min << ".." << c.max;
    }
  }
  // Seeds whose first draw is the very top and the very bottom of the generator's range, found
  // by search: the ends themselves must come out, exactly.
  const uint64_t kTopSeed = 7263974, kBottomSeed = 15621964;
  Random::InitState(kTopSeed);
  ASSERT_EQ(Random::value(), 1.0f);
  Random::InitState(kBottomSeed);
  ASSERT_EQ(Random::value(), 0.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    Random::InitState(kTopSeed);
    EXPECT_EQ(Random::Range(c.min, c.max), c.max);
    Random::InitState(kBottomSeed);
    EXPECT_EQ(Random::Range(c.min, c.max), c.min);
  }
}

TEST(EaseTest, CurvesMatchTheirFormulas) {
  struct Case {
    Ease ease;
    float f;
    double expected;
  };
  // Worked by hand from the formulas:
  //   easeOutExpo  1 - 2^(-10 f), with f = 0 -> 0 and f = 1 -> 1 pinned
  //   easeInExpo   2^(10 (f - 1)), with f = 0 -> 0 pinned
  //   easeOutBounce with k = 7.5625:
  //     f < 1/2.75:    k f^2
  //     f < 2/2.75:    k (f - 1.5/2.75)^2 + 0.75
  //     f < 2.5/2.75:  k (f - 2.25/2.75)^2 + 0.9375
  //     else           k (f - 2.625/2.75)^2 + 0.984375
  //   easeInBack   f^2 (2.70158 f - 1.70158)
  //   easeOutBack  1 + 2.70158 g^3 + 1.70158 g^2, g = f - 1
  const Case cases[] = {
      {Ease::Linear, 0.0f, 0.0},
      {Ease::Linear, 0.3f, 0.3},
      {Ease::Linear, 1.0f, 1.0},
      {Ease::OutExpo, 0.0f, 0.0},
      {Ease::OutExpo, 0.1f, 0.5},          // 1 - 2^-1
      {Ease::OutExpo, 0.25f, 0.82322330},  // 1 - 2^-2.5
      {Ease::OutExpo, 0.5f, 0.96875},      // 1 - 2^-5
      {Ease::OutExpo, 1.0f, 1.0},          // the formula alone gives 1 - 2^-10
      {Ease::InExpo, 0.0f, 0.0},           // the formula alone gives 2^-10
      {Ease::InExpo, 0.5f, 0.03125},       // 2^-5
      {Ease::InExpo, 0.9f, 0.5},           // 2^-1
      {Ease::InExpo, 1.0f, 1.0},
      {Ease::OutBounce, 0.0f, 0.0},
      {Ease::OutBounce, 0.2f, 0.3025},                // 7.5625 * 0.04
      {Ease::OutBounce, 1.0f / 2.75f, 1.0},           // each breakpoint touches 1
      {Ease::OutBounce, 0.5f, 0.765625},              // 7.5625 (0.5/2.75)^2 + 0.75
      {Ease::OutBounce, 2.0f / 2.75f, 1.0},
      {Ease::OutBounce, 0.8f, 0.94},                  // 7.5625 (0.05/2.75)^2 + 0.9375
      {Ease::OutBounce, 2.5f / 2.75f, 1.0},
      {Ease::OutBounce, 0.95f, 0.98453125},           // 7.5625 (0.0125/2.75)^2 + 0.984375
      {Ease::OutBounce, 1.0f, 1.0},
      {Ease::InBack, 0.0f, 0.0},
      {Ease::InBack, 0.2f, -0.04645056},   // 0.04 (0.540316 - 1.70158)
      {Ease::InBack, 0.5f, -0.0876975},    // 0.25 (1.35079 - 1.70158)
      {Ease::InBack, 0.8f, 0.29419776},    // 0.64 (2.161264 - 1.70158)
      {Ease::InBack, 1.0f, 1.0},
      {Ease::OutBack, 0.0f, 0.0},
      {Ease::OutBack, 0.2f, 0.70580224},   // 1 - 1.38320896 + 1.0890112
      {Ease::OutBack, 0.5f, 1.0876975},    // 1 - 0.3376975 + 0.425395
      {Ease::OutBack, 0.8f, 1.04645056},   // 1 - 0.02161264 + 0.0680632
      {Ease::OutBack, 1.0f, 1.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.f), c.expected, 2e-6) << EaseName(c.ease) << " at " << c.f;
  // The pinned ends are exact, not merely close: a tween lands on them.
  for (Ease e : {Ease::OutExpo, Ease::InExpo}) {
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f) << EaseName(e);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f) << EaseName(e);
  }
}

namespace {
Image Sample(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.At(x, y);
      p[0] = static_cast<uint8_t>(x * 37 + y * 11);
      p[1] = static_cast<uint8_t>(255 - x * 5);
      p[2] = static_cast<uint8_t>(y * 53);
      // Fully transparent pixels keep their colour too: the alpha is straight.
      p[3] = static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : 40 * (x + y));
    }
  return img;
}
}  // namespace

TEST(PngTest, RoundTripKeepsEveryPixel) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{64, 3}}) {
    Image img = Sample(w, h);
    auto bytes = EncodePNG(img);
    ASSERT_FALSE(bytes.empty());
    auto back = DecodePNG(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->pixels, img.pixels);
  }
}

TEST(PngTest, APictureLargerThanTheLimitIsRefusedFromItsHeader) {
  struct Row {
    int w, h;
    bool decodes;
  } rows[] = {{kMaxPngSide, 1, true}, {1, kMaxPngSide, true}, {kMaxPngSide + 1, 1, false}, {1, kMaxPngSide + 1, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
    auto bytes = EncodePNG(Image(r.w, r.h));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(DecodePNG(bytes).has_value(), r.decodes);
  }
}

TEST(PngTest, GarbageDecodesToNothing) {
  auto good = EncodePNG(Sample(16, 16));
  std::vector<uint8_t> signatureThenNoise = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 64; ++i) signatureThenNoise.push_back(static_cast<uint8_t>(i * 97 + 13));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> corrupted = good;
  for (size_t i = 40; i < corrupted.size() - 12; ++i) corrupted[i] ^= 0x5a;  // inside the image data
  const std::vector<std::vector<uint8_t>> cases = {
      {}, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}, {0x89, 'P', 'N', 'G'}, signatureThenNoise, truncated, corrupted};
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(DecodePNG(cases[i]).has_value()) << "case " << i;
}

TEST(PngTest, AChunkLongerThanTheFileIsRefusedBeforeDecoding) {
  // A valid header, then image data that claims 2 GiB: the decoder would grow its buffer to the
  // claim before finding the bytes missing.
  auto good = EncodePNG(Sample(4, 4));
  std::vector<uint8_t> bytes(good.begin(), good.begin() + 33);  // signature and header chunk
  const uint8_t claim[] = {0x80, 0x00, 0x00, 0x00, 'I', 'D', 'A', 'T', 0x78, 0x9c};
  for (uint8_t b : claim) bytes.push_back(b);
  EXPECT_FALSE(DecodePNG(bytes).has_value());
  std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);  // every chunk but the last
  EXPECT_FALSE(DecodePNG(noEnd).has_value());
  EXPECT_TRUE(DecodePNG(good).has_value());
}
