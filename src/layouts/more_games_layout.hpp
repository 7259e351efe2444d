#pragma once
#include "engine/node.hpp"

namespace layouts {
// The more-games popup "MoreGames" under `parent`: the list "List" whose cells "Game0" … are
// added as the feed's entries, and "close".
engine::Node* BuildMoreGames(engine::Node& parent);
}  // namespace layouts
