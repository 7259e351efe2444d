#include "effects/shine_animation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/random.hpp"
#include "engine/time.hpp"

namespace {
constexpr float kPi = 3.14159265f;
}

void ShineClip::Awake() { Rest(); }

void ShineClip::Rest() {
  if (!captured_) {
    restPos_ = node().localPosition;
    restZ_ = node().localEulerAngles.z;
    captured_ = true;
  }
  node().localPosition = restPos_;
  node().localEulerAngles.z = restZ_;
  node().opacity = 0;
}

void ShineClip::Show(float f) {
  node().opacity = peakOpacity * std::sin(kPi * f);
  node().localPosition.x = restPos_.x + sweepX * f;
  node().localEulerAngles.z = restZ_ - sweepDegrees * f;
}

void ShineClip::OnEnable() {
  if (!captured_) Rest();
  playing_ = true;
  elapsed_ = 0;
  Show(0);
}

void ShineClip::Update() {
  if (!playing_) return;
  elapsed_ += engine::Time::deltaTime;
  const float f = seconds > 0 ? static_cast<float>(std::min(1.0, elapsed_ / seconds)) : 1.0f;
  Show(f);
  if (f < 1.0f) return;
  playing_ = false;
  // The callback may disable this clip (and so rest it) or destroy its node: nothing after it.
  if (onFinished) onFinished();
}

void ShineClip::OnDisable() {
  playing_ = false;
  Rest();
}

void ShineAnimation::Awake() {
  if (_animator) {
    _animator->SetEnabled(false);
    engine::Ref<ShineAnimation> self(this);
    _animator->onFinished = [self] {
      if (self) self->ShineAnimComplet();
    };
  }
}

// On every enabling, the first when the element starts: an element hidden and shown again
// (a result popup kept for the next match) shines again, and a hidden one schedules nothing.
void ShineAnimation::OnEnable() {
  if (isSpeed)
    Schedule(kQuickLow, kQuickHigh);
  else
    Schedule(kFirstLow, kFirstHigh);
}

void ShineAnimation::Schedule(float low, float high) { waitLeft_ = engine::Random::Range(low, high); }

void ShineAnimation::Update() {
  if (waitLeft_ < 0) return;
  waitLeft_ -= engine::Time::deltaTime;
  if (waitLeft_ > 0) return;
  waitLeft_ = -1;
  StartAnim();
}

void ShineAnimation::OnDisable() {
  waitLeft_ = -1;
  if (_animator) _animator->SetEnabled(false);
}

void ShineAnimation::StartAnim() {
  if (stopShine || !_animator) return;
  _animator->SetEnabled(true);
}

void ShineAnimation::ShineAnimComplet() {
  if (_animator) _animator->SetEnabled(false);
  if (isSpeed)
    Schedule(kQuickLow, kQuickHigh);
  else
    Schedule(kAgainLow, kAgainHigh);
}

void ShineAnimation::Restart() {
  if (!stopShine) return;
  stopShine = false;
  const bool glinting = _animator && _animator->enabled();
  if (!glinting && waitLeft_ < 0) OnEnable();
}
