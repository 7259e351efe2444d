#pragma once
// The bonus wheel itself: the random spin, the per-frame rotation, the final angle's segment
// and its prize.
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/wheel_art.hpp"
#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "engine/routine.hpp"

class WheelShine;

namespace wheel {
// Segment for a final angle in degrees, reduced to [0, 360): the table the wheel's art is
// drawn to (eight segments, not split at the exact 22.5° half-way points).
int SegmentOfAngle(float zVal);
// The spin's shape: the fraction of the total angle reached at fraction t of the spin time.
// Eases out and levels at exactly 1 at t = 1, so the wheel stops on the drawn segment.
float SpinCurve(float t);
// Rotation in degrees reduced to [0, 360).
float ReduceAngle(float degrees);
}  // namespace wheel

class SpinWheel : public engine::Behaviour {
 public:
  static inline SpinWheel* Inst = nullptr;

  // Chips of each segment, clockwise from the one under the pointer at rest: our choice of
  // 500 to 10,000, the list the wheel's art is drawn with.
  std::vector<int32_t> dailyPrize = assets::kWheelPrizes;
  std::function<float(float)> animationCurve = wheel::SpinCurve;
  engine::Ref<WheelShine> _anim;       // stopped when a spin starts
  // The video spin control: no spin control answers while the wheel turns (the free one stays
  // off after its spin until the popup opens again).
  engine::Ref<engine::Node> spinBTN;
  float speed = 20;
  float anglePerItem = 0;
  int32_t randomTime = 0;
  int32_t prizeValue = 0;
  bool isFree = false;
  int32_t index = 0;

  // The node that turns (this behaviour's own node unless the layout names another).
  engine::Ref<engine::Node> wheel;
  // Asks the bonus clock whether a free spin is due; wired by the layout.
  std::function<bool()> isAbleToCollect;

  void Awake() override;
  void OnDestroy() override;

  void OnSpinBtnClick();
  int GetIndexBaseZAngle(float zVal);
  void CompleteSpin();
  bool Spinning() const { return spinning_; }

 private:
  static engine::Routine SpinTheWheel(SpinWheel* self, float time, float maxAngle);
  bool spinning_ = false;
};
