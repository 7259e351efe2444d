/*
 * Moves the wheel's ornaments by engine time: the shine gets its clip on waking, the bulbs read
 * their state off the clock each frame, and the options panel runs a timer of its own.
 */
#include "bonus_wheel/wheel_effects.hpp"

#include <cmath>

#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/tween.hpp"

namespace {
constexpr double kPi = 3.14159265358979;
constexpr double kChaseSeconds = 0.35;
constexpr double kFastChaseSeconds = 0.09;
}  // namespace

void WheelShine::Awake() {
  if (!_animator) {
    auto* clip = node().AddComponent<ShineClip>();
    clip->seconds = kFlashSeconds;
    clip->sweepDegrees = kSweepDegrees;
    _animator = clip;
  }
  ShineAnimation::Awake();
}

void BulbChaser::Update() {
  // From the clock rather than counted frames, so the lights read the same however the frames
  // fall.
  const double period = fast && fast() ? kFastChaseSeconds : kChaseSeconds;
  const bool a = static_cast<int64_t>(std::floor(engine::Time::time / period)) % 2 == 0;
  if (setA && setA->activeSelf() != a) setA->SetActive(a);
  // Each set is touched only when its state must change; B has to be A's opposite.
  if (setB && setB->activeSelf() == a) setB->SetActive(!a);
}

void OptionsAnimator::Update() {
  t_ += engine::Time::deltaTime;
  if (rays) rays->localEulerAngles.z = static_cast<float>(std::fmod(-t_ * 24.0, 360.0));
  if (pulse) {
    // The scale swings between 0.94 and 1.06, 1.1 times a second.
    float s = 1.0f + 0.06f * static_cast<float>(std::sin(t_ * 2 * kPi * 1.1));
    pulse->localScale = {s, s, 1};
  }
}

void OptionsAnimator::OnDisable() {
  t_ = 0;
  if (pulse) pulse->localScale = {1, 1, 1};
}
