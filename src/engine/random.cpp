/*
 * Draws random numbers from two process-wide generators, a general one behind every draw here and
 * a separate game stream, both restarted by one seed.
 */
#include "engine/random.hpp"

#include <algorithm>

namespace engine {

void Pcg32::Seed(uint64_t seed, uint64_t stream) {
  state_ = 0;
  // An LCG with a power-of-two modulus needs an odd increment for its full period.
  inc_ = (stream << 1u) | 1u;
  Next();
  state_ += seed;
  Next();
}

namespace Random {

Pcg32& Generator() {
  static Pcg32 gen;
  return gen;
}

Pcg32& GameStream() {
  static Pcg32 gen;
  return gen;
}

Pcg32 GameStreamFor(uint64_t seed) {
  constexpr uint64_t kGameStream = 0x7a3c15e9d24b6f01ULL;
  return Pcg32(seed, kGameStream);
}

void InitState(uint64_t seed) {
  Generator().Seed(seed);
  GameStream() = GameStreamFor(seed);
}

int Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened first: INT_MIN to INT_MAX spans 4294967295, which overflows int but fits uint32_t.
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  return static_cast<int>(static_cast<int64_t>(min) + Generator().Below(span));
}

// The top 24 bits over 2^24 - 1, so exactly 1 can come up.
float value() { return static_cast<float>(Generator().Next() >> 8) / 16777215.0f; }

float Range(float min, float max) {
  float f = value();
  // min + (max - min) * f rounds: at f = 1 it can miss max either way, and near it overshoot.
  if (f >= 1.0f) return max;
  float r = min + (max - min) * f;
  return min <= max ? std::clamp(r, min, max) : std::clamp(r, max, min);
}

// Divided by 2^24 instead, so the result stays below 1.
double Fraction() { return static_cast<double>(Generator().Next() >> 8) / 16777216.0; }

uint32_t NextUInt() { return Generator().Next(); }

}  // namespace Random
}  // namespace engine
