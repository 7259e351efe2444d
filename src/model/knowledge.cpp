/*
 * Copies out of a match what one seat is entitled to see, and builds whole matches back from such
 * a view. Of is the gate through which the match's private state is read. Unseen and UnseenCount
 * then tell a caller which cards to spread and how many each seat takes, and Complete joins such a
 * fill with the view into a Match. Equality and Digest cover the same fields, so a field added to
 * the view belongs in Of and in both of them.
 */
#include "model/knowledge.hpp"

#include <algorithm>

namespace model {

namespace {
constexpr uint32_t kWholeDeck = 0xFFFFFFFFu;

uint32_t MaskOf(const Hand& h) {
  uint32_t m = 0;
  // Bit c stands for card c; masking with 31 keeps the shift inside the 32-bit word.
  for (Card c : h) m |= 1u << (c & 31);
  return m;
}

bool SameTrick(const Trick& a, const Trick& b) {
  if (a.size() != b.size()) return false;
  for (int i = 0; i < a.size(); ++i)
    if (a[i].seat != b[i].seat || a[i].card != b[i].card || a[i].high != b[i].high) return false;
  return true;
}

// FNV-1a, a byte at a time: small, and the same on every platform.
struct Fnv {
  uint64_t h = 1469598103934665603ULL;
  void Add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFFu;
      h *= 1099511628211ULL;
    }
  }
};
}  // namespace

// Tests only the follow-suit rule: turn, phase and a full trick are left to the caller, unlike
// Match::LegalPlays.
Hand Knowledge::LegalPlays() const {
  Hand legal;
  for (Card c : own_)
    if (FollowRule(own_, trick_, called_, hiddenLaid_, c) == Refusal::None) legal.Add(c);
  return legal;
}

Knowledge Knowledge::Of(const Match& m, int seat) {
  Knowledge k;
  seat &= 3;
  k.seat_ = seat;
  k.phase_ = m.phase_;
  // Until the second half is dealt a seat holds only the first half of its sorted hand.
  k.whole_ = m.phase_ != Phase::Dealt && m.phase_ != Phase::Bidding && m.phase_ != Phase::HidingTrump;
  const Hand& hand = m.hands_[static_cast<size_t>(seat)];
  if (k.whole_) {
    k.own_ = hand;
  } else {
    for (int i = 0; i < hand.size() && i < kHandSize / 2; ++i) k.own_.Add(hand[i]);
  }
  for (int s = 0; s < kSeats; ++s) k.sizes_[static_cast<size_t>(s)] = m.hands_[static_cast<size_t>(s)].size();
  k.turn_ = m.turn_;
  k.openingTurn_ = m.openingTurn_;
  k.leader_ = m.firstTurn_;
  k.tags_ = m.tags_;
  k.highestBid_ = m.highestBid_;
  k.bidder_ = m.bidder_;
  k.bidRound_ = m.bidRound_;
  k.trick_ = m.trick_;
  k.played_ = m.played_;
  k.playedCount_ = m.playedCount_;
  k.called_ = m.called_;
  k.pending_ = m.pending_;
  k.asker_ = m.asker_;
  k.trump_ = m.trump_;
  k.hiddenLaid_ = m.hidden_ != kNoCard;
  if (k.hiddenLaid_ && seat == m.bidder_) k.ownHidden_ = m.hidden_;
  // hiddenCard_ outlives hidden_: once the trump is turned up hidden_ is empty while hiddenCard_
  // still names the card, which tells a shown trump from none laid.
  if (!k.hiddenLaid_ && m.hiddenCard_ != kNoCard) {
    k.shown_ = m.hiddenCard_;
    k.shownHeld_ = m.bidder_ >= 0 && m.hands_[static_cast<size_t>(m.bidder_)].Contains(k.shown_);
  }
  // Every collected trick took four cards, so the history falls into tricks by fours.
  for (int i = 0; i < m.playedCount_; ++i) {
    // For i = 6 the remainder is 2, so the lead is entry 4. Cards still on the table count too,
    // and a lead compared with itself sets nothing. A seat that discards on a lead of L (2) gets
    // the bit worth 4.
    const PlayedCard& lead = m.played_[static_cast<size_t>(i - i % kSeats)];
    const PlayedCard& p = m.played_[static_cast<size_t>(i)];
    if (SuitOf(p.card) != SuitOf(lead.card))
      k.voids_[static_cast<size_t>(p.seat & 3)] |= static_cast<uint8_t>(1u << static_cast<int>(SuitOf(lead.card)));
  }
  k.score_ = m.score_;
  k.tricks_ = m.tricks_;
  return k;
}

// Before the second deal the seat's own other four cards count as unseen: 4 known leave 28, being
// 4 of its own and 8 for each other seat.
uint32_t Knowledge::Unseen() const {
  uint32_t seen = MaskOf(own_);
  for (int i = 0; i < playedCount_; ++i) seen |= 1u << (played_[static_cast<size_t>(i)].card & 31);
  if (shown_ != kNoCard) seen |= 1u << (shown_ & 31);
  if (ownHidden_ != kNoCard) seen |= 1u << (ownHidden_ & 31);
  return kWholeDeck & ~seen;
}

int Knowledge::UnseenCount(int seat) const {
  seat &= 3;
  const int size = sizes_[static_cast<size_t>(seat)];
  if (seat == seat_) return whole_ ? 0 : std::max(0, size - own_.size());
  // The bidder's shown card is part of its hand size but its place is known: a hand of 5 that
  // includes it has 4 unseen.
  return std::max(0, size - (shownHeld_ && seat == bidder_ ? 1 : 0));
}

Match Knowledge::Complete(const std::array<Hand, kSeats>& fill, Card hidden) const {
  Match m;
  m.phase_ = phase_;
  // What the seat itself knows wins over the hidden argument, and with no card laid the argument
  // is ignored.
  const Card laid = hiddenLaid_ ? (ownHidden_ != kNoCard ? ownHidden_ : hidden) : kNoCard;
  for (int s = 0; s < kSeats; ++s) {
    Hand& h = m.hands_[static_cast<size_t>(s)];
    if (s == seat_) {
      h = own_;
      if (!whole_) {
        for (Card c : fill[static_cast<size_t>(s)]) h.Add(c);
        h.Sort();
      }
    } else {
      h = fill[static_cast<size_t>(s)];
      h.Sort();
      // A shown trump card went back at the end of its owner's list.
      if (shownHeld_ && s == bidder_) h.Add(shown_);
    }
    // The original eight are rebuilt from the cards held, those played and the one laid, such as 5
    // + 2 + 1. The size tests stop a fill that does not fit from overrunning the hand.
    Hand dealt = h;
    for (int i = 0; i < playedCount_; ++i)
      if (played_[static_cast<size_t>(i)].seat == s && dealt.size() < kHandSize)
        dealt.Add(played_[static_cast<size_t>(i)].card);
    if (s == bidder_ && laid != kNoCard && dealt.size() < kHandSize) dealt.Add(laid);
    dealt.Sort();
    m.dealt_[static_cast<size_t>(s)] = dealt;
  }
  m.trick_ = trick_;
  m.tags_ = tags_;
  m.score_ = score_;
  m.firstTurn_ = leader_;
  m.turn_ = turn_;
  m.highestBid_ = highestBid_;
  m.bidder_ = bidder_;
  m.bidRound_ = bidRound_;
  m.hidden_ = laid;
  m.hiddenCard_ = laid != kNoCard ? laid : shown_;
  m.called_ = called_;
  m.pending_ = pending_;
  m.asker_ = asker_;
  m.trump_ = trump_;
  m.tricks_ = tricks_;
  m.openingTurn_ = openingTurn_;
  m.played_ = played_;
  m.playedCount_ = playedCount_;
  return m;
}

bool Knowledge::operator==(const Knowledge& o) const {
  // Only the first playedCount_ entries count: Match::Deal resets the count without clearing the
  // list, so older cards may lie beyond it.
  if (playedCount_ != o.playedCount_) return false;
  for (int i = 0; i < playedCount_; ++i)
    if (played_[static_cast<size_t>(i)].seat != o.played_[static_cast<size_t>(i)].seat ||
        played_[static_cast<size_t>(i)].card != o.played_[static_cast<size_t>(i)].card)
      return false;
  return seat_ == o.seat_ && phase_ == o.phase_ && own_ == o.own_ && whole_ == o.whole_ && sizes_ == o.sizes_ &&
         turn_ == o.turn_ && openingTurn_ == o.openingTurn_ && leader_ == o.leader_ && tags_ == o.tags_ &&
         highestBid_ == o.highestBid_ && bidder_ == o.bidder_ && bidRound_ == o.bidRound_ &&
         SameTrick(trick_, o.trick_) && called_ == o.called_ && pending_ == o.pending_ && asker_ == o.asker_ &&
         trump_ == o.trump_ && hiddenLaid_ == o.hiddenLaid_ && ownHidden_ == o.ownHidden_ && shown_ == o.shown_ &&
         shownHeld_ == o.shownHeld_ && voids_ == o.voids_ && score_ == o.score_ && tricks_ == o.tricks_;
}

uint64_t Knowledge::Digest() const {
  Fnv f;
  f.Add(static_cast<uint64_t>(seat_));
  f.Add(static_cast<uint64_t>(phase_));
  for (Card c : own_) f.Add(c);
  f.Add(whole_ ? 1 : 0);
  for (int s : sizes_) f.Add(static_cast<uint64_t>(s));
  f.Add(static_cast<uint64_t>(turn_));
  f.Add(static_cast<uint64_t>(openingTurn_));
  f.Add(static_cast<uint64_t>(leader_));
  // Adding one maps no call yet (-1) to 0 and a pass (0) to 1.
  for (int t : tags_) f.Add(static_cast<uint64_t>(t + 1));
  f.Add(static_cast<uint64_t>(highestBid_));
  f.Add(static_cast<uint64_t>(bidder_ + 1));
  f.Add(static_cast<uint64_t>(bidRound_));
  // Seat, card and high mark take separate bits: seat 2, card 5, high gives 131072 + 10 + 1 =
  // 131083.
  for (const TrickCard& t : trick_) f.Add(static_cast<uint64_t>(t.seat) << 16 | uint64_t{t.card} << 1 | (t.high ? 1 : 0));
  for (int i = 0; i < playedCount_; ++i)
    f.Add(static_cast<uint64_t>(played_[static_cast<size_t>(i)].seat) << 8 | played_[static_cast<size_t>(i)].card);
  f.Add(static_cast<uint64_t>(called_) | static_cast<uint64_t>(pending_) << 1 | static_cast<uint64_t>(hiddenLaid_) << 2 |
        static_cast<uint64_t>(shownHeld_) << 3);
  f.Add(static_cast<uint64_t>(asker_ + 1));
  f.Add(static_cast<uint64_t>(static_cast<int>(trump_) + 1));
  f.Add(ownHidden_);
  f.Add(shown_);
  for (uint8_t v : voids_) f.Add(v);
  f.Add(static_cast<uint64_t>(score_[0]) << 32 | static_cast<uint64_t>(score_[1]));
  f.Add(static_cast<uint64_t>(tricks_));
  return f.h;
}

}  // namespace model
