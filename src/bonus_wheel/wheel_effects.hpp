#pragma once
// The wheel's decorations: the shine that glints across the disc now and then, the rim's
// chasing bulbs, and the options panel's animation. None of them touches the game's state.
#include <cstdint>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "effects/shine_animation.hpp"

// The wheel's glint: the shared shine (ShineAnimation) with a clip of its own that turns the
// shine sprite about the hub while it fades in and out. The first glint 2-5 s after it is shown,
// then 3-5 s after each ends, or 0.3-0.8 s when `isSpeed`; once `stopShine` is set (a spin
// starts), the glint under way finishes and no further one starts until Restart.
class WheelShine : public ShineAnimation {
 public:
  static constexpr float kFlashSeconds = 1.1f;
  static constexpr float kSweepDegrees = 80.0f;

  void Awake() override;
  bool Flashing() const { return _animator && _animator->Playing(); }
};

// Lights the two sets of bulbs in turn; faster while `fast` says the wheel is turning.
class BulbChaser : public engine::Behaviour {
 public:
  engine::Ref<engine::Node> setA, setB;
  bool (*fast)() = nullptr;
  void Update() override;
};

// While enabled: the sunburst behind the prize turns and the collect button breathes.
class OptionsAnimator : public engine::Behaviour {
 public:
  engine::Ref<engine::Node> rays;
  engine::Ref<engine::Node> pulse;
  void Update() override;
  void OnDisable() override;

 private:
  double t_ = 0;
};
