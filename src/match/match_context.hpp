#pragma once
// One match screen's match: the rules, the robots that read them, who sits in each chair, the
// card records the views show, and where reports go. Owned by the match controller; the
// engine behaviours of the screen present it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "match/seats.hpp"
#include "model/match_events.hpp"
#include "model/model.hpp"
#include "records/card.hpp"
#include "robots/robot_move.hpp"

class CardCell;
struct MatchContext;

// What the table that deals and plays tells the screen's controller, which owns the header, the
// seats' views, the hidden-trump panel and the result. The table never reaches further up.
class TableHost {
 public:
  virtual ~TableHost() = default;
  // The match the table presents, which the controller owns.
  virtual MatchContext* TableContext() = 0;
  // The CARD records of a seat's hand, as the views show them.
  virtual std::vector<CardPtr>& SeatCards(int seat) = 0;
  // The glow of the seat on turn; -1 for none.
  virtual void StartIndicate(int seat) = 0;
  // What a seat said in the bidding (-1 clears it), and the header's highest bid.
  virtual void ShowSeatBid(int seat, int bid) = 0;
  virtual void ShowAuctionHighBid(int bid) = 0;
  // The bidding is over: the bidder lays its hidden trump.
  virtual void HukumSelecting(int bidder) = 0;
  virtual bool ChoosingHiddenTrump() const = 0;
  virtual void HukamSelected(CardCell* cell, int seat) = 0;
  // The face-down card's view, handed over when the trump is called (null when none lies).
  virtual CardCell* TakeHiddenCard() = 0;
  virtual void ShowTrumpIndicator(CardType suit) = 0;
  virtual void NoteTrickTaken(int seat, int points) = 0;
  virtual void UpdateScore(int seat, bool isLast) = 0;
  virtual void StartResult() = 0;
  // The seats' views are cleared for the next deal.
  virtual void ClearSeats() = 0;
};

struct MatchContext {
  model::Match match;
  RobotMove robots{match};
  std::array<std::unique_ptr<SeatPlayer>, model::kSeats> seats;
  // The CARD record of each card of the current deal, by card.
  std::array<CardPtr, model::kDeckSize> cards;
  ObserverList* events = nullptr;
  // The screen's controller, which the table reports to.
  TableHost* host = nullptr;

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
