#pragma once
// The match engine: the deck, the hands, the deal, the bidding, the hidden trump and the tricks.
#include <functional>
#include <memory>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "records/card.hpp"
#include "table_ui/card_cell.hpp"
#include "match/match_context.hpp"
#include "model/match_events.hpp"
#include "robots/review.hpp"
#include "app/kept_match.hpp"

class CardCell;

// What the table tells whoever presents the rest of the match screen (the header, the seats'
// views, the hidden-trump panel, the result). Filled in when the screen is put together; the
// table reports through these and knows nothing of who listens.
struct TableReports {
  // The CARD records of a seat's hand, as the views show them.
  std::function<std::vector<CardPtr>&(int seat)> seatCards;
  std::function<void(int seat)> turnAt;          // the seat on turn; -1 for none
  std::function<void(int seat, int bid)> bidAt;  // what a seat said in the bidding; -1 clears it
  std::function<void(int bid)> highestBidNow;
  std::function<void(int bidder)> biddingOver;   // the bidder lays its hidden trump now
  std::function<bool()> choosingHiddenTrump;
  std::function<void(CardCell* cell, int seat)> hiddenChosen;
  // The face-down card's view, handed over as the trump is called (null when none lies).
  std::function<CardCell*()> takeHidden;
  std::function<void(CardType suit)> trumpShown;
  std::function<void(int seat, int points)> trickTaken;
  std::function<void(int seat, bool isLast)> scoreChanged;
  std::function<void()> matchOver;
  std::function<void()> seatsCleared;
};

class CardDistribution : public engine::Behaviour {
 public:
  static inline CardDistribution* Inst = nullptr;
  // Rearranges the shuffled deck before it is dealt: replays of a logged deal and scripted
  // scenarios use it; empty in play.
  static inline std::function<void(std::vector<engine::SpritePtr>& deck)> stackDeck;

  std::function<CardCell*(engine::Node& parent)> CardPrefeb;
  std::vector<engine::Ref<engine::Node>> userCardRef;
  std::vector<engine::Ref<engine::Node>> thrownCardRef;
  engine::Ref<engine::Node> deckCardRef;
  std::vector<engine::Ref<engine::Node>> backCardRef;
  engine::Ref<engine::Node> DeckcardParent;
  std::vector<engine::Ref<engine::Node>> AllUserCardParent;
  std::vector<engine::Ref<CardCell>> DeckCARDCELLlist;
  std::vector<CardPtr> DeckCardlist;
  std::vector<engine::Ref<CardCell>> UserCards;
  RobotMove* _robomove = nullptr;  // the match context's
  int32_t _first = 0;
  bool isbrokehukum = false;
  // The rules' own answers, read where they are kept: who opens the deal (and, during play, who
  // leads the trick), the highest bid and its bidder, the round of the bidding, the trump once
  // it lies face up, and whether it has been called for.
  int32_t First_Turn() const { return match().firstTurn(); }
  int32_t HighestBid() const { return match().highestBid(); }
  int32_t HighestBidderId() const { return match().bidder(); }
  int32_t bidRound() const { return match().bidRound(); }
  CardType hukamType() const { return match().trump(); }
  bool IsHukamOpen() const { return match().trumpCalled(); }

  void Awake() override;
  void OnDestroy() override;

  // Deal.
  void CardassignToPlayer();
  void CardDistributToPlayer(int lastIndex);
  static engine::Vec3 GetCardPos(int index, int len);
  void SetPosition(bool isSort);
  void RearrangeUserCards();
  void onUpdateHeightWidth(const ::ChangeParent& data);
  void onCompleteCardAnimation(const ::ChangeParent& data);

  // Bidding.
  void StartBidSelection();
  engine::Routine SelectNextBidThrow(int id);
  // False, with nothing changed, when the rules refuse the bid.
  bool BidSelected(int32_t bid, int id);
  // The seat on turn gives its bid: a computer player's comes back at once, the user's through
  // the popup.
  void AskBid(int seat);

  // Hidden trump.
  void SelectHukam(int id);
  void OpenHukam(int id);
  void OpenHukamCard();
  void onHukamCardAnimaCom(const ::ChangeParent& record);
  engine::Routine ReturnToUserHukamCard(::ChangeParent record);
  engine::Routine OpenHukamCompleted();

  // Tricks.
  void StartFirstTurn();
  engine::Routine NextCardThrow(int id);
  // False, with nothing changed, when the rules refuse the card.
  bool UserThrowCard(CardCell* cell, int id);
  void CardMove(const CardPtr& card);
  // A computer player's turn: it gives its card (or calls for the trump first).
  void RobotThrowCard(int id);
  // The one way a card reaches the trick, whoever played it: `view` is the user's card view,
  // null for a seat whose card is drawn from its place at the table.
  void PresentPlay(int seat, model::Card card, CardCell* view);
  void ChangeParent(const ::ChangeParent& data);
  void UpdateUserCards(bool isReset);
  int GetHandWinnerIndex(int lastTurnIndex = -1) const;
  bool IsDisplayWinner() const;
  void updateHighCardList(const CardPtr& currentCard);
  void SetHighCardShadow();
  void MarkTakingCard();
  void DestroyFourDeckCardWithAnimation(int win_id);
  void DestroyCards();

  // The end of a match.
  void Reset();

  // Suits in S, F, L, K order, each ascending by value.
  static std::vector<CardPtr>& SortCardList1(std::vector<CardPtr>& list);
  static std::vector<CardCell*>& SortCardList(std::vector<CardCell*>& list);
  static std::vector<engine::Ref<CardCell>>& SortCardList(std::vector<engine::Ref<CardCell>>& list);
  static int32_t GetPartnerIndex(int32_t seat);

  // OnCardMove subscriptions of the card views.
  void SubscribeCardMove(CardCell* cell);
  void UnsubscribeCardMove(CardCell* cell);

  std::vector<CardPtr>& Hand(int seat);
  // The tint of a card in the user's hand or on the table: the trump tints once the trump is
  // known, and the dimmed ones for a card that may not be played now.
  const std::string& TintOf(const CARD& card, bool playable = true) const;
  // Of the trump suit, once the revealed card lies face up.
  bool IsKnownTrump(const CARD& card) const { return IsHukamOpen() && card.card_type == hukamType(); }
  // The one answer to "may the user play now": the table waits for the user's card or hidden
  // trump, the rules would take a move from the user's seat, and no called card is in flight.
  bool UserMayPlay() const;
  bool ChoosingHiddenTrump() const;
  void HukamSelected(CardCell* cell, int id);
  // A card view from the template, lying on this table.
  CardCell* NewCardView(engine::Node& parent);
  // Where the table reports; set once as the screen is put together.
  TableReports reports;
  MatchContext& context() { return *context_; }
  const model::Match& match() const { return context_->match; }
  // A seat's records follow its hand in the rules.
  void SyncHand(int seat);
  // Whose decision the table waits for: the user's (a card, or the hidden trump) or a computer
  // player's. Set here only, as each turn is asked.
  void AwaitUser(bool waiting) { awaitingUser_ = waiting; }
  bool AwaitingUser() const { return awaitingUser_; }

  // The Strong engine's advice on the user's decision now - the bid, the card to lay face down
  // or the card to play - worked out from the user's own view only, as a robot sees its own,
  // and shown with its estimated chance of winning the match: the card is raised, and the note
  // says it. False, with nothing shown, when the user has no decision to make.
  bool ShowHint();
  void HideHint();
  // Where the hint is said (optional), and where the note stands while the user bids (under the
  // bid panel) and otherwise (beside the user's seat).
  engine::Ref<engine::Node> hintNote;
  engine::Vec3 hintWhileBidding, hintWhilePlaying;
  // The last hint's words, kept until the next decision.
  std::string hintText;

  // The match as it was played, for its review: the bids, each trick, and each decision of the
  // user's with what the user's seat knew when it was made. Kept through the result.
  review::MatchRecord record;
  // Notes a decision of the user's, with the view `before` it was made.
  void NoteUserDecision(const model::Knowledge& before, review::Kind kind, int32_t bid, model::Card card);

  // The last trick collected in this match, for the player who wants to look back.
  struct CollectedTrick {
    std::vector<std::pair<int, CardPtr>> cards;  // seat, card, in play order
    int winner = -1;
    int points = 0;
  } lastTrick;

  // The kept match is played again from its deal: `firstTurn` opens it, and each of the user's
  // `decisions` is made again as the table asks for it, with no input taken and the clock
  // running fast, until the last one is made and the table waits as it did.
  void BeginReplay(int firstTurn, std::vector<kept_match::Decision> decisions);
  bool Replaying() const { return replaying_; }
  // The user's decisions in this match so far, in order, those made again by a replay included:
  // what a replay needs to bring the table back to any point of it.
  const std::vector<kept_match::Decision>& UserDecisions() const { return userDecisions_; }
  // The table waits for the user: said to the listeners, or answered from the kept decisions.
  void PromptUser();

  // Who asked for the reveal in progress (-1 when none), and whether its card is home yet.
  int revealAsker = -1;
  bool revealInFlight = false;

 private:
  std::vector<engine::Ref<CardCell>> cardMoveSubscribers_;  // in joining order, with holes
  size_t moveHoles_ = 0;
  static constexpr size_t kMoveHolesKept = 16;
  // The match this table deals and plays: its rules, its seats and where its reports go.
  std::unique_ptr<MatchContext> context_ = std::make_unique<MatchContext>();
  // What the card views of this table ask of it.
  CardTable views_;
  bool awaitingUser_ = false;
  // The table's own wait for the user's move, whoever makes it.
  bool TableAwaitsUser() const;
  void ReplayNext();
  void EndReplay();
  // The replay met a table where its kept decision does not fit: the match cannot go on.
  void ReplayFailed(const std::string& why);
  bool replaying_ = false;
  std::vector<kept_match::Decision> userDecisions_;
  std::vector<kept_match::Decision> replay_;
  size_t replayed_ = 0;
  int replayFirst_ = -1;
  float paceBeforeReplay_ = 1.0f;
  int robotWaitingForReveal_ = -1;
  int collectAfterReveal_ = -1;  // the turn-step seat to resume once the returned card is home
};
