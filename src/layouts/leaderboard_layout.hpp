#pragma once
// The leaderboard of chip balances: a popup of the lobby, the user's row picked out.
#include <vector>

#include "engine/node.hpp"
#include "services/leaderboard_manager.hpp"

namespace layouts {
engine::Node* BuildLeaderboard(engine::Node& parent, const std::vector<LeaderboardManager::Row>& rows);
}
