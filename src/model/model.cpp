/*
 * Holds the rules and state of a four-seat trick game with a hidden trump. A match runs through
 * Deal, StartBidding, Bid until NextBidStep closes the bidding, HideTrump and StartPlay, then four
 * cards and a Collect for each trick until the phase is Over. Reveal and ShowTrump form a pair
 * that halts play in between. A refused move returns its Refusal before any field changes. The
 * free functions for following suit, winner and points take plain values, so a seat's view can
 * apply the same rules without a Match.
 */
#include "model/model.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>


CardType SuitOfName(std::string_view name) {
  if (name.find('F') != std::string_view::npos) return CardType::F;
  if (name.find('K') != std::string_view::npos) return CardType::K;
  if (name.find('S') != std::string_view::npos) return CardType::S;
  return CardType::L;
}

int32_t ValueOfName(std::string_view name) {
  if (name.size() < 3) return -1;
  const char* first = name.data() + 2;
  const char* last = name.data() + name.size();
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // Both tests matter: S_x has no digits and sets ec, while S_5x stops before the end; either
  // gives -1.
  if (ec != std::errc() || ptr != last) return -1;
  return v;
}

const char* SuitLetter(CardType t) {
  switch (t) {
    case CardType::S: return "S";
    case CardType::F: return "F";
    case CardType::L: return "L";
    case CardType::K: return "K";
    case CardType::N: return "N";
  }
  return "N";
}

namespace model {

std::string NameOf(Card c) {
  if (c >= kDeckSize) return "?";
  std::string name = SuitLetter(SuitOf(c));
  name += '_';
  name += static_cast<char>('0' + ValueOf(c));
  return name;
}

std::string ValueLabel(int value) {
  // Indexed by rank from 1, weakest first, so 5 is the 10 and 8 is the J.
  static const char* const kLabels[8] = {"7", "8", "Q", "K", "10", "A", "9", "J"};
  return value >= 1 && value <= 8 ? kLabels[value - 1] : "";
}

std::string Spoken(Card c) {
  if (c >= kDeckSize) return "?";
  static const char* const kSuits[4] = {"\u2660", "\u2663", "\u2665", "\u2666"};
  return ValueLabel(ValueOf(c)) + kSuits[static_cast<int>(SuitOf(c)) & 3];
}

Card CardOfName(std::string_view name) {
  const int32_t v = ValueOfName(name);
  if (v < 1 || v > 8) return kNoCard;
  return MakeCard(SuitOfName(name), v);
}

const char* Explain(Refusal r) {
  switch (r) {
    case Refusal::None: return "allowed";
    case Refusal::WrongPhase: return "the match is not at that step";
    case Refusal::NotYourTurn: return "it is not that seat's turn";
    case Refusal::BidOutOfRange: return "a bid runs from 16 to 28";
    case Refusal::FirstBidderMustBid: return "the first to speak must bid";
    case Refusal::BidTooLow: return "a bid must be above the highest bid";
    case Refusal::NotInHand: return "the seat does not hold that card";
    case Refusal::NotAHiddenTrumpChoice: return "the hidden trump is one of the cards held before the bidding";
    case Refusal::MustFollowSuit: return "the seat holds the led suit and must follow it";
    case Refusal::MustCallForTrump: return "a seat that cannot follow suit calls for the hidden trump first";
    case Refusal::RevealInProgress: return "the hidden trump is being revealed";
    case Refusal::TrickFull: return "four cards lie on the table";
    case Refusal::TrickNotFull: return "the trick is not complete";
    case Refusal::AlreadyCalled: return "the trump has already been called for";
    case Refusal::NoCauseToCall: return "the seat can follow suit with another card";
  }
  return "refused";
}

// ---- Hands and tricks ----

bool Hand::Remove(Card c) {
  if (!Contains(c)) return false;
  int i = 0;
  while (cards_[static_cast<size_t>(i)] != c) ++i;
  for (--size_; i < size_; ++i) cards_[static_cast<size_t>(i)] = cards_[static_cast<size_t>(i + 1)];
  mask_ &= ~(1u << (c & 31));
  return true;
}

// A card's number is its place in hand order, so the held set read from the lowest bit up is
// the sorted hand.
void Hand::Sort() {
  int i = 0;
  // Each step drops the lowest set bit: a mask of 0b10010010 writes cards 1, 4, 7. The size stays
  // as it is because the set does not change.
  for (uint32_t m = mask_; m; m &= m - 1) cards_[static_cast<size_t>(i++)] = static_cast<Card>(__builtin_ctz(m));
}

// Order counts: the same cards listed in another order make an unequal hand.
bool Hand::operator==(const Hand& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

const TrickCard* Trick::Of(int seat) const {
  for (const auto& t : *this)
    if (t.seat == seat) return &t;
  return nullptr;
}

void Trick::Add(int seat, Card card) {
  TrickCard& added = cards_[static_cast<size_t>(size_)];
  added = {seat, card, false};
  TrickCard& marked = cards_[static_cast<size_t>(high_)];
  // The mark follows the highest card of the led suit and ignores trumps: after L 4, an L 6 takes
  // it and a K 8 does not. On the first card both references can name one slot, so the mark is
  // cleared before it is set.
  if (size_ == 0 || (SuitOf(marked.card) == SuitOf(card) && ValueOf(card) >= ValueOf(marked.card))) {
    marked.high = false;
    added.high = true;
    high_ = size_;
  }
  ++size_;
}

// ---- The match ----

void Match::Clear() {
  // The seat to lead outlives the reset; everything else returns to its defaults.
  const int next = firstTurn_;
  *this = Match{};
  firstTurn_ = next;
}

// A deal comes once a match and a simulation deals millions: each field a match reads before
// it writes is set here, and the list of played cards is only counted from nothing.
void Match::Deal(const std::array<Card, kDeckSize>& deck, int firstTurn) {
  for (size_t seat = 0; seat < kSeats; ++seat) {
    uint32_t held = 0;
    // Seat 1 takes deck entries 8 to 15; their order is lost, as only the set of bits goes to
    // Hold.
    for (size_t i = 0; i < kHandSize; ++i) held |= 1u << (deck[seat * kHandSize + i] & 31);
    hands_[seat].Hold(held);
  }
  dealt_ = hands_;
  trick_.Clear();
  tags_ = {-1, -1, -1, -1};
  score_ = {};
  firstTurn_ = firstTurn & 3;
  openingTurn_ = firstTurn_;
  turn_ = firstTurn_;
  highestBid_ = 0;
  bidder_ = -1;
  bidRound_ = 0;
  hidden_ = kNoCard;
  hiddenCard_ = kNoCard;
  called_ = false;
  pending_ = false;
  asker_ = -1;
  trump_ = CardType::N;
  tricks_ = 0;
  playedCount_ = 0;
  phase_ = Phase::Dealt;
}

void Match::StartBidding() {
  if (phase_ != Phase::Dealt) return;
  phase_ = Phase::Bidding;
  bidRound_ = 0;
  turn_ = firstTurn_;
  NextBidStep();
}

// The bidding step of the seat now on turn: a new lap when the turn reaches the first seat,
// and the end when the turn is back at the highest bidder, three seats have passed, or 28
// has been bid.
void Match::NextBidStep() {
  if (turn_ == firstTurn_) ++bidRound_;
  // Tags hold each seat's latest call. With calls of 16, pass, pass, 17, pass, three seats stand
  // at 0 and the bidding ends, although the turn is not yet back at the bidder.
  const int passes = static_cast<int>(std::count(tags_.begin(), tags_.end(), 0));
  if (turn_ == bidder_ || highestBid_ > kMaxBid - 1 || passes > 2) {
    phase_ = Phase::HidingTrump;
    // There is a bidder by now: a pass is refused while nobody has bid, so three passes cannot
    // come first.
    turn_ = bidder_;
  }
}

Refusal Match::CanBid(int seat, int value) const {
  if (phase_ != Phase::Bidding) return Refusal::WrongPhase;
  if (seat != turn_) return Refusal::NotYourTurn;
  if (value == 0) return bidder_ < 0 ? Refusal::FirstBidderMustBid : Refusal::None;
  if (value < kMinBid || value > kMaxBid) return Refusal::BidOutOfRange;
  if (value <= highestBid_) return Refusal::BidTooLow;
  return Refusal::None;
}

Refusal Match::Bid(int seat, int value) {
  if (Refusal r = CanBid(seat, value); r != Refusal::None) return r;
  // The tag, bid and bidder are stored before NextBidStep, which decides from them whether the
  // bidding is over.
  tags_[static_cast<size_t>(seat)] = value;
  if (value > 0) {
    highestBid_ = value;
    bidder_ = seat;
  }
  turn_ = NextSeat(seat);
  NextBidStep();
  return Refusal::None;
}

Refusal Match::HideTrump(int seat, Card card) {
  if (phase_ != Phase::HidingTrump) return Refusal::WrongPhase;
  if (seat != bidder_) return Refusal::NotYourTurn;
  Hand& hand = hands_[static_cast<size_t>(seat)];
  if (!hand.Contains(card)) return Refusal::NotInHand;
  // The bidder chose from the four cards it saw before the bidding: the first half of its
  // sorted hand.
  const Hand& before = dealt_[static_cast<size_t>(seat)];
  if (std::find(before.begin(), before.begin() + kHandSize / 2, card) == before.begin() + kHandSize / 2)
    return Refusal::NotAHiddenTrumpChoice;
  hand.Remove(card);
  hidden_ = card;
  // ShowTrump empties hidden_ but leaves this copy, so the laid card stays known after it is back
  // in the hand.
  hiddenCard_ = card;
  phase_ = Phase::SecondDeal;
  return Refusal::None;
}

void Match::StartPlay() {
  if (phase_ != Phase::SecondDeal) return;
  phase_ = Phase::Playing;
  // The seat that opened the bidding leads, whoever won it.
  turn_ = firstTurn_;
}

Refusal Match::CanReveal(int seat) const {
  if (phase_ != Phase::Playing) return Refusal::WrongPhase;
  if (called_ || hidden_ == kNoCard) return Refusal::AlreadyCalled;
  const Hand& hand = hands_[static_cast<size_t>(seat)];
  if (hand.empty()) return Refusal::None;  // nothing left to play: the call is all it can do
  if (seat != turn_ || trick_.full()) return Refusal::NotYourTurn;
  if (trick_.empty()) return Refusal::NoCauseToCall;
  const int led = hand.CountSuit(trick_.LedSuit());
  // With three cards left and one of the led suit the call is refused; with none or all three it
  // is allowed.
  if (led != 0 && led != hand.size()) return Refusal::NoCauseToCall;
  return Refusal::None;
}

Refusal Match::Reveal(int seat) {
  if (Refusal r = CanReveal(seat); r != Refusal::None) return r;
  called_ = true;
  // CanPlay and Collect refuse while this is set, so play waits for ShowTrump. The turn does not
  // move.
  pending_ = true;
  asker_ = seat;
  return Refusal::None;
}

void Match::ShowTrump() {
  if (!pending_) return;
  pending_ = false;
  // The suit and the hand are filled from hidden_ before it is emptied. From here on the bidder
  // can play the card like its others.
  trump_ = SuitOf(hidden_);
  hands_[static_cast<size_t>(bidder_)].Add(hidden_);
  hidden_ = kNoCard;
}

Refusal Match::CanPlay(int seat, Card card) const {
  if (phase_ != Phase::Playing) return Refusal::WrongPhase;
  if (pending_) return Refusal::RevealInProgress;
  if (trick_.full()) return Refusal::TrickFull;
  if (seat != turn_) return Refusal::NotYourTurn;
  const Hand& hand = hands_[static_cast<size_t>(seat)];
  if (!hand.Contains(card)) return Refusal::NotInHand;
  return FollowRule(hand, trick_, called_, hidden_ != kNoCard, card);
}

Refusal FollowRule(const Hand& hand, const Trick& trick, bool trumpCalled, bool hiddenLaid, Card card) {
  if (trick.empty()) return Refusal::None;
  const CardType led = trick.LedSuit();
  if (hand.HasSuit(led)) return SuitOf(card) == led ? Refusal::None : Refusal::MustFollowSuit;
  // No card is legal here until the trump is called for; afterwards a seat without the led suit
  // may play anything, trump or not.
  if (!trumpCalled && hiddenLaid) return Refusal::MustCallForTrump;
  return Refusal::None;
}

Hand Match::LegalPlays(int seat) const {
  Hand legal;
  for (Card c : hands_[static_cast<size_t>(seat)])
    if (CanPlay(seat, c) == Refusal::None) legal.Add(c);
  return legal;
}

// Gives the same answer as CanReveal(0) returning None; the two sets of conditions have to change
// together.
bool Match::UserHandCalls() const {
  if (phase_ != Phase::Playing || called_ || hidden_ == kNoCard) return false;
  const Hand& hand = hands_[0];
  if (hand.empty()) return true;
  if (turn_ != 0 || trick_.empty() || trick_.full()) return false;
  const int led = hand.CountSuit(trick_.LedSuit());
  return led == 0 || led == hand.size();
}

Refusal Match::Play(int seat, Card card) {
  if (Refusal r = CanPlay(seat, card); r != Refusal::None) return r;
  Place(seat, card);
  return Refusal::None;
}

void Match::PlayLegal(int seat, Card card) {
  // The assert disappears when NDEBUG is defined, so the caller must have checked the move
  // already.
  assert(CanPlay(seat, card) == Refusal::None);
  Place(seat, card);
}

void Match::Place(int seat, Card card) {
  hands_[static_cast<size_t>(seat)].Remove(card);
  trick_.Add(seat, card);
  // Cards are appended in play order, four to a trick; Knowledge::Of finds each lead by that.
  played_[static_cast<size_t>(playedCount_++)] = {static_cast<int8_t>(seat), card};
  turn_ = NextSeat(seat);
}

int TrickWinner(const Trick& trick, CardType knownTrump) {
  if (trick.empty()) return -1;
  CardType suit = trick.LedSuit();
  // One trump in the trick is enough to replace the led suit: with K known, K 1 beats L 8. Before
  // the call the trump is N and a card of that suit is a plain discard.
  if (knownTrump != CardType::N)
    for (const auto& t : trick)
      if (SuitOf(t.card) == knownTrump) suit = knownTrump;
  const TrickCard* best = nullptr;
  for (const auto& t : trick)
    if (SuitOf(t.card) == suit && (!best || ValueOf(t.card) >= ValueOf(best->card))) best = &t;
  return best->seat;
}

int TrickPoints(const Trick& trick, bool last) {
  int points = last ? 1 : 0;
  for (const auto& t : trick) points += PointsOf(t.card);
  return points;
}

bool IsDecided(int bid, int bidder, int a, int o) {
  if (a >= bid || o >= bid) return true;
  // The match also ends once the bid plus the defenders' points comes to kCardPoints. The test for
  // one point keeps it open while the defenders have none, even if the bid alone reaches that
  // total.
  if (TeamOf(bidder) == 0) return o >= 1 && bid + o >= kCardPoints;
  return a >= 1 && bid + a >= kCardPoints;
}

// Defending, the user's team wins as long as the bidders stay short: 17 points on a bid of 18 is a
// win. This already holds at 0 points, so it is a result only once the match is over.
bool UserTeamWins(int bid, int bidder, int a, int o) { return TeamOf(bidder) == 0 ? a >= bid : o < bid; }

int Match::WinnerOfTrick() const { return TrickWinner(trick_, called_ ? trump_ : CardType::N); }

Refusal Match::Collect(CollectedTrick* out) {
  if (phase_ != Phase::Playing) return Refusal::WrongPhase;
  if (pending_) return Refusal::RevealInProgress;
  if (!trick_.full()) return Refusal::TrickNotFull;
  const int winner = WinnerOfTrick();
  // Read after the trick's cards have left the hands: seat 0 with none left marks the last trick,
  // worth one extra point.
  const bool last = hands_[0].empty();
  const int points = TrickPoints(trick_, last);
  score_[static_cast<size_t>(TeamOf(winner))] += points;
  if (out) *out = {trick_, winner, points, last};
  trick_.Clear();
  ++tricks_;
  firstTurn_ = winner;
  turn_ = winner;
  if (Decided() || hands_[0].empty()) phase_ = Phase::Over;
  return Refusal::None;
}

bool Match::Decided() const { return IsDecided(highestBid_, bidder_, score_[0], score_[1]); }

bool Match::Finished() const {
  if (phase_ == Phase::Over) return true;
  // Covers a seat on turn with no card left while the phase is still Playing; a waiting reveal or
  // an uncollected trick comes first.
  return phase_ == Phase::Playing && !pending_ && !trick_.full() && hands_[static_cast<size_t>(turn_)].empty();
}

bool Match::UserTeamWon() const { return UserTeamWins(highestBid_, bidder_, score_[0], score_[1]); }

// In number order, unshuffled: dealt as it is, seat 0 would get cards 0 to 7.
std::array<Card, kDeckSize> StandardDeck() {
  std::array<Card, kDeckSize> deck{};
  for (int i = 0; i < kDeckSize; ++i) deck[static_cast<size_t>(i)] = static_cast<Card>(i);
  return deck;
}

}  // namespace model
