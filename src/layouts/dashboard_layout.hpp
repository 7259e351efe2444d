#pragma once
// The lobby scene and the two stake popups it opens.
#include "engine/node.hpp"

namespace layouts {

// The "Dashboard" scene: header with the picture, name and balance, Play Now, the three ways to
// a table, the command dock, the bonus wheel's container and the popup root "ScreenRoot".
void BuildDashboard(engine::Node& sceneRoot);

// The table chooser "PlayOnTable" under `parent`: eight tables "Table0" … "Table7".
engine::Node* BuildTableChooser(engine::Node& parent);

// The custom stake popup "BetSelection" under `parent`: the slider "betSlider" over the stake
// steps, and "play" and "close".
engine::Node* BuildCustomStake(engine::Node& parent);

}  // namespace layouts
