/*
 * Picks bids and cards for the computer players by fixed scans of a hand, with no look-ahead.
 * ChooseFrom splits into leading and following, and following splits again on whether the led suit
 * is held. A kNoCard from a non-empty hand asks the caller to have the trump revealed and then ask
 * again. The scans take the first or last match in list order, so reordering a hand can change the
 * card played. The rules are static and take their inputs as arguments, which lets PlayOut in the
 * search run them on its own matches.
 */
#include "robots/robot_move.hpp"

#include <algorithm>
#include <array>

#include "engine/random.hpp"

using model::kNoCard;
using model::SuitOf;
using model::ValueOf;

namespace {

template <class Pred>
model::Card FirstWhere(const model::Hand& hand, Pred pred) {
  for (model::Card c : hand)
    if (pred(c)) return c;
  return kNoCard;
}

template <class Pred>
model::Card LastWhere(const model::Hand& hand, Pred pred) {
  for (int i = hand.size() - 1; i >= 0; --i)
    if (pred(hand[i])) return hand[i];
  return kNoCard;
}

}  // namespace

model::Card RobotMove::NextHighCard(Card c, const Hand& hand) {
  // In an ascending suit this is the cheapest card at or above c: from 3, 6, 8 against a 5 it
  // gives the 6.
  return FirstWhere(hand, [&](Card h) { return SuitOf(h) == SuitOf(c) && ValueOf(h) >= ValueOf(c); });
}

model::Card RobotMove::NextLowCard(Card c, const Hand& hand) {
  // In an ascending suit this finds the lowest card, not the one nearest below c: from 2, 4, 7
  // against a 5 it gives the 2.
  return FirstWhere(hand, [&](Card h) { return SuitOf(h) == SuitOf(c) && ValueOf(h) <= ValueOf(c); });
}

model::Card RobotMove::HighCardOfSameSuit(Card c, const Hand& hand) {
  return LastWhere(hand, [&](Card h) { return SuitOf(h) == SuitOf(c); });
}

bool RobotMove::isCardExist(const Hand& hand, CardType suit) { return hand.HasSuit(suit); }

const model::TrickCard* RobotMove::GetPartnerCard(const Trick& trick, int seat) {
  return trick.Of(model::Partner(seat));
}

model::Card RobotMove::GetHukamCard(const Hand& hand, CardType trump) {
  if (Card t = FirstWhere(hand, [&](Card h) { return SuitOf(h) == trump; }); t != kNoCard) return t;
  return hand.empty() ? kNoCard : hand[0];
}

model::Card RobotMove::GetLastTurnCard(const Hand& hand, const Trick& trick, CardType trump, int seat) {
  const model::TrickCard* partner = GetPartnerCard(trick, seat);
  // Winning is judged by the led-suit highlight alone, so a trump played after the partner
  // does not stop the robot from giving away its best card.
  if (!partner || !partner->high) return kNoCard;
  Hand byValue = hand;
  byValue.Sort();
  std::array<Card, model::kHandSize> copy{};
  std::copy(byValue.begin(), byValue.end(), copy.begin());
  // Stable, so among equal values the suit order S, F, L, K decides and the later suit goes.
  std::stable_sort(copy.begin(), copy.begin() + byValue.size(),
                   [](Card a, Card b) { return ValueOf(a) < ValueOf(b); });
  Hand ordered;
  for (int i = 0; i < byValue.size(); ++i) ordered.Add(copy[static_cast<size_t>(i)]);
  // Ascending order makes the last match the most valuable one. Trumps are given away only when
  // nothing else is held.
  if (Card best = LastWhere(ordered, [&](Card h) { return SuitOf(h) != trump; }); best != kNoCard) return best;
  return LastWhere(ordered, [&](Card h) { return SuitOf(h) == trump; });
}

model::Card RobotMove::getSameSuitUsinPartnerCard(const Hand& hand, const Trick& trick, int seat) {
  // Needs at least one card in the trick, since both the led card and the previous card are read
  // without a check.
  const Card led = trick[0].card;
  const int n = trick.size();
  const bool prevHigh = n == 3 && trick[2].high;
  const model::TrickCard* partner = GetPartnerCard(trick, seat);
  // With the partner high and the card just before not high, the robot saves its strength and
  // plays low.
  if (partner && partner->high && !prevHigh) {
    if (Card low = NextLowCard(led, hand); low != kNoCard) return low;
    return NextHighCard(led, hand);
  }
  Card c = NextHighCard(led, hand);
  if (c == kNoCard) c = NextLowCard(led, hand);
  // Measured against the led card and the card just before, not the high card, so the
  // robot may beat the previous card while still losing to a higher one earlier in the trick.
  const Card prev = trick[n - 1].card;
  // Led 3, previous 6 of the same suit, hand 4, 5, 8: c is the 4, which the 6 beats, so the 8 is
  // played. Without the 8 the low scan gives the 4; it cannot come up empty, because c itself
  // matches.
  if (c != kNoCard && SuitOf(prev) == SuitOf(c) && ValueOf(prev) >= ValueOf(c)) {
    if (Card above = NextHighCard(prev, hand); above != kNoCard) return above;
    return NextLowCard(prev, hand);
  }
  return c;
}

model::Card RobotMove::GetPlayerCardWhenFirstTurn(const Hand& hand, CardType trump) {
  auto nonTrump = [&](Card h) { return SuitOf(h) != trump; };
  // From here on at least one non-trump card is held, so the final scan always finds a card.
  if (FirstWhere(hand, nonTrump) == kNoCard) return hand.empty() ? kNoCard : hand[0];
  if (Card top = FirstWhere(hand, [&](Card h) { return ValueOf(h) == 8 && nonTrump(h); }); top != kNoCard) return top;
  // Without a side-suit 8, a trump is led before any weaker side card.
  if (Card t = FirstWhere(hand, [&](Card h) { return SuitOf(h) == trump; }); t != kNoCard) return t;
  return LastWhere(hand, nonTrump);
}

model::Card RobotMove::GetPlayerCardWhenOtherTurn(const Hand& hand, const Trick& trick, CardType trump,
                                                  bool hukamOpen, int seat) {
  const Card led = trick[0].card;
  if (isCardExist(hand, SuitOf(led))) {
    if (trick.size() == 1) return HighCardOfSameSuit(led, hand);
    return getSameSuitUsinPartnerCard(hand, trick, seat);
  }
  if (!hukamOpen) return kNoCard;
  // Playing last, the robot may throw points onto the partner's trick; otherwise it falls through
  // to trumping.
  if (trick.size() == 3)
    if (Card discard = GetLastTurnCard(hand, trick, trump, seat); discard != kNoCard) return discard;
  return GetHukamCard(hand, trump);
}

model::Card RobotMove::ChooseFrom(const Hand& hand, const Trick& trick, CardType trump, bool hukamOpen, int seat) {
  if (hand.empty()) return kNoCard;
  if (trick.empty()) return GetPlayerCardWhenFirstTurn(hand, trump);
  return GetPlayerCardWhenOtherTurn(hand, trick, trump, hukamOpen, seat);
}

model::Card RobotMove::Choose(int id) const {
  return ChooseFrom(match_->hand(id), match_->trick(), match_->trump(), match_->trumpCalled(), id);
}

model::Card RobotMove::RobotChooseCard(int id) {
  CurrentRoboId = id;
  return Choose(id);
}

int32_t RobotMove::ValueTotal(const Hand& hand) {
  int32_t total = 0;
  // The first half of the list is what was dealt before the bidding.
  for (int i = 0; i < hand.size() / 2; ++i) total += ValueOf(hand[i]);
  return total;
}

int32_t RobotMove::getCardValueTotal(int id) const { return ValueTotal(match_->hand(id)); }

int32_t RobotMove::BidFor(const Hand& hand, int32_t bidRound, int32_t highest, int32_t bidder, int seat,
                          engine::Pcg32& draws) {
  if (bidRound != 1) return 0;
  const int32_t total = ValueTotal(hand);
  // The draw adds 0 to 2, so the bands give 22 to 24, 19 to 21 and 16 to 18. A total of 23 with a
  // draw of 1 makes 20: against a highest bid of 20 it bids 21, against 21 it passes. The draw is
  // taken before the pass checks, so a first-round call uses one even when it passes.
  const int32_t base = total >= 26 ? 22 : total >= 21 ? 19 : 16;
  const int32_t drawn = base + static_cast<int32_t>(draws.Below(3));
  // Never raises the partner: the team already holds the contract.
  if (highest > drawn || bidder == model::Partner(seat)) return 0;
  return drawn == highest ? highest + 1 : drawn;
}

int32_t RobotMove::DecideBid(int id, engine::Pcg32& draws) const {
  return BidFor(match_->hand(id), match_->bidRound(), match_->highestBid(), match_->bidder(), id, draws);
}
