#pragma once
// The computer players' bidding and card play: fixed rules over the seat's own hand, the
// current trick and the trump as far as it is known.
#include <cstdint>
#include <vector>

#include "match/card.hpp"

// What the robots read of the match, and the two things they may do to it.
class RobotTable {
 public:
  virtual ~RobotTable() = default;
  virtual std::vector<CardPtr>& Hand(int seat) = 0;        // the seat's player_cards, in list order
  virtual const std::vector<CardPtr>& Trick() const = 0;   // the cards on the table, led card first
  virtual CardType Trump() const = 0;                      // N until the hidden trump is revealed
  virtual bool IsHukamOpen() const = 0;
  virtual int32_t HighestBid() const = 0;
  virtual int32_t HighestBidderId() const = 0;
  virtual int32_t BidRound() const = 0;
  virtual void OpenHukam(int seat) = 0;
  virtual void BidSelected(int32_t bid, int seat) = 0;
};

class RobotMove {
 public:
  explicit RobotMove(RobotTable& table) : table_(table) {}

  int32_t CurrentRoboId = 0;

  // The card seat `id` plays: an element of its hand, or an empty card after it has asked for
  // the trump to be revealed.
  CardPtr RobotChooseCard(int id);
  // Decides and reports the seat's bid through BidSelected, exactly once.
  void MadeBet(int id);
  int32_t getCardValueTotal(int id);

  // The same choices without acting on the table, for the user's seat when nobody plays it:
  // Choose returns nullptr where the robot would ask for the reveal; DecideBid draws the bid.
  CardPtr Choose(int id) const;
  int32_t DecideBid(int id) const;

  // The selection rules, over explicit inputs so each can be checked on its own. Hands are
  // scanned in list order, never by value: a revealed trump card sits at the end of its
  // owner's list, so list order and value order differ. nullptr means no card matched.
  static CardPtr NextHighCard(const CARD& c, const std::vector<CardPtr>& hand);
  static CardPtr NextLowCard(const CARD& c, const std::vector<CardPtr>& hand);
  static CardPtr HighCardOfSameSuit(const CARD& c, const std::vector<CardPtr>& hand);
  static bool isCardExist(const std::vector<CardPtr>& hand, CardType suit);
  // An empty card (value 0, not high) when the partner of `seat` has not played in the trick.
  static CardPtr GetPartnerCard(const std::vector<CardPtr>& trick, int seat);
  static CardPtr GetHukamCard(const std::vector<CardPtr>& hand, CardType trump);
  // An empty card when the partner is not winning, telling the caller to trump instead.
  static CardPtr GetLastTurnCard(const std::vector<CardPtr>& hand, const std::vector<CardPtr>& trick,
                                 CardType trump, int seat);
  static CardPtr getSameSuitUsinPartnerCard(const std::vector<CardPtr>& hand, const std::vector<CardPtr>& trick,
                                            int seat);
  static CardPtr GetPlayerCardWhenFirstTurn(const std::vector<CardPtr>& hand, CardType trump);
  // nullptr when the seat cannot follow suit and must first ask for the trump to be revealed.
  static CardPtr GetPlayerCardWhenOtherTurn(const std::vector<CardPtr>& hand, const std::vector<CardPtr>& trick,
                                            CardType trump, bool hukamOpen, int seat);

 private:
  static int32_t ValueTotal(const std::vector<CardPtr>& hand);

  RobotTable& table_;
};
