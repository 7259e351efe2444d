#pragma once
// A seat of an online table played from what the service tells that seat and nothing else (its
// cards, the bids, the trick, the trump once shown): the match object of the table's answer.
// The move comes back as the service takes it, or null when no decision of the seat is due.
#include <nlohmann/json.hpp>

#include "engine/random.hpp"

namespace automation {

// The seat's decision is due: a match in play whose turn is the seat's.
bool OnlineDecisionDue(const nlohmann::json& match);
// The Classic robots' decision: their bidding band over the cards the seat holds, the first of
// its four cards laid as the hidden trump, their lead and follow rules over its hand and the
// trick (calling for the trump when they cannot follow with it hidden).
nlohmann::json ClassicOnlineMove(const nlohmann::json& match, engine::Pcg32& draws);
// What the rules take when the Classic choice was refused: the lowest bid or a pass, the first
// card, the first card the seat may play or a call.
nlohmann::json FallbackOnlineMove(const nlohmann::json& match);
// A player who presses anything: any kind of move at any time, any bid, any card it holds or has
// seen played.
// `first`: the seat's first decision of the match is a kind of move its phase never allows (a
// call while bidding, a bid afterwards), so a careless seat meets the rules' refusal in every
// match, however its draws fall.
nlohmann::json CarelessOnlineMove(const nlohmann::json& match, engine::Pcg32& draws, bool first = false);

}  // namespace automation
