#pragma once
// The promotion feed client: one POST per run asking which other games to advertise; a good
// answer fills the controller's `_moreGames`.
#include <string>
#include <vector>

#include "app/game_utility.hpp"

namespace promotion {

struct Config {
  std::string serviceURL;  // the endpoint, ".../getPromotion"
  std::string token;       // the 41-character access token: never logged
};

// The request body: exactly {"keyword":…,"device_type":11,"token":…}, no white space.
std::string RequestBody(const std::string& gameName, const std::string& token);
// Starts the one request of this run (nothing without an endpoint and a token).
void moreGameURL(GameUtility& g, const Config& config);
// Posts `js` to `url` when the network is reachable; the answer reaches OnDataSplit.
void DataSendToServer(const std::string& url, const std::string& js);
// The answer text with its "<pre>" markers removed: the list it gives, or false for an answer
// that leaves the list as it was (not JSON, null, a refusal, not a list of games).
bool OnDataSplit(const std::string& answer, std::vector<MoreGames>& out);

}  // namespace promotion
