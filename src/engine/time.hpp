#pragma once
// Clocks as seconds. The runtime keeps integer microsecond ticks and publishes these copies,
// so frame stepping and fast-forward reach exactly the same instants.
#include <cstdint>

namespace engine {

struct Time {
  static inline double time = 0;                 // game seconds (scaled)
  static inline double deltaTime = 0;            // game seconds of the last frame
  static inline double unscaledDeltaTime = 0;    // real seconds of the last frame
  static inline double realtimeSinceStartup = 0; // real seconds
  static inline float timeScale = 1.0f;          // game seconds per real second
  static inline uint64_t frameCount = 0;

  static constexpr int64_t kTicksPerSecond = 1000000;
  static int64_t ToTicks(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds > 1e12) seconds = 1e12;  // beyond any run; keeps the arithmetic in range
    // Rounds half away from zero, as llround does, without the library call: for a positive
    // value below 2^53 the fraction left after truncation is exact.
    double ticks = seconds * kTicksPerSecond;
    auto whole = static_cast<int64_t>(ticks);
    return ticks - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
  }
  static double ToSeconds(int64_t ticks) { return double(ticks) / kTicksPerSecond; }
};

}  // namespace engine
