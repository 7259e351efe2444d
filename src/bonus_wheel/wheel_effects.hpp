#pragma once
// The wheel's decorations: the shine that glints across the disc now and then, the rim's
// chasing bulbs, and the options panel's animation. None of them touches the game's state.
#include <cstdint>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

// Flashes a glint at random intervals (the shine effect): the first 2-5 s after it is shown,
// then 3-5 s after each flash ends, or 0.3-0.8 s when `isSpeed`. Once `stopShine` is set, the
// flash under way finishes and no further one is scheduled.
class WheelShine : public engine::Behaviour {
 public:
  bool stopShine = false;
  bool isSpeed = false;
  static constexpr float kFlashSeconds = 1.1f;
  static constexpr float kSweepDegrees = 80.0f;

  void OnEnable() override;
  void StartAnim();
  void ShineAnimComplet();
  // Lets a stopped shine run again (the wheel is opened anew).
  void Restart();
  bool Flashing() const { return flashing_; }

 private:
  void Schedule(float lo, float hi);
  bool flashing_ = false;
  float restZ_ = 0;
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
