#pragma once
// Replays a shine at random intervals. The shine itself is a clip (ShineClip) on the same or
// another node: enabling it plays it, and at its end it reports back through ShineAnimComplet.
//
// Both run on frame time in their Update, not on engine timers or tweens: a shine loops for as
// long as its element is shown, and a looping decoration must not count as work the game still
// has pending (a finished match waits on nothing, whatever glints on its result popup).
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
  void Update() override;
  void OnDisable() override;
  bool Playing() const { return playing_; }

 private:
  void Rest();
  void Show(float f);
  engine::Vec3 restPos_;
  float restZ_ = 0;
  double elapsed_ = 0;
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
  void Update() override;
  void OnDisable() override;
  void StartAnim();
  void ShineAnimComplet();
  // Lets a stopped shine run again (its element is opened anew): the first pause, then glints
  // as before. A shine that was never stopped keeps its own rhythm.
  void Restart();
  // Seconds until the next glint starts; negative while none is scheduled.
  double WaitLeft() const { return waitLeft_; }

 private:
  void Schedule(float low, float high);
  double waitLeft_ = -1;
};
