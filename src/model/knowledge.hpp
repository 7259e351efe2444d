#pragma once
// What one seat may know of a match, and nothing more: its own cards (only the four dealt before
// the bidding until the second half arrives), every card played and by whom, the bids, the trump
// once it lies face up, the hidden card only for the seat that laid it, and the suits each seat
// has shown it lacks. A player that decides from this view alone cannot peek, whatever it does.
#include <array>
#include <cstdint>

#include "model/model.hpp"

namespace model {

class Knowledge {
 public:
  // The view of `seat` of the match as it stands.
  static Knowledge Of(const Match& m, int seat);

  int seat() const { return seat_; }
  Phase phase() const { return phase_; }
  // The seat's cards in list order: during the bidding and the choice of the hidden trump only the
  // first half of its sorted hand has been dealt.
  const Hand& own() const { return own_; }
  bool wholeHandSeen() const { return whole_; }
  // The cards each seat holds now (the table can count them).
  int handSize(int seat) const { return sizes_[static_cast<size_t>(seat & 3)]; }
  int turn() const { return turn_; }
  int openingTurn() const { return openingTurn_; }
  int tag(int seat) const { return tags_[static_cast<size_t>(seat & 3)]; }
  int highestBid() const { return highestBid_; }
  int bidder() const { return bidder_; }
  int bidRound() const { return bidRound_; }
  const Trick& trick() const { return trick_; }
  const PlayedCard* played() const { return played_.data(); }
  int playedCount() const { return playedCount_; }
  bool trumpCalled() const { return called_; }
  bool revealPending() const { return pending_; }
  int revealAsker() const { return asker_; }
  CardType trump() const { return trump_; }
  // A card lies face down: the trump is laid and not shown yet.
  bool hiddenLaid() const { return hiddenLaid_; }
  // The face-down card, for the seat that laid it; kNoCard for everyone else.
  Card ownHidden() const { return ownHidden_; }
  // The laid card once it lies face up; kNoCard before.
  Card shownTrumpCard() const { return shown_; }
  // The shown card is back in the bidder's hand and not played yet: everyone knows where it is.
  bool shownCardHeld() const { return shownHeld_; }
  // The suits `seat` has shown it holds none of (it played another on their lead), as bits by suit.
  uint8_t voids(int seat) const { return voids_[static_cast<size_t>(seat & 3)]; }
  bool Void(int seat, CardType suit) const {
    return suit != CardType::N && (voids(seat) >> static_cast<int>(suit)) & 1u;
  }
  int score(int team) const { return score_[static_cast<size_t>(team & 1)]; }
  int tricksCollected() const { return tricks_; }

  // The seat's own cards that the rules let it play on the trick as it lies (empty when it must
  // call for the trump first), in hand order.
  Hand LegalPlays() const;
  // The cards whose place this seat cannot know, by card.
  uint32_t Unseen() const;
  // How many of the unseen cards each seat holds, and whether one more lies face down unseen.
  int UnseenCount(int seat) const;
  bool HiddenUnseen() const { return hiddenLaid_ && ownHidden_ == kNoCard; }
  // A match this view could be part of: `fill[s]` the unseen cards of seat s (for this seat, the
  // half not dealt yet), `hidden` the face-down card when this seat does not know it. Fills that
  // do not fit the view give a match that is not one; callers sample fits.
  Match Complete(const std::array<Hand, kSeats>& fill, Card hidden) const;
  // Two views are equal when a seat would know exactly the same.
  bool operator==(const Knowledge&) const;
  // The same for equal views: a decision's random stream is drawn from it.
  uint64_t Digest() const;

 private:
  int seat_ = 0;
  Phase phase_ = Phase::Over;
  Hand own_;
  bool whole_ = false;
  std::array<int, kSeats> sizes_{};
  int turn_ = 0;
  int openingTurn_ = 0;
  int leader_ = 0;
  std::array<int, kSeats> tags_{-1, -1, -1, -1};
  int highestBid_ = 0;
  int bidder_ = -1;
  int bidRound_ = 0;
  Trick trick_;
  std::array<PlayedCard, kDeckSize> played_{};
  int playedCount_ = 0;
  bool called_ = false;
  bool pending_ = false;
  int asker_ = -1;
  CardType trump_ = CardType::N;
  bool hiddenLaid_ = false;
  Card ownHidden_ = kNoCard;
  Card shown_ = kNoCard;
  bool shownHeld_ = false;
  std::array<uint8_t, kSeats> voids_{};
  std::array<int, 2> score_{};
  int tricks_ = 0;
};

}  // namespace model
