#pragma once
// Who sits in a chair. A computer player decides when the table asks it and hands the decision
// back; the table carries it out through the rules. The user's chair decides nothing here: the
// table opens the views and the bid popup, and the user's touch brings the answer.
#include <cstdint>
#include <memory>

#include "model/model.hpp"

struct MatchContext;

class SeatPlayer {
 public:
  virtual ~SeatPlayer() = default;
  // A computer player: takes the table's longer thinking pauses and decides alone.
  virtual bool Automatic() const = 0;
  // The seat will be asked after the table's pause: a player that thinks may start now.
  virtual void Upcoming(const model::Match& /*match*/, int /*seat*/) {}
  // A computer player's decisions: its bid (0 passes), the card it lays as the hidden trump,
  // and the card it plays (kNoCard: it calls for the trump first and is asked again).
  virtual int32_t DecideBid(MatchContext& context, int seat);
  virtual model::Card DecideHidden(MatchContext& context, int seat);
  virtual model::Card DecideCard(MatchContext& context, int seat);
};

// The user's chair: the card views and the bid popup, acted on by touch.
std::unique_ptr<SeatPlayer> MakeHumanSeat();
// A robot's chair: the fixed rules, reading the match.
std::unique_ptr<SeatPlayer> MakeRobotSeat();
// A Strong robot's chair: it searches from its seat's view, during the table's pauses.
std::unique_ptr<SeatPlayer> MakeStrongSeat();
