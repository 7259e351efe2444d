#include "robots/robot_move.hpp"

#include <algorithm>
#include <memory>

#include "engine/random.hpp"
#include "match/card_distribution.hpp"

namespace {

template <class Pred>
CardPtr FirstWhere(const std::vector<CardPtr>& hand, Pred pred) {
  auto it = std::find_if(hand.begin(), hand.end(), [&](const CardPtr& c) { return pred(*c); });
  return it == hand.end() ? nullptr : *it;
}

template <class Pred>
CardPtr LastWhere(const std::vector<CardPtr>& hand, Pred pred) {
  auto it = std::find_if(hand.rbegin(), hand.rend(), [&](const CardPtr& c) { return pred(*c); });
  return it == hand.rend() ? nullptr : *it;
}

CardPtr EmptyCard() { return std::make_shared<CARD>(); }

}  // namespace

CardPtr RobotMove::NextHighCard(const CARD& c, const std::vector<CardPtr>& hand) {
  return FirstWhere(hand, [&](const CARD& h) { return h.card_type == c.card_type && h.card_value >= c.card_value; });
}

CardPtr RobotMove::NextLowCard(const CARD& c, const std::vector<CardPtr>& hand) {
  return FirstWhere(hand, [&](const CARD& h) { return h.card_type == c.card_type && h.card_value <= c.card_value; });
}

CardPtr RobotMove::HighCardOfSameSuit(const CARD& c, const std::vector<CardPtr>& hand) {
  return LastWhere(hand, [&](const CARD& h) { return h.card_type == c.card_type; });
}

bool RobotMove::isCardExist(const std::vector<CardPtr>& hand, CardType suit) {
  return FirstWhere(hand, [&](const CARD& h) { return h.card_type == suit; }) != nullptr;
}

CardPtr RobotMove::GetPartnerCard(const std::vector<CardPtr>& trick, int seat) {
  const int32_t partner = CardDistribution::GetPartnerIndex(seat);
  CardPtr found = FirstWhere(trick, [&](const CARD& t) { return t._deckindex == partner; });
  return found ? found : EmptyCard();
}

CardPtr RobotMove::GetHukamCard(const std::vector<CardPtr>& hand, CardType trump) {
  if (CardPtr t = FirstWhere(hand, [&](const CARD& h) { return h.card_type == trump; })) return t;
  return hand.empty() ? nullptr : hand.front();
}

CardPtr RobotMove::GetLastTurnCard(const std::vector<CardPtr>& hand, const std::vector<CardPtr>& trick,
                                   CardType trump, int seat) {
  const CardPtr partner = GetPartnerCard(trick, seat);
  // Winning is judged by the led-suit highlight alone, so a trump played after the partner
  // does not stop the robot from giving away its best card.
  if (partner->card_value <= 0 || !partner->isHigh) return EmptyCard();
  std::vector<CardPtr> byValue = hand;
  CardDistribution::SortCardList1(byValue);
  // Stable, so among equal values the suit order S, F, L, K decides and the later suit goes.
  std::stable_sort(byValue.begin(), byValue.end(),
                   [](const CardPtr& a, const CardPtr& b) { return a->card_value < b->card_value; });
  if (CardPtr best = LastWhere(byValue, [&](const CARD& h) { return h.card_type != trump; })) return best;
  return LastWhere(byValue, [&](const CARD& h) { return h.card_type == trump; });
}

CardPtr RobotMove::getSameSuitUsinPartnerCard(const std::vector<CardPtr>& hand, const std::vector<CardPtr>& trick,
                                              int seat) {
  const CARD& led = *trick.front();
  const size_t n = trick.size();
  const bool prevHigh = n == 3 && trick[2]->isHigh;
  if (GetPartnerCard(trick, seat)->isHigh && !prevHigh) {
    if (CardPtr low = NextLowCard(led, hand)) return low;
    return NextHighCard(led, hand);
  }
  CardPtr c = NextHighCard(led, hand);
  if (!c) c = NextLowCard(led, hand);
  // Measured against the led card and the card just before, not the high card, so the
  // robot may beat the previous card while still losing to a higher one earlier in the trick.
  const CARD& prev = *trick[n - 1];
  if (c && prev.card_type == c->card_type && prev.card_value >= c->card_value) {
    if (CardPtr above = NextHighCard(prev, hand)) return above;
    return NextLowCard(prev, hand);
  }
  return c;
}

CardPtr RobotMove::GetPlayerCardWhenFirstTurn(const std::vector<CardPtr>& hand, CardType trump) {
  auto nonTrump = [&](const CARD& h) { return h.card_type != trump; };
  if (!FirstWhere(hand, nonTrump)) return hand.empty() ? nullptr : hand.front();
  if (CardPtr top = FirstWhere(hand, [&](const CARD& h) { return h.card_value == 8 && nonTrump(h); })) return top;
  if (CardPtr t = FirstWhere(hand, [&](const CARD& h) { return h.card_type == trump; })) return t;
  return LastWhere(hand, nonTrump);
}

CardPtr RobotMove::GetPlayerCardWhenOtherTurn(const std::vector<CardPtr>& hand, const std::vector<CardPtr>& trick,
                                              CardType trump, bool hukamOpen, int seat) {
  const CARD& led = *trick.front();
  if (isCardExist(hand, led.card_type)) {
    if (trick.size() == 1) return HighCardOfSameSuit(led, hand);
    return getSameSuitUsinPartnerCard(hand, trick, seat);
  }
  if (!hukamOpen) return nullptr;
  if (trick.size() == 3) {
    CardPtr discard = GetLastTurnCard(hand, trick, trump, seat);
    if (discard && discard->card_value > 0) return discard;
  }
  return GetHukamCard(hand, trump);
}

CardPtr RobotMove::Choose(int id) const {
  const std::vector<CardPtr>& hand = table_.Hand(id);
  if (hand.empty()) return nullptr;
  const std::vector<CardPtr>& trick = table_.Trick();
  if (trick.empty()) return GetPlayerCardWhenFirstTurn(hand, table_.Trump());
  return GetPlayerCardWhenOtherTurn(hand, trick, table_.Trump(), table_.IsHukamOpen(), id);
}

CardPtr RobotMove::RobotChooseCard(int id) {
  CurrentRoboId = id;
  if (CardPtr card = Choose(id)) return card;
  // With cards in hand every rule but the reveal finds one; an empty hand has nothing to
  // play and nothing to ask for.
  if (!table_.Hand(id).empty()) table_.OpenHukam(CurrentRoboId);
  return EmptyCard();
}

int32_t RobotMove::ValueTotal(const std::vector<CardPtr>& hand) {
  int32_t total = 0;
  // The first half of the list is what was dealt before the bidding.
  for (size_t i = 0; i < hand.size() / 2; ++i) total += hand[i]->card_value;
  return total;
}

int32_t RobotMove::getCardValueTotal(int id) { return ValueTotal(table_.Hand(id)); }

int32_t RobotMove::DecideBid(int id) const {
  if (table_.BidRound() != 1) return 0;
  const int32_t total = ValueTotal(table_.Hand(id));
  const int32_t base = total >= 26 ? 22 : total >= 21 ? 19 : 16;
  const int32_t drawn = engine::Random::Range(base, base + 3);
  const int32_t highest = table_.HighestBid();
  // Never raises the partner: the team already holds the contract.
  if (highest > drawn || table_.HighestBidderId() == CardDistribution::GetPartnerIndex(id)) return 0;
  return drawn == highest ? highest + 1 : drawn;
}

void RobotMove::MadeBet(int id) { table_.BidSelected(DecideBid(id), id); }
