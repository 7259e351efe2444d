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

void WheelShine::OnEnable() {
  node().opacity = 0;
  flashing_ = false;
  if (!stopShine) Schedule(isSpeed ? 0.3f : 2.0f, isSpeed ? 0.8f : 5.0f);
}

void WheelShine::Schedule(float lo, float hi) {
  Invoke("StartAnim", engine::Random::Range(lo, hi), [this] { StartAnim(); });
}

void WheelShine::StartAnim() {
  if (stopShine || flashing_) return;
  flashing_ = true;
  restZ_ = node().localEulerAngles.z;
  engine::Tween::Value(node(), 0, 1, kFlashSeconds)
      .Ease(engine::Ease::Linear)
      .OnUpdate([this](float f) {
        node().opacity = static_cast<float>(std::sin(kPi * f));
        node().localEulerAngles.z = restZ_ - kSweepDegrees * f;
      })
      .OnComplete([this] { ShineAnimComplet(); });
}

void WheelShine::ShineAnimComplet() {
  flashing_ = false;
  node().opacity = 0;
  node().localEulerAngles.z = restZ_;
  if (!stopShine) Schedule(isSpeed ? 0.3f : 3.0f, isSpeed ? 0.8f : 5.0f);
}

void WheelShine::Restart() {
  if (!stopShine) return;
  stopShine = false;
  if (!flashing_ && !IsInvoking("StartAnim")) Schedule(isSpeed ? 0.3f : 2.0f, isSpeed ? 0.8f : 5.0f);
}

void BulbChaser::Update() {
  // From the clock rather than counted frames, so the lights read the same however the frames
  // fall.
  const double period = fast && fast() ? kFastChaseSeconds : kChaseSeconds;
  const bool a = static_cast<int64_t>(std::floor(engine::Time::time / period)) % 2 == 0;
  if (setA && setA->activeSelf() != a) setA->SetActive(a);
  if (setB && setB->activeSelf() == a) setB->SetActive(!a);
}

void OptionsAnimator::Update() {
  t_ += engine::Time::deltaTime;
  if (rays) rays->localEulerAngles.z = static_cast<float>(std::fmod(-t_ * 24.0, 360.0));
  if (pulse) {
    float s = 1.0f + 0.06f * static_cast<float>(std::sin(t_ * 2 * kPi * 1.1));
    pulse->localScale = {s, s, 1};
  }
}

void OptionsAnimator::OnDisable() {
  t_ = 0;
  if (pulse) pulse->localScale = {1, 1, 1};
}
