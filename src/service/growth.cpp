/*
 * Computes the highest balance reachable in a given time, adding the fixed rewards first and then
 * multiplying, with the cap applied at each step.
 */
#include "service/growth.hpp"

#include <algorithm>
#include <cmath>

namespace service::growth {

namespace {
int64_t Events(double seconds, double each) { return static_cast<int64_t>(std::floor(seconds / each)) + 1; }

// a × b, or `cap` when that is more.
int64_t TimesAtMost(int64_t a, int64_t b, int64_t cap) {
  if (a == 0 || b == 0) return 0;
  // Dividing first keeps a × b from overflowing.
  return a > cap / b ? cap : std::min(cap, a * b);
}
}  // namespace

// Balance 1,000 after 0 ms: t = 15, so 4 videos and 2 wheels give 23,000, and 3 games make it
// 2,875,000.
int64_t Reachable(const Rules& rules, int64_t balance, int64_t elapsedMs) {
  const int64_t cap = rules.cap;
  const double t = static_cast<double>(std::max<int64_t>(elapsedMs, 0)) / 1000.0 + rules.inFlightSeconds;
  int64_t v = std::clamp<int64_t>(balance, 0, cap);
  v = std::min(cap, v + TimesAtMost(Events(t, rules.videoSeconds), rules.videoReward, cap));
  v = std::min(cap, v + TimesAtMost(Events(t, 86'400.0) + 1, rules.wheelPrize, cap));
  for (int64_t games = Events(t, rules.hiloSeconds); games > 0 && v > 0 && v < cap; --games)
    v = TimesAtMost(v, rules.hiloFactor, cap);
  return v;
}

}  // namespace service::growth
