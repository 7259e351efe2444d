#pragma once
// The rules of one match as plain values: the deal, the bidding, the hidden trump and its
// reveal, the tricks, the points and the result. No node, tween or clock: the table presents
// what this reports, the rules-only simulation plays it bare, and robots read it to choose.
// Every move is checked here; a move the rules do not allow changes nothing and says why.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/card_type.hpp"

namespace model {

// A card is one byte: suit * 8 + value - 1, so byte order is the hand order (suits S, F, L, K,
// each ascending by value).
using Card = uint8_t;
inline constexpr Card kNoCard = 0xFF;
inline constexpr int kSeats = 4;
inline constexpr int kDeckSize = 32;
inline constexpr int kHandSize = 8;
// Points that make a bid unreachable for the other side: the 28 card points.
inline constexpr int kCardPoints = 28;
inline constexpr int kMinBid = 16;
inline constexpr int kMaxBid = 28;

constexpr Card MakeCard(CardType suit, int value) {
  return static_cast<Card>(static_cast<int>(suit) * 8 + value - 1);
}
constexpr CardType SuitOf(Card c) { return static_cast<CardType>(c >> 3); }
constexpr int ValueOf(Card c) { return (c & 7) + 1; }
constexpr int PointsOfValue(int value) {
  switch (value) {
    case 8: return 3;
    case 7: return 2;
    case 6:
    case 5: return 1;
    default: return 0;
  }
}
constexpr int PointsOf(Card c) { return PointsOfValue(ValueOf(c)); }
// The face name a card is dealt under ("S_3", "L_8"), and back; kNoCard for a name that is no
// card of the deck.
std::string NameOf(Card c);
// The index a face shows for a value 1..8: "7", "8", "Q", "K", "10", "A", "9", "J"; "" otherwise.
std::string ValueLabel(int value);
// What a player calls the card: "J♠", "10♥" (suits S ♠, F ♣, L ♥, K ♦); "?" for no card.
std::string Spoken(Card c);
Card CardOfName(std::string_view name);

constexpr int Partner(int seat) {
  switch (seat) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    default: return 1;
  }
}
// 0 for the user's team (seats 0 and 2), 1 for the other: bit 1 of the seat is cleared.
constexpr int TeamOf(int seat) { return (seat & ~2) == 0 ? 0 : 1; }
constexpr int NextSeat(int seat) { return (seat + 1) & 3; }

// A seat's cards in list order. Dealt hands are sorted; a revealed trump card goes back at the
// end, so list order and value order can differ, and the robots' rules read list order.
class Hand {
 public:
  const Card* begin() const { return cards_.data(); }
  const Card* end() const { return cards_.data() + size_; }
  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Card operator[](int i) const { return cards_[static_cast<size_t>(i)]; }
  bool Contains(Card c) const { return (mask_ >> (c & 31)) & 1u; }
  bool HasSuit(CardType suit) const { return CountSuit(suit) != 0; }
  int CountSuit(CardType suit) const {
    return suit == CardType::N ? 0 : CountBits((mask_ >> (static_cast<int>(suit) * 8)) & 0xFFu);
  }
  void Add(Card c) {
    cards_[static_cast<size_t>(size_++)] = c;
    mask_ |= 1u << (c & 31);
  }
  bool Remove(Card c);  // keeps the order of the rest
  // Hand order: suits S, F, L, K, each ascending.
  void Sort();
  // Exactly the cards of `held` (bit c for card c), in hand order.
  void Hold(uint32_t held) {
    mask_ = held;
    size_ = __builtin_popcount(held);
    Sort();
  }
  bool operator==(const Hand& o) const;

 private:
  // The cards held of one suit, in line: without a popcount instruction in the target the
  // builtin is a library call, and the rules count suits at every move.
  static constexpr int CountBits(uint32_t byte) {
    byte = byte - ((byte >> 1) & 0x55u);
    byte = (byte & 0x33u) + ((byte >> 2) & 0x33u);
    return static_cast<int>((byte + (byte >> 4)) & 0x0Fu);
  }
  std::array<Card, kHandSize> cards_{};
  int size_ = 0;
  uint32_t mask_ = 0;  // which cards are held, by card
};

struct TrickCard {
  int seat = -1;
  Card card = kNoCard;
  bool high = false;  // the highest card of the led suit so far; trumps never take it
};

class Trick {
 public:
  const TrickCard* begin() const { return cards_.data(); }
  const TrickCard* end() const { return cards_.data() + size_; }
  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == kSeats; }
  const TrickCard& operator[](int i) const { return cards_[static_cast<size_t>(i)]; }
  CardType LedSuit() const { return size_ ? SuitOf(cards_[0].card) : CardType::N; }
  // The card `seat` played in this trick, or nullptr.
  const TrickCard* Of(int seat) const;
  // Appends the card and moves the highlight: a card of the marked card's suit at least as
  // high takes it, anything else leaves it.
  void Add(int seat, Card card);
  void Clear() { size_ = 0; }

 private:
  std::array<TrickCard, kSeats> cards_{};
  int size_ = 0;
  int high_ = 0;  // which card is marked
};

// The seat that takes the trick: the highest trump once the trump is known and one lies in the
// trick, else the highest card of the led suit; of equal cards the later one.
int TrickWinner(const Trick& trick, CardType knownTrump);
// The card points of the trick, and one more for the last trick of the match.
int TrickPoints(const Trick& trick, bool last);
// A team has reached the bid, or the other side's points put it out of reach.
bool IsDecided(int bid, int bidder, int teamA, int teamB);
bool UserTeamWins(int bid, int bidder, int teamA, int teamB);

enum class Phase : uint8_t { Dealt, Bidding, HidingTrump, SecondDeal, Playing, Over };

// Why a move was refused.
enum class Refusal : uint8_t {
  None,
  WrongPhase,
  NotYourTurn,
  BidOutOfRange,
  FirstBidderMustBid,
  BidTooLow,
  NotInHand,
  NotAHiddenTrumpChoice,
  MustFollowSuit,
  MustCallForTrump,
  RevealInProgress,
  TrickFull,
  TrickNotFull,
  AlreadyCalled,
  NoCauseToCall,
};
const char* Explain(Refusal r);

// The rule of following, for a seat holding `hand` on `trick`: the led suit while the hand holds
// it, and with none of it any card once the trump is called (or no card lies face down);
// before that the seat must call for the trump.
Refusal FollowRule(const Hand& hand, const Trick& trick, bool trumpCalled, bool hiddenLaid, Card card);

// One card on the table, in the order the match saw it played.
struct PlayedCard {
  int8_t seat = -1;
  Card card = kNoCard;
};

struct CollectedTrick {
  Trick cards;
  int winner = -1;
  int points = 0;  // the last trick's extra point included
  bool last = false;
};

class Match {
 public:
  // Deals a shuffled deck: faces 0-7 to seat 0, 8-15 to seat 1 and so on, each hand sorted.
  // `firstTurn` bids first and leads the first trick.
  void Deal(const std::array<Card, kDeckSize>& deck, int firstTurn);
  // Nothing of this match is left to move or read but who leads now: the table's next deal
  // opens with the seat that took the last trick.
  void Clear();

  void StartBidding();
  // 0 passes. Legal for the seat on turn: a pass once someone has bid, or a bid from 16 to 28
  // above the highest so far.
  Refusal Bid(int seat, int value);
  // The highest bidder lays one of the cards it held before the bidding face down.
  Refusal HideTrump(int seat, Card card);
  // The second half of the deal is over: the highest bidder's seven and the others' eight
  // cards are in play.
  void StartPlay();
  // A call for the hidden trump: by the seat on turn that cannot follow the led suit, or that
  // holds the led suit only (the user's hand calls then too), or by a seat left without cards.
  Refusal Reveal(int seat);
  // The called card lies face up: its suit is the trump and it goes back to its owner's hand.
  void ShowTrump();
  Refusal Play(int seat, Card card);
  // A card the robots' rules chose for the seat on turn: they choose only among its legal
  // plays, so the rules are not asked again (debug builds still check). Whatever comes from
  // the user's seat, a tap, a key or a script, goes through Play.
  void PlayLegal(int seat, Card card);
  // The four cards go to the winner, who leads next. Only with a full trick.
  Refusal Collect(CollectedTrick* out = nullptr);

  // What the rules allow `seat` to do with `card` now.
  Refusal CanPlay(int seat, Card card) const;
  Refusal CanBid(int seat, int value) const;
  Refusal CanReveal(int seat) const;
  // The cards `seat` may play now, in hand order (empty when it must call for the trump first
  // or it is not its turn).
  Hand LegalPlays(int seat) const;
  // The user's hand rule: every card held may be played (none of the led suit, or only that
  // suit) while the trump is hidden - the hand calls for it.
  bool UserHandCalls() const;

  Phase phase() const { return phase_; }
  int turn() const { return turn_; }
  int firstTurn() const { return firstTurn_; }
  const Hand& hand(int seat) const { return hands_[static_cast<size_t>(seat)]; }
  const Hand& dealt(int seat) const { return dealt_[static_cast<size_t>(seat)]; }
  const Trick& trick() const { return trick_; }
  int highestBid() const { return highestBid_; }
  int bidder() const { return bidder_; }
  int bidRound() const { return bidRound_; }
  int tag(int seat) const { return tags_[static_cast<size_t>(seat)]; }  // -1 nothing said, 0 pass
  Card hidden() const { return hidden_; }
  Card hiddenCard() const { return hiddenCard_; }  // what was laid, kept for the record
  bool trumpCalled() const { return called_; }
  bool revealPending() const { return pending_; }
  int revealAsker() const { return asker_; }
  CardType trump() const { return trump_; }  // N until the called card lies face up
  bool IsTrump(Card c) const { return called_ && trump_ != CardType::N && SuitOf(c) == trump_; }
  int score(int team) const { return score_[static_cast<size_t>(team)]; }
  int tricksCollected() const { return tricks_; }
  // Who spoke first in the bidding (firstTurn() moves to each trick's leader).
  int openingTurn() const { return openingTurn_; }
  // Every card played in this match, in play order: what the whole table has seen.
  const PlayedCard* played() const { return played_.data(); }
  int playedCount() const { return playedCount_; }
  // A team has reached the bid, or the bid is out of reach.
  bool Decided() const;
  // The match is over: decided, the user's hand ran out after a trick, or the seat on turn
  // holds no card.
  bool Finished() const;
  bool UserTeamWon() const;
  int WinnerOfTrick() const;

 private:
  void NextBidStep();
  void Place(int seat, Card card);
  // A seat's view is read from, and completed into, the match's own fields.
  friend class Knowledge;
  Phase phase_ = Phase::Over;
  std::array<Hand, kSeats> hands_{};
  std::array<Hand, kSeats> dealt_{};
  Trick trick_;
  std::array<int, kSeats> tags_{-1, -1, -1, -1};
  std::array<int, 2> score_{};
  int firstTurn_ = 0;
  int turn_ = 0;
  int highestBid_ = 0;
  int bidder_ = -1;
  int bidRound_ = 0;
  Card hidden_ = kNoCard;
  Card hiddenCard_ = kNoCard;
  bool called_ = false;
  bool pending_ = false;
  int asker_ = -1;
  CardType trump_ = CardType::N;
  int tricks_ = 0;
  int openingTurn_ = 0;
  std::array<PlayedCard, kDeckSize> played_{};
  int playedCount_ = 0;
};

// The deck in the order the faces are made: S, F, L, K, each from 1 to 8.
std::array<Card, kDeckSize> StandardDeck();
// Fisher-Yates from the front, one draw of 24 bits a card: the deal's own stream of draws,
// so the table and the rules-only simulation shuffle alike. `draws.Next()` gives 32 random
// bits; the rules take any source of them and hold none of their own.
template <class Draws>
uint32_t ShuffleSlot(Draws& draws, uint32_t remaining) {
  // 24 bits of a draw scaled to the slots left: exactly floor(fraction * remaining).
  return static_cast<uint32_t>((static_cast<uint64_t>(draws.Next() >> 8) * remaining) >> 24);
}
template <class T, size_t N, class Draws>
void Shuffle(std::array<T, N>& a, Draws& draws) {
  for (uint32_t i = 0; i < N; ++i) {
    uint32_t j = i + ShuffleSlot(draws, static_cast<uint32_t>(N - i));
    std::swap(a[i], a[j]);
  }
}

// Chips and statistics after a match, from the user's side: the boot went at the start, a win
// brings back twice the boot.
struct Settlement {
  int64_t chipsAdded = 0;
  bool counted = false;  // a win: it counts in the win statistics
};
constexpr Settlement Settle(int64_t boot, bool userTeamWon) {
  return userTeamWon ? Settlement{2 * boot, true} : Settlement{};
}

}  // namespace model
