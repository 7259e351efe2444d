#pragma once
#include "engine/node.hpp"

namespace layouts {
// The settings popup "Settings" under `parent` (the lobby's popup root or the match screen):
// the switches "sound" and "vibrate", the version line "version" and the close button "back".
engine::Node* BuildSettings(engine::Node& parent);
}  // namespace layouts
