#pragma once
// A finished match looked back on: each trick as it went, and each of the user's decisions set
// beside the Strong engine's choice from the user's view at that moment, with what the user's
// choice cost in estimated chance of winning the match.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/knowledge.hpp"
#include "model/model.hpp"
#include "robots/strong_robot.hpp"

namespace review {

enum class Kind : uint8_t { Bid, Hidden, Card };

// One decision of the user's: what the user's seat knew then, and what it chose.
struct Decision {
  Kind kind = Kind::Card;
  int trick = -1;  // the trick it was made in (0 = the first); -1 in the bidding and for the hidden card
  model::Knowledge view;
  int32_t bid = 0;                    // a bid: 0 a pass
  model::Card card = model::kNoCard;  // the card laid or played
};

struct Trick {
  int leader = -1;
  std::array<model::TrickCard, model::kSeats> cards{};  // in play order
  int count = 0;
  int winner = -1;
  int points = 0;
};

// What the table keeps of a match as it is played.
struct MatchRecord {
  std::vector<std::pair<int, int32_t>> bids;  // seat, bid (0 a pass), in order
  std::vector<Trick> tricks;
  std::vector<Decision> decisions;
  int bidder = -1;
  int32_t bid = 0;
};

struct Judged {
  Decision decision;
  int32_t engineBid = 0;
  model::Card engineCard = model::kNoCard;
  double chosenChance = -1;  // -1: a lone choice, nothing to weigh
  double engineChance = -1;
  // What the user's choice cost in chance of winning the match, 0 when it was the engine's.
  double cost() const;
  bool sameAsEngine() const;
};

// A chance or a cost as the table says it, in whole percent: "18 %".
std::string Percent(double share);
// A card as the player reads it: its rank in the player's language ("B♠" for the jack in
// German) and its suit's sign. Logs and simulations keep `model::Spoken`.
std::string CardShown(model::Card card);

// Every decision of the record judged by `engine`, in match order.
std::vector<Judged> JudgeAll(const MatchRecord& record, const StrongRobot& engine);
// The indices of the costliest decisions, most first, at most `n`, leaving out those that cost
// nothing.
std::vector<size_t> Worst(const std::vector<Judged>& judged, size_t n);

}  // namespace review
