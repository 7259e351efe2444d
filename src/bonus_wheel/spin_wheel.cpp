#include "bonus_wheel/spin_wheel.hpp"

#include <cmath>
#include <string>

#include "app/game_utility.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "bonus_wheel/wheel_effects.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"

namespace {
// While the wheel turns the runtime must step frame by frame even when nothing else is due,
// or a fast-forward would jump the whole spin in one frame and stop the wheel where it began.
constexpr float kFramePacing = 1.0f / 60;
constexpr const char* kPacer = "SpinFramePacing";
}  // namespace

namespace wheel {

int SegmentOfAngle(float z) {
  if (z >= 24 && z < 68) return 1;
  if (z >= 68 && z < 114) return 2;
  if (z >= 114 && z < 157) return 3;
  if (z >= 157 && z < 202) return 4;
  if (z >= 202 && z < 247) return 5;
  if (z >= 247 && z < 292) return 6;
  if (z >= 292 && z < 338) return 7;
  return 0;
}

float SpinCurve(float t) {
  // easeOutQuart: fast at first, then flat so long before the end that the last frame's angle,
  // however long that frame, lies within a hundredth of a degree of the final one.
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  float u = 1 - t;
  return 1 - u * u * u * u;
}

float ReduceAngle(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  float z = std::fmod(degrees, 360.0f);
  if (z < 0) z += 360;
  return z >= 360 ? 0 : z;
}

}  // namespace wheel

void SpinWheel::Awake() {
  Inst = this;
  if (!wheel) wheel = &node();
}

void SpinWheel::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void SpinWheel::OnSpinBtnClick() {
  // One spin at a time: a second one would turn the wheel twice and pay twice.
  if (spinning_ || dailyPrize.empty()) return;
  isFree = isAbleToCollect ? isAbleToCollect() : false;
  anglePerItem = static_cast<float>(360 / static_cast<int>(dailyPrize.size()));
  if (_anim) _anim->stopShine = true;
  if (spinBTN && spinBTN->button()) spinBTN->button()->interactable = false;
  randomTime = engine::Random::Range(20, 25);
  int d = engine::Random::Range(0, static_cast<int>(dailyPrize.size()));
  spinning_ = true;
  StartCoroutine(SpinTheWheel(this, 4.0f * static_cast<float>(randomTime),
                              anglePerItem * static_cast<float>(d) + 360.0f * static_cast<float>(randomTime)));
}

engine::Routine SpinWheel::SpinTheWheel(SpinWheel* self, float time, float maxAngle) {
  self->InvokeRepeating(kPacer, kFramePacing, kFramePacing, [] {});
  float timer = 0;
  while (timer < time) {
    float factor = self->animationCurve ? self->animationCurve(timer / time) : timer / time;
    if (self->wheel) self->wheel->localEulerAngles = {0, 0, factor * maxAngle};
    timer += static_cast<float>(engine::Time::deltaTime) * self->speed;
    co_await engine::NextFrame{};
  }
  self->CancelInvoke(kPacer);
  self->spinning_ = false;
  float z = wheel::ReduceAngle(self->wheel ? self->wheel->localEulerAngles.z : 0);
  self->index = self->GetIndexBaseZAngle(z);
  self->prizeValue = self->index < static_cast<int>(self->dailyPrize.size()) ? self->dailyPrize[self->index] : 0;
  if (GameUtility::Inst) {
    GameUtility::Inst->PlaySFX(2);
    GameUtility::Inst->ShowToastMsg(std::to_string(self->prizeValue) + " added to your account.", 3);
  }
  self->CompleteSpin();
}

int SpinWheel::GetIndexBaseZAngle(float zVal) {
  index = 0;
  index = wheel::SegmentOfAngle(zVal);
  return index;
}

void SpinWheel::CompleteSpin() {
  if (spinBTN && spinBTN->button()) spinBTN->button()->interactable = true;
  if (SpinnerScript::Inst) SpinnerScript::Inst->CompleteSpin();
}
