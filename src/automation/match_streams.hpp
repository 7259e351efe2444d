#pragma once
// Where each match's randomness comes from: one well-mixed number for each (seed, match or
// deal, purpose), so a match is the same whoever plays it, in whatever order, on whichever core
// or machine, and a run's matches can be played apart and put together again.
#include <cstdint>

namespace automation {

// What a match's own number feeds. The duel's deals use 0 to 2 for their shuffle, the Classic
// robots' bids and the Strong robots' search.
enum class Stream : uint64_t {
  Game = 0,      // a simulated match's shuffle and bids (the game's own stream)
  Cosmetic = 1,  // its animations' random pauses
  Careless = 2,  // the careless user's gestures
};

// SplitMix64's finaliser.
constexpr uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}
// `purpose` below 4.
constexpr uint64_t StreamKey(uint64_t seed, int64_t number, uint64_t purpose) {
  return Mix(Mix(seed) ^ Mix(static_cast<uint64_t>(number) * 4 + purpose));
}
constexpr uint64_t StreamKey(uint64_t seed, int64_t number, Stream s) {
  return StreamKey(seed, number, static_cast<uint64_t>(s));
}

}  // namespace automation
