#pragma once
// The daily bonus wheel's popup, built into the lobby's container for it.
#include "engine/node.hpp"

namespace layouts {

// Builds the wheel under `dailyBonusObj` (docked, the popup closed) and returns the popup's
// root. The container keeps its own active flag: the lobby activates it when it opens the wheel.
engine::Node* BuildBonusWheel(engine::Node& dailyBonusObj);

}  // namespace layouts
