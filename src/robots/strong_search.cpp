/*
 * Guesses the cards a seat cannot see and plays a match on from such a guess. SampleDeal turns a
 * view into a Deal, the search completes that into a Match, PlayOut drives the match phase by
 * phase, and Outcome reduces its end to a number that can be summed over deals. Randomness comes
 * from the generator passed in, so the same view and generator state give the same deal.
 */
#include "robots/strong_search.hpp"

#include <algorithm>

#include "engine/random.hpp"
#include "robots/robot_move.hpp"

using model::Card;
using model::Hand;
using model::kNoCard;
using model::kSeats;
using model::Knowledge;
using model::Match;
using model::Phase;

namespace strong {

namespace {
constexpr int kHiddenOwner = kSeats;  // the face-down card, dealt like a fifth seat
constexpr int kAttempts = 48;

// The highest card of the viewer's first half: its unseen half lies above it.
int OwnCeiling(const Knowledge& view) {
  int top = -1;
  for (Card c : view.own()) top = std::max(top, static_cast<int>(c));
  // An empty hand gives -1, which every card lies above.
  return top;
}

// Whether `owner` may hold `c` by suit and order alone; the callers check separately how many
// places are left. A viewer who has seen the whole hand can be given nothing more.
bool Allowed(const Knowledge& view, int owner, Card c, int ceiling) {
  if (owner == kHiddenOwner) return true;
  if (owner == view.seat()) return view.wholeHandSeen() ? false : static_cast<int>(c) > ceiling;
  return !view.Void(owner, model::SuitOf(c));
}

// The laid card was one of the four lowest of its layer's eight.
bool HiddenFits(const Knowledge& view, const Deal& deal) {
  if (!view.HiddenUnseen()) return true;
  const int bidder = view.bidder();
  if (bidder < 0) return true;
  // Rebuilds the bidder's hand as it stood before the laying: the cards dealt to it here, those it
  // has played, and the laid card.
  Hand original = deal.fill[static_cast<size_t>(bidder)];
  for (int i = 0; i < view.playedCount(); ++i)
    if (view.played()[i].seat == bidder && original.size() < model::kHandSize) original.Add(view.played()[i].card);
  // The laid card needs a place of its own, so a hand already full without it cannot fit.
  if (original.size() >= model::kHandSize) return false;
  original.Add(deal.hidden);
  original.Sort();
  for (int i = 0; i < model::kHandSize / 2 && i < original.size(); ++i)
    if (original[i] == deal.hidden) return true;
  return false;
}

void Give(Deal& deal, int owner, Card c) {
  if (owner == kHiddenOwner)
    deal.hidden = c;
  else
    deal.fill[static_cast<size_t>(owner)].Add(c);
}
}  // namespace

Deal SampleDeal(const Knowledge& view, engine::Pcg32& draws) {
  std::array<Card, model::kDeckSize> cards{};
  int n = 0;
  // Bit i of the mask stands for card i. Each step takes the lowest set bit and clears it: a mask
  // of binary 10100 yields cards 2 and 4.
  for (uint32_t m = view.Unseen(); m; m &= m - 1) cards[static_cast<size_t>(n++)] = static_cast<Card>(__builtin_ctz(m));
  std::array<int, kSeats + 1> need{};
  for (int s = 0; s < kSeats; ++s) need[static_cast<size_t>(s)] = view.UnseenCount(s);
  need[kHiddenOwner] = view.HiddenUnseen() ? 1 : 0;
  const int ceiling = OwnCeiling(view);

  Deal fallback;
  bool haveFallback = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A full shuffle for each attempt, so a retry after a dead end takes a different path.
    for (int i = n - 1; i > 0; --i) std::swap(cards[static_cast<size_t>(i)], cards[draws.Below(static_cast<uint32_t>(i + 1))]);
    // The cards with the fewest possible owners go first, so the open choices come last.
    std::array<int, model::kDeckSize> owners{};
    for (int i = 0; i < n; ++i)
      for (int o = 0; o <= kHiddenOwner; ++o)
        if (need[static_cast<size_t>(o)] > 0 && Allowed(view, o, cards[static_cast<size_t>(i)], ceiling))
          ++owners[static_cast<size_t>(i)];
    std::array<int, model::kDeckSize> order{};
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    // Stable, so cards with equally many owners keep their shuffled order and ties stay random.
    std::stable_sort(order.begin(), order.begin() + n,
                     [&](int a, int b) { return owners[static_cast<size_t>(a)] < owners[static_cast<size_t>(b)]; });
    Deal deal;
    std::array<int, kSeats + 1> left = need;
    bool ok = true;
    for (int k = 0; k < n && ok; ++k) {
      const Card c = cards[static_cast<size_t>(order[static_cast<size_t>(k)])];
      int room = 0;
      // Counts the free places among the owners that may take this card. With 3 left for one seat
      // and 2 for another, room is 5: a pick of 0 to 2 lands on the first, 3 or 4 on the second.
      for (int o = 0; o <= kHiddenOwner; ++o)
        if (left[static_cast<size_t>(o)] > 0 && Allowed(view, o, c, ceiling)) room += left[static_cast<size_t>(o)];
      // Earlier cards filled every place this one could go, so the attempt is dropped and the
      // cards are shuffled again.
      if (room == 0) {
        ok = false;
        break;
      }
      // An owner in proportion to the places it has left: every fitting deal stays possible.
      int pick = static_cast<int>(draws.Below(static_cast<uint32_t>(room)));
      for (int o = 0; o <= kHiddenOwner; ++o) {
        if (left[static_cast<size_t>(o)] <= 0 || !Allowed(view, o, c, ceiling)) continue;
        pick -= left[static_cast<size_t>(o)];
        if (pick < 0) {
          Give(deal, o, c);
          --left[static_cast<size_t>(o)];
          break;
        }
      }
    }
    if (!ok) continue;
    if (HiddenFits(view, deal)) return deal;
    // The first deal that honours the suits but not the laid card's rank is kept, in case no
    // attempt meets both.
    if (!haveFallback) {
      fallback = deal;
      haveFallback = true;
    }
  }
  if (haveFallback) return fallback;
  // No deal honours the suits: the counts alone, so the search still has a match to play.
  Deal deal;
  // Fills the owners in turn from the last shuffle without asking Allowed.
  std::array<int, kSeats + 1> left = need;
  int o = 0;
  for (int i = 0; i < n; ++i) {
    while (o <= kHiddenOwner && left[static_cast<size_t>(o)] <= 0) ++o;
    if (o > kHiddenOwner) break;
    Give(deal, o, cards[static_cast<size_t>(i)]);
    --left[static_cast<size_t>(o)];
  }
  return deal;
}

// The `dealt` mask catches a card given twice, and comparing it with the unseen cards at the end
// catches a missing or foreign one. The range test must come before the shift, which is undefined
// for a count beyond the mask's width.
bool Fits(const Knowledge& view, const Deal& deal) {
  uint32_t dealt = 0;
  const int ceiling = OwnCeiling(view);
  for (int s = 0; s < kSeats; ++s) {
    const Hand& h = deal.fill[static_cast<size_t>(s)];
    if (h.size() != view.UnseenCount(s)) return false;
    for (Card c : h) {
      if (c >= model::kDeckSize || (dealt >> c & 1u) || !Allowed(view, s, c, ceiling)) return false;
      dealt |= 1u << c;
    }
  }
  if (view.HiddenUnseen()) {
    if (deal.hidden >= model::kDeckSize || (dealt >> deal.hidden & 1u)) return false;
    dealt |= 1u << deal.hidden;
  } else if (deal.hidden != kNoCard) {
    return false;
  }
  return dealt == view.Unseen() && HiddenFits(view, deal);
}

// Scores each candidate's suit over the whole hand, though only the first four cards may be laid.
// Each card of the suit adds 16 plus its weight, so length counts most: a card of 2 points and
// value 5 adds 16 + 8 + 5 = 29. An empty hand gives kNoCard.
Card LikelyHiddenChoice(const Hand& hand) {
  Card best = hand.empty() ? kNoCard : hand[0];
  int bestScore = -1;
  for (int i = 0; i < hand.size() && i < model::kHandSize / 2; ++i) {
    const CardType suit = model::SuitOf(hand[i]);
    int score = 0;
    for (Card c : hand)
      if (model::SuitOf(c) == suit) score += 16 + 4 * model::PointsOf(c) + model::ValueOf(c);
    // Of one suit the first (lowest) is laid: it keeps the better cards to play.
    if (score > bestScore) {
      bestScore = score;
      best = hand[i];
    }
  }
  return best;
}

// Changes `m` in place. Where the rules refuse every move tried, it returns early with the match
// short of Phase::Over.
void PlayOut(Match& m, engine::Pcg32& draws, int self) {
  // Enough steps for a whole match many times over: a position the rules cannot go on from
  // ends the playout instead of spinning.
  for (int step = 0; step < 400; ++step) {
    switch (m.phase()) {
      case Phase::Dealt:
        m.StartBidding();
        break;
      case Phase::Bidding: {
        const int seat = m.turn();
        int bid = RobotMove::BidFor(m.hand(seat), m.bidRound(), m.highestBid(), m.bidder(), seat, draws);
        // Tries the rule's bid, then a pass, then the lowest raise. The chain stops at the first
        // one accepted, so one bid is made per step.
        if (m.Bid(seat, bid) != model::Refusal::None && m.Bid(seat, 0) != model::Refusal::None &&
            m.Bid(seat, std::max(model::kMinBid, m.highestBid() + 1)) != model::Refusal::None)
          return;
        break;
      }
      case Phase::HidingTrump: {
        const int bidder = m.bidder();
        if (bidder < 0) return;
        const Hand& hand = m.hand(bidder);
        const Card laid = bidder == self ? LikelyHiddenChoice(hand) : hand[0];
        if (m.HideTrump(bidder, laid) != model::Refusal::None && m.HideTrump(bidder, hand[0]) != model::Refusal::None)
          return;
        break;
      }
      case Phase::SecondDeal:
        m.StartPlay();
        break;
      case Phase::Playing: {
        // A pending reveal and a full trick are settled before the turn is read, since no seat can
        // play until then.
        if (m.revealPending()) {
          m.ShowTrump();
          break;
        }
        if (m.trick().full()) {
          m.Collect();
          break;
        }
        const int seat = m.turn();
        if (m.hand(seat).empty()) return;  // a seat left without a card ends the match
        Card c = RobotMove::ChooseFrom(m.hand(seat), m.trick(), m.trump(), m.trumpCalled(), seat);
        // The seat cannot follow suit and the trump is still hidden. The trump is called and shown
        // at once, so the second choice is made with it known.
        if (c == kNoCard) {
          if (m.Reveal(seat) != model::Refusal::None) return;
          m.ShowTrump();
          c = RobotMove::ChooseFrom(m.hand(seat), m.trick(), m.trump(), m.trumpCalled(), seat);
        }
        if (m.Play(seat, c) != model::Refusal::None) {
          // A refused choice gives way to the first legal card, which keeps the playout going.
          const Hand legal = m.LegalPlays(seat);
          if (legal.empty() || m.Play(seat, legal[0]) != model::Refusal::None) return;
        }
        break;
      }
      case Phase::Over:
        return;
    }
  }
}

// Team 0 is the side UserTeamWon reports on, so for the other team a win is its opposite. A match
// without a bidder counts as won by neither. A win with 15 points gives 1015, a loss with 20 gives
// 20.
int Outcome(const Match& m, int team) {
  const bool won = m.bidder() >= 0 && (m.UserTeamWon() == (team == 0));
  return (won ? kWonOutcome : 0) + m.score(team);
}

}  // namespace strong
