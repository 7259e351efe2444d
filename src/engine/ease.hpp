#pragma once

namespace engine {

enum class Ease { Linear, OutExpo, InExpo, OutBounce, InBack, OutBack };

// The eased fraction for a fraction f of elapsed time in [0, 1].
float Evaluate(Ease ease, float f);
const char* EaseName(Ease ease);

}  // namespace engine
