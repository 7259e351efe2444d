#pragma once
// The computer players' bidding and card play: fixed rules over the seat's own hand, the
// current trick and the trump as far as it is known. They read the match and decide; the seat
// that asked carries the decision out.
#include <cstdint>

#include "model/model.hpp"

namespace engine {
class Pcg32;
}

class RobotMove {
 public:
  using Card = model::Card;
  using Hand = model::Hand;
  using Trick = model::Trick;

  explicit RobotMove(const model::Match& match) : match_(&match) {}

  int32_t CurrentRoboId = 0;

  // The card seat `id` plays, or kNoCard when it cannot follow suit with the trump still hidden:
  // the seat then calls for the reveal and is asked again once the trump is known.
  Card RobotChooseCard(int id);
  // The same choice, without recording the seat.
  Card Choose(int id) const;
  // The seat's bid (0 a pass), drawing from `draws`.
  int32_t DecideBid(int id, engine::Pcg32& draws) const;
  int32_t getCardValueTotal(int id) const;

  // The selection rules, over explicit inputs so each can be checked on its own. Hands are
  // scanned in list order, never by value: a revealed trump card sits at the end of its
  // owner's list, so list order and value order differ. kNoCard means no card matched.
  static Card NextHighCard(Card c, const Hand& hand);
  static Card NextLowCard(Card c, const Hand& hand);
  static Card HighCardOfSameSuit(Card c, const Hand& hand);
  static bool isCardExist(const Hand& hand, CardType suit);
  // The partner's card in the trick, or nullptr when the partner of `seat` has not played.
  static const model::TrickCard* GetPartnerCard(const Trick& trick, int seat);
  static Card GetHukamCard(const Hand& hand, CardType trump);
  // kNoCard when the partner is not winning, telling the caller to trump instead.
  static Card GetLastTurnCard(const Hand& hand, const Trick& trick, CardType trump, int seat);
  static Card getSameSuitUsinPartnerCard(const Hand& hand, const Trick& trick, int seat);
  static Card GetPlayerCardWhenFirstTurn(const Hand& hand, CardType trump);
  // kNoCard when the seat cannot follow suit and must first ask for the trump to be revealed.
  static Card GetPlayerCardWhenOtherTurn(const Hand& hand, const Trick& trick, CardType trump, bool hukamOpen,
                                         int seat);
  // What a seat holding `hand` plays on `trick`: the lead or the follow.
  static Card ChooseFrom(const Hand& hand, const Trick& trick, CardType trump, bool hukamOpen, int seat);
  // The band rule over the seat's hand as it stands during the bidding.
  static int32_t BidFor(const Hand& hand, int32_t bidRound, int32_t highest, int32_t bidder, int seat,
                        engine::Pcg32& draws);

 private:
  static int32_t ValueTotal(const Hand& hand);
  const model::Match* match_;
};
