#pragma once
// The one source of randomness. PCG32 (XSH-RR, O'Neill 2014) with our own range mapping, so a
// seed gives the same deal on every platform and compiler.
#include <cstdint>

namespace engine {

class Pcg32 {
 public:
  explicit Pcg32(uint64_t seed = 0x853c49e6748fea9bULL, uint64_t stream = 0xda3e39cb94b95bdbULL) {
    Seed(seed, stream);
  }
  void Seed(uint64_t seed, uint64_t stream = 0xda3e39cb94b95bdbULL);
  // Here, not out of line: a rules-only match draws some forty times, and a call costs more
  // than the draw.
  uint32_t Next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
  }
  // Uniform in [0, bound) without modulo bias; bound 0 gives 0.
  uint32_t Below(uint32_t bound) {
    if (bound == 0) return 0;
    uint32_t threshold = (0u - bound) % bound;  // rejects the short tail of the 2^32 range
    for (;;) {
      uint32_t r = Next();
      if (r >= threshold) return r % bound;
    }
  }
  // The whole state, so a stream can be kept and taken up again where it stood.
  struct State {
    uint64_t state = 0;
    uint64_t inc = 0;
    friend bool operator==(const State&, const State&) = default;
  };
  State Saved() const { return {state_, inc_}; }
  void Restore(const State& s) {
    state_ = s.state;
    inc_ = s.inc | 1u;  // an increment is odd, whatever was kept
  }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

namespace Random {
// Seeds both streams: the one every cosmetic draw takes (delays, pauses) and the game's own.
void InitState(uint64_t seed);
// The draws that decide a match - shuffles and robot bids - kept apart from cosmetic ones, so a
// table with animations and a rules-only run from the same seed deal and bid alike.
Pcg32& GameStream();
// The game stream as InitState(seed) leaves it.
Pcg32 GameStreamFor(uint64_t seed);
// Uniform integer in [min, maxExclusive); min when the range is empty.
int Range(int min, int maxExclusive);
// Uniform float in [min, max], both ends reachable.
float Range(float min, float max);
// Uniform fraction in [0, 1], as the engine's `value`.
float value();
// Uniform fraction in [0, 1): 24 random bits, so (fraction * n) truncates to every index < n.
double Fraction();
uint32_t NextUInt();
Pcg32& Generator();
}  // namespace Random

}  // namespace engine
