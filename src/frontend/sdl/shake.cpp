#include "frontend/sdl/shake.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/time.hpp"

namespace frontend {

namespace {
struct ShakeState {
  double start = 0, end = 0;
};
ShakeState& S() {
  static ShakeState s;
  return s;
}
// A fixed pattern rather than random jitter: screenshots and tests see the same frames.
constexpr engine::Vec2 kPattern[] = {{1.0f, -0.7f}, {-0.9f, 0.6f}, {0.7f, 0.9f}, {-0.8f, -0.9f}};
constexpr double kPatternRate = 60.0;  // pattern steps a second
}  // namespace

void Shake(double seconds) {
  auto& s = S();
  double now = engine::Time::realtimeSinceStartup;
  double until = now + std::max(0.0, seconds);
  if (now >= s.end || now < s.start) {
    s.start = now;
    s.end = until;
  } else {
    s.end = std::max(s.end, until);
  }
}

void StopShake() {
  S() = ShakeState{};
}

engine::Vec2 ShakeOffset(double now) {
  auto& s = S();
  if (now < s.start || now >= s.end) return {0, 0};
  double length = s.end - s.start;
  double into = now - s.start;
  auto step = static_cast<size_t>(std::floor(into * kPatternRate)) % std::size(kPattern);
  // Dies down towards the end, but never below half, so even the last frame visibly moves.
  float strength = kShakeAmplitude * static_cast<float>(1.0 - 0.5 * into / length);
  return kPattern[step] * strength;
}

}  // namespace frontend
