#pragma once
// The match controller: binds the seats, takes the boot, runs a match's phases and declares
// its result.
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "records/card.hpp"
#include "match/match_context.hpp"

class CardCell;
class CardDistribution;
class PlayerRend;

class PlayingScript : public engine::Behaviour, public TableHost {
 public:
  static inline PlayingScript* Inst = nullptr;
  // The result popup's part, until the popup takes it: called once per match with the result.
  static inline std::function<void(bool isWinner)> resultSeam;

  // The match this screen plays: its rules, its seats and where its reports go.
  std::unique_ptr<MatchContext> context;
  std::vector<TablePlayerInfo> PlayersData;
  engine::Ref<engine::Node> PlayingPrefebParent;
  std::vector<engine::Ref<engine::Node>> ScoreTexts;
  std::vector<engine::Ref<engine::Node>> playerRendRef;
  // May the user play now: the table's one answer.
  bool isMyTurn() const;
  engine::Ref<engine::Node> GameTimerLabel;
  engine::Ref<engine::Node> _collectRef;
  engine::Ref<engine::Node> GameTimerText;
  engine::Ref<engine::Node> BootAmountText;
  engine::Ref<engine::Node> HighBidText;
  engine::Ref<engine::Node> WinnerPopup;
  std::vector<engine::Ref<PlayerRend>> PlayerRendList;
  engine::Ref<engine::Node> HukamSectionObj;
  std::vector<engine::Ref<engine::Node>> HukamCardsRef;
  std::vector<engine::Ref<engine::Node>> AllUserHideCardRef;
  std::vector<engine::SpritePtr> HukamSprites;
  engine::Ref<engine::Node> HukumIndicator;
  bool isSelectingMode = false;
  engine::Ref<CardCell> HideHukamCardCell;
  int32_t teamAScore = 0;
  int32_t teamBScore = 0;
  std::function<engine::Node*(engine::Node& parent)> sparkleObj;
  engine::Ref<engine::Node> tempSpark;
  std::vector<engine::Ref<engine::Node>> CoinsList;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void LoadPlayingData();
  void InitPlayer();
  void StartGameTimer();
  void ResetGame();
  void GameStart();
  void collectBootValue();
  void CollectBootAmountAndUpdateData();
  void collectAniation();
  void OnCompletedCoinAnim(bool isLast);
  void destoryCoin(int index);
  void hideLabel();
  void StartIndicate(int index) override;
  void StartNextDealing();

  void HukumSelecting(int id) override;
  void HukamSelected(CardCell* cell, int id) override;
  // The two ways a bidder lays its card: a robot's flies to the centre on its own, the user
  // picks one from the trump panel.
  void LayRobotHiddenCard(int id);
  void OfferHiddenTrumpChoice();
  void onRoboCardAnimaCom(CardCell* cell, int id);

  void UpdateScore(int win_id, bool isLast) override;
  // "Priya takes 5" at the winner's seat as the trick is swept.
  void NoteTrickTaken(int win_id, int points) override;
  // The header's highest bid while the seats bid: a dash until the first bid, never "00".
  void ShowAuctionHighBid(int bid) override;
  // The user's chips at the user's seat.
  void ShowUserBalance();
  engine::Routine ShowWinPopup();
  void StartResult() override;  // starts ShowWinPopup once per match
  void OnHeaderButtonClick(const std::string& str);
  engine::Routine ShareScreenShot();
  bool resultDeclared() const { return resultStarted_; }

  static int HukamSpriteIndex(CardType suit);
  CardDistribution& Table() const;  // the table of this screen

  // What the table reports.
  MatchContext* TableContext() override { return context.get(); }
  std::vector<CardPtr>& SeatCards(int seat) override;
  void ShowSeatBid(int seat, int bid) override;
  bool ChoosingHiddenTrump() const override { return isSelectingMode; }
  CardCell* TakeHiddenCard() override;
  void ShowTrumpIndicator(CardType suit) override;
  void ClearSeats() override;

 private:
  void ShowBanner(const std::string& text);
  void HideBanner();
  void ShowContract(int bidder, int bid);
  bool resultStarted_ = false;
  mutable CardDistribution* table_ = nullptr;
  int64_t chipsBeforeBoot_ = 0;
};
