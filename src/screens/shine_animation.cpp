/*
 * Runs a glint in a loop driven by enabled flags. Enabling ShineAnimation schedules StartAnim,
 * which enables the clip; the clip's tween ends in onFinished, and ShineAnimComplet then disables
 * the clip and schedules the next round. Disabling either behaviour puts the clip's node back in
 * its rest pose.
 */
#include "screens/shine_animation.hpp"

#include <cmath>

#include "engine/random.hpp"
#include "engine/tween.hpp"

namespace {
constexpr float kPi = 3.14159265f;
}

void ShineClip::Awake() { Rest(); }

void ShineClip::Rest() {
  // The pose is read once, before a sweep has moved the node; reading it again mid-sweep would let
  // the offsets add up.
  if (!captured_) {
    restPos_ = node().localPosition;
    restZ_ = node().localEulerAngles.z;
    captured_ = true;
  }
  node().localPosition = restPos_;
  node().localEulerAngles.z = restZ_;
  node().opacity = 0;
}

void ShineClip::OnEnable() {
  if (!captured_) Rest();
  playing_ = true;
  engine::Ref<ShineClip> self(this);
  engine::Tween::Value(node(), 0, 1, seconds)
      .Ease(engine::Ease::Linear)
      .OnUpdate([this](float f) {
        // sin(kPi * f) is 0 at both ends and 1 at f = 0.5, so the glint is brightest halfway.
        node().opacity = peakOpacity * std::sin(kPi * f);
        node().localPosition.x = restPos_.x + sweepX * f;
        node().localEulerAngles.z = restZ_ - sweepDegrees * f;
      })
      .OnComplete([self] {
        if (!self) return;
        self->playing_ = false;
        if (self->onFinished) self->onFinished();
      });
}

void ShineClip::OnDisable() {
  engine::Tween::Cancel(node());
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

void ShineAnimation::Schedule(float low, float high) {
  Invoke("StartAnim", engine::Random::Range(low, high), [this] { StartAnim(); });
}

void ShineAnimation::OnDisable() {
  if (_animator) _animator->SetEnabled(false);
}

void ShineAnimation::StartAnim() {
  // Nothing is scheduled on this path, so the loop stays stopped until the next OnEnable.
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
