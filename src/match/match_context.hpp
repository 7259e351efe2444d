#pragma once
// One match screen's match: the rules, the robots that read them, who sits in each chair, the
// card records the views show, and where reports go. Owned by the table that deals and plays
// it; the engine behaviours of the screen present it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "match/seats.hpp"
#include "model/match_events.hpp"
#include "model/model.hpp"
#include "records/card.hpp"
#include "robots/robot_move.hpp"

struct MatchContext {
  model::Match match;
  RobotMove robots{match};
  std::array<std::unique_ptr<SeatPlayer>, model::kSeats> seats;
  // The CARD record of each card of the current deal, by card.
  std::array<CardPtr, model::kDeckSize> cards;
  ObserverList* events = nullptr;

  MatchContext();
  // The robots' chairs for the next match, at the level the preference (or the run) names;
  // chairs already at that level stay as they are.
  // `strong` names the level instead, for a match taken up again as it was played.
  void SeatRobots(std::optional<bool> strong = std::nullopt);
  bool strongSeats = false;
  MatchContext(const MatchContext&) = delete;
  MatchContext& operator=(const MatchContext&) = delete;
  SeatPlayer& Seat(int seat) { return *seats[static_cast<size_t>(seat & 3)]; }
  const CardPtr& Of(model::Card c) const { return cards[c & 31]; }
  MatchObserver& Events();
  // Says why a move was refused, in the log and to the listeners.
  void Refused(const std::string& move, int seat, model::Refusal why);
};
