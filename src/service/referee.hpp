#pragma once
// One match of an online table, refereed: dealt from the table's own seed, every seat's move
// checked by the rules before it counts, the steps nobody decides (the start of the bidding and
// of the play, the called card landing, a full trick collected) taken at once, and the robots'
// decisions made here. A match is its deal and its list of moves: replaying the list gives the
// same match, whichever process does it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/knowledge.hpp"
#include "model/model.hpp"

namespace service::referee {

enum class Kind { Bid, Hide, Call, Play };
// "bid", "hide", "call", "play"; nothing for any other word.
std::optional<Kind> KindOf(const std::string& word);
const char* WordOf(Kind kind);

struct Move {
  int seat = 0;
  Kind kind = Kind::Bid;
  int value = 0;  // the bid (0 a pass) or the card; nothing for a call
};

enum class RobotLevel { Classic, Strong };
std::optional<RobotLevel> LevelOf(const std::string& word);
const char* WordOf(RobotLevel level);

// The deck of match `number` at a table of this seed, and who opens its bidding (the first
// match; later ones open with whoever took the last trick before).
std::array<model::Card, model::kDeckSize> DeckFor(uint64_t seed, int64_t number);
int FirstTurnFor(uint64_t seed);

class Game {
 public:
  Game(uint64_t seed, int64_t number, int firstTurn);

  // The rules' answer to `move`; it counts only when that is Refusal::None.
  model::Refusal Apply(const Move& move);
  // What the rules would answer, changing nothing.
  model::Refusal Check(const Move& move) const;

  const model::Match& match() const { return match_; }
  int64_t number() const { return number_; }
  int moves() const { return moves_; }
  bool over() const { return match_.Finished(); }
  // The seat whose decision the match waits for; -1 once it is over.
  int awaited() const;
  // What a robot in the awaited seat does now, at this level. Its draws come from the table's
  // seed and the move's place, so a robot decides alike in any process.
  Move RobotMove(RobotLevel level) const;

 private:
  void Advance();
  uint64_t seed_;
  int64_t number_;
  int moves_ = 0;
  model::Match match_;
};

// What `seat` may know of the match, as the API sends it: its cards and the ones it may play,
// the bids, the trick, every card played, the trump once shown, its own hidden card only.
// `over`: the match has ended (the view alone cannot tell when a seat ran out of cards).
nlohmann::json ViewJson(const model::Knowledge& view, bool over);
// The part of a match anyone at the table may see (for a member with no seat).
nlohmann::json PublicJson(const model::Match& match);
nlohmann::json ResultJson(const model::Match& match);

}  // namespace service::referee
