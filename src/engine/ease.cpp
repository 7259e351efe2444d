/*
 * Maps a fraction of elapsed time to an eased one, with one stateless formula per curve. Input is
 * not clamped, and the back curves leave the 0 to 1 range on their way.
 */
#include "engine/ease.hpp"

#include <cmath>

namespace engine {

namespace {
constexpr float kBack = 1.70158f;

// Four parabolas whose offsets make neighbours meet: the first two both give 1 at f = 1 / 2.75,
// and the last ends on 1.
float OutBounce(float f) {
  constexpr float k = 7.5625f;
  if (f < 1.0f / 2.75f) return k * f * f;
  if (f < 2.0f / 2.75f) {
    f -= 1.5f / 2.75f;
    return k * f * f + 0.75f;
  }
  if (f < 2.5f / 2.75f) {
    f -= 2.25f / 2.75f;
    return k * f * f + 0.9375f;
  }
  f -= 2.625f / 2.75f;
  return k * f * f + 0.984375f;
}
}  // namespace

float Evaluate(Ease ease, float f) {
  switch (ease) {
    case Ease::Linear: return f;
    // The expo curves never reach their ends by formula; the ends are pinned so a tween
    // finishes exactly on its target.
    case Ease::OutExpo: return f >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * f);
    case Ease::InExpo: return f <= 0.0f ? 0.0f : std::exp2(10.0f * (f - 1.0f));
    case Ease::OutBounce: return OutBounce(f);
    // Negative until f passes about 0.63; f = 0.5 gives about -0.088.
    case Ease::InBack: return f * f * ((kBack + 1.0f) * f - kBack);
    // InBack mirrored, 1 - InBack(1 - f), so it overshoots 1 before settling.
    case Ease::OutBack: {
      float g = f - 1.0f;
      return g * g * ((kBack + 1.0f) * g + kBack) + 1.0f;
    }
  }
  return f;
}

const char* EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "linear";
    case Ease::OutExpo: return "easeOutExpo";
    case Ease::InExpo: return "easeInExpo";
    case Ease::OutBounce: return "easeOutBounce";
    case Ease::InBack: return "easeInBack";
    case Ease::OutBack: return "easeOutBack";
  }
  return "?";
}

}  // namespace engine
