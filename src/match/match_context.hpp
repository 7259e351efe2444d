#pragma once
// One match screen's match: the rules, the robots that read them, who sits in each chair, the
// card records the views show, and where reports go. Owned by the match controller; the
// engine behaviours of the screen present it.
#include <array>
#include <memory>
#include <string>

#include "records/card.hpp"
#include "model/match_events.hpp"
#include "model/model.hpp"
#include "robots/robot_move.hpp"

class CardDistribution;
class PlayingScript;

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
