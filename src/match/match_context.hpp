#pragma once
// One match screen's match: the rules, the robots that read them, who sits in each chair, the
// card records the views show, and where reports go. Owned by the match controller; the
// engine behaviours of the screen present it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "records/card.hpp"
#include "model/match_events.hpp"
#include "model/model.hpp"
#include "robots/robot_move.hpp"

class CardDistribution;
class PlayingScript;
struct MatchContext;

// Who sits in a chair and how its turns are asked of it: the table calls these once its own
// pauses are over.
class SeatPlayer {
 public:
  virtual ~SeatPlayer() = default;
  // A computer player: takes the table's longer thinking pauses and decides alone.
  virtual bool Automatic() const = 0;
  virtual void AskBid(CardDistribution& table, int seat) = 0;
  virtual void AskHiddenTrump(PlayingScript& table, int seat) = 0;
  virtual void AskCard(CardDistribution& table, int seat) = 0;
  // The seat will be asked after the table's pause: a player that thinks may start now.
  virtual void Upcoming(const model::Match& /*match*/, int /*seat*/) {}
  // A computer player's decisions, once asked: the card (kNoCard to call for the trump first)
  // and the card it lays as the hidden trump.
  virtual model::Card RobotCard(MatchContext& context, int seat);
  virtual model::Card RobotHidden(MatchContext& context, int seat);
};

struct MatchContext {
  model::Match match;
  RobotMove robots{match};
  std::array<std::unique_ptr<SeatPlayer>, model::kSeats> seats;
  // The CARD record of each card of the current deal, by card.
  std::array<CardPtr, model::kDeckSize> cards;
  ObserverList* events = nullptr;
  // The screen's two halves: the table that deals and plays, and the controller that runs the
  // match's phases. Each reaches the other through here.
  CardDistribution* table = nullptr;
  PlayingScript* controller = nullptr;

  MatchContext();
  // The robots' chairs for the next match, at the level the preference (or the run) names;
  // chairs already at that level stay as they are.
  void SeatRobots();
  bool strongSeats = false;
  MatchContext(const MatchContext&) = delete;
  MatchContext& operator=(const MatchContext&) = delete;
  SeatPlayer& Seat(int seat) { return *seats[static_cast<size_t>(seat & 3)]; }
  const CardPtr& Of(model::Card c) const { return cards[c & 31]; }
  MatchObserver& Events();
  // Says why a move was refused, in the log and to the listeners.
  void Refused(const std::string& move, int seat, model::Refusal why);
};

// The user's chair: the card views and the bid popup, acted on by touch.
std::unique_ptr<SeatPlayer> MakeHumanSeat();
// A robot's chair: the fixed rules, reading the match.
std::unique_ptr<SeatPlayer> MakeRobotSeat();
// A Strong robot's chair: it searches from its seat's view, during the table's pauses.
std::unique_ptr<SeatPlayer> MakeStrongSeat();
