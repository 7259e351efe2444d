#pragma once
// The match engine: the deck, the hands, the deal, the bidding, the hidden trump and the tricks.
#include <functional>
#include <memory>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "match/card.hpp"
#include "robots/robot_move.hpp"

class CardCell;

// What a match reports as it goes, for logs and replays; every hook is optional.
struct MatchObserver {
  virtual ~MatchObserver() = default;
  virtual void OnDealt(const std::vector<std::vector<CardPtr>>&) {}
  virtual void OnBid(int /*seat*/, int /*bid*/) {}
  virtual void OnHiddenTrump(int /*seat*/, const CardPtr&) {}
  virtual void OnTrickStart(int /*leader*/) {}
  virtual void OnCardPlayed(int /*seat*/, const CardPtr&) {}
  virtual void OnRevealAsked(int /*seat*/, const std::vector<CardPtr>& /*table*/) {}
  virtual void OnTrickCollected(int /*winner*/, int /*points*/) {}
  virtual void OnMatchStart(int64_t /*boot*/, int64_t /*chipsBefore*/) {}
  virtual void OnResult(bool /*userTeamWon*/, int /*teamA*/, int /*teamB*/) {}
  virtual void OnSettled(int64_t /*chipsAfter*/) {}
  // The user is asked to act: a bid, the hidden trump, or a card.
  virtual void OnUserPrompt() {}
};

// Hands every report to each of several observers, in the order they were added.
class ObserverList : public MatchObserver {
 public:
  void Add(MatchObserver* o) { list_.push_back(o); }
  void Remove(MatchObserver* o) { std::erase(list_, o); }
  bool Empty() const { return list_.empty(); }
  void OnDealt(const std::vector<std::vector<CardPtr>>& h) override { for (auto* o : list_) o->OnDealt(h); }
  void OnBid(int s, int b) override { for (auto* o : list_) o->OnBid(s, b); }
  void OnHiddenTrump(int s, const CardPtr& c) override { for (auto* o : list_) o->OnHiddenTrump(s, c); }
  void OnTrickStart(int l) override { for (auto* o : list_) o->OnTrickStart(l); }
  void OnCardPlayed(int s, const CardPtr& c) override { for (auto* o : list_) o->OnCardPlayed(s, c); }
  void OnRevealAsked(int s, const std::vector<CardPtr>& t) override { for (auto* o : list_) o->OnRevealAsked(s, t); }
  void OnTrickCollected(int w, int p) override { for (auto* o : list_) o->OnTrickCollected(w, p); }
  void OnMatchStart(int64_t b, int64_t c) override { for (auto* o : list_) o->OnMatchStart(b, c); }
  void OnResult(bool w, int a, int b) override { for (auto* o : list_) o->OnResult(w, a, b); }
  void OnSettled(int64_t c) override { for (auto* o : list_) o->OnSettled(c); }
  void OnUserPrompt() override { for (auto* o : list_) o->OnUserPrompt(); }

 private:
  std::vector<MatchObserver*> list_;
};

class CardDistribution : public engine::Behaviour {
 public:
  static inline CardDistribution* Inst = nullptr;
  static inline MatchObserver* observer = nullptr;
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
  std::unique_ptr<RobotMove> _robomove;
  int32_t First_Turn = 0;
  int32_t _first = 0;
  int32_t HighestBid = 0;
  int32_t HighestBidderId = -1;
  CardType hukamType = CardType::N;
  int32_t bidRound = 0;
  bool isbrokehukum = false;
  bool isHukamOpen = false;
  bool IsHukamOpen() const { return isHukamOpen; }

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
  void BidSelected(int32_t bid, int id);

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
  void UserThrowCard(CardCell* cell, int id);
  void CardMove(const CardPtr& card);
  void RobotThrowCard(int id);
  void ChangeParent(const ::ChangeParent& data);
  void UpdateUserCards(bool isReset);
  int GetHandWinnerIndex(int lastTurnIndex) const;
  bool IsDisplayWinner() const;
  void updateHighCardList(const CardPtr& currentCard);
  void SetHighCardShadow();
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

  // The last trick collected in this match, for the player who wants to look back.
  struct CollectedTrick {
    std::vector<std::pair<int, CardPtr>> cards;  // seat, card, in play order
    int winner = -1;
    int points = 0;
  } lastTrick;

  // Who asked for the reveal in progress (-1 when none), and whether its card is home yet.
  int revealAsker = -1;
  bool revealInFlight = false;

 private:
  void CollectOrDefer(int lastSeat);
  std::vector<engine::Ref<CardCell>> cardMoveSubscribers_;  // in joining order, with holes
  size_t moveHoles_ = 0;
  static constexpr size_t kMoveHolesKept = 16;
  std::unique_ptr<RobotTable> robotTable_;
  int robotWaitingForReveal_ = -1;
  int collectAfterReveal_ = -1;  // the turn-step seat to resume once the returned card is home
};
