#pragma once
#include "engine/node.hpp"

namespace layouts {
// The rules popup "Rules" under `parent`: six pages "Page0" … "Page5" in a strip, the
// indicators "Round0" … "Round5", "back", "next", "play" and "close".
engine::Node* BuildRules(engine::Node& parent);
}  // namespace layouts
