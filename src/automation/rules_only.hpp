#pragma once
// Matches at one table through the rules and the robots alone: no scene, node, tween or clock.
// It deals, bids and plays exactly as the full table does for the same seed (the draws that
// decide a match come from the game's own stream, started afresh for each match from the seed
// and the match's number), with the robots' rules in the user's seat, and reports the same
// things in the same order.
#include <array>
#include <cstdint>
#include <optional>

#include "app/wallet.hpp"
#include "engine/random.hpp"
#include "model/match_events.hpp"
#include "model/model.hpp"
#include "robots/robot_move.hpp"
#include "robots/strong_robot.hpp"

namespace automation {

class RulesOnlyTable {
 public:
  RulesOnlyTable(uint64_t seed, int64_t boot, int64_t chips, MatchObserver* events = nullptr);

  // Strong robots in seats 1 to 3 from the next match, searching from `seed`.
  void UseStrongRobots(uint64_t seed) { strong_.emplace(seed); }
  // Plays the next match, opened by the seat that won the last trick of the one before; false,
  // playing nothing, when the user cannot pay the boot.
  bool PlayMatch() { return PlayMatch(played_ + 1, firstTurn_); }
  // Plays match number `number` (from 1) of the run, opened by `firstTurn`: the same match
  // whatever this table played before it.
  bool PlayMatch(int64_t number, int firstTurn);
  int64_t chips() const { return wallet_.balance(); }
  void SetChips(int64_t chips) { wallet_.Restore(chips, economy::ChipReason::StartingChips); }
  RulesOnlyTable(const RulesOnlyTable&) = delete;
  RulesOnlyTable& operator=(const RulesOnlyTable&) = delete;
  const model::Match& match() const { return match_; }

 private:
  void Call(int seat);
  void PlayCard(int seat, model::Card card);

  model::Match match_;
  RobotMove robots_{match_};
  std::optional<StrongRobot> strong_;
  uint64_t seed_;
  engine::Pcg32 draws_;
  std::array<model::Card, model::kDeckSize> deck_;
  MatchObserver* events_;  // null when nobody listens: then nothing is reported at all
  int64_t boot_;
  // The user's balance, in memory only: the same rule as the profile's, unlogged and unsaved.
  PlayerDetail me_;
  economy::Wallet wallet_{[this]() -> PlayerDetail& { return me_; }, nullptr, false};
  int firstTurn_ = 0;
  int64_t played_ = 0;  // the number of the last match played
};

}  // namespace automation
