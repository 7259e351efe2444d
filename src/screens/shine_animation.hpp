#pragma once
// Replays a shine at random intervals. The shine itself is a clip (ShineClip) on the same or
// another node: enabling it plays it, and at its end it reports back through ShineAnimComplet.
#include <functional>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

// One glint: while enabled it sweeps its node across, fading in and out, for `seconds`, then
// calls `onFinished`. Disabled, it shows nothing.
class ShineClip : public engine::Behaviour {
 public:
  float seconds = 0.9f;
  float sweepX = 0;        // distance travelled along x during the glint
  float sweepDegrees = 0;  // turn about z during the glint
  float peakOpacity = 1;
  std::function<void()> onFinished;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  bool Playing() const { return playing_; }

 private:
  void Rest();
  engine::Vec3 restPos_;
  float restZ_ = 0;
  bool captured_ = false;
  bool playing_ = false;
};

class ShineAnimation : public engine::Behaviour {
 public:
  bool stopShine = false;
  bool isSpeed = false;
  engine::Ref<ShineClip> _animator;

  static constexpr float kQuickLow = 0.3f, kQuickHigh = 0.8f;
  static constexpr float kFirstLow = 2.0f, kFirstHigh = 5.0f;
  static constexpr float kAgainLow = 3.0f, kAgainHigh = 5.0f;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void StartAnim();
  void ShineAnimComplet();

 private:
  void Schedule(float low, float high);
};
