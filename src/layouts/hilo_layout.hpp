#pragma once
// The Hi-Lo screen's template.
#include "engine/node.hpp"

namespace layouts {

// Builds the Hi-Lo popup under `parent`, drawn above its siblings, and returns its root
// ("HiLo"). The lobby hands this to GameUtility::HiLoGamePrefeb.
engine::Node* BuildHiLoScreen(engine::Node& parent);

}  // namespace layouts
