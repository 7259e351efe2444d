#pragma once
// The match controller: binds the seats, takes the boot, runs a match's phases and declares
// its result.
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "records/card.hpp"
#include "app/kept_match.hpp"
#include "match/match_context.hpp"

class CardCell;
class CardDistribution;
class PlayerRend;

class PlayingScript : public engine::Behaviour {
 public:
  static inline PlayingScript* Inst = nullptr;
  // The result popup's part, until the popup takes it: called once per match with the result.
  static inline std::function<void(bool isWinner)> resultSeam;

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
  void StartIndicate(int index);
  void StartNextDealing();

  void HukumSelecting(int id);
  void HukamSelected(CardCell* cell, int id);
  // The two ways a bidder lays its card: a robot's flies to the centre on its own, the user
  // picks one from the trump panel.
  void LayRobotHiddenCard(int id);
  void OfferHiddenTrumpChoice();
  void onRoboCardAnimaCom(CardCell* cell, int id);

  void UpdateScore(int win_id, bool isLast);
  // "Priya takes 5" at the winner's seat as the trick is swept.
  void NoteTrickTaken(int win_id, int points);
  // The header's highest bid while the seats bid: a dash until the first bid, never "00".
  void ShowAuctionHighBid(int bid);
  // The user's chips at the user's seat.
  void ShowUserBalance();
  engine::Routine ShowWinPopup();
  void StartResult();  // starts ShowWinPopup once per match
  void OnHeaderButtonClick(const std::string& str);
  engine::Routine ShareScreenShot();
  bool resultDeclared() const { return resultStarted_; }

  // The practice table: nothing staked, and the user may take moves back.
  bool Practice() const;
  // The user's last decision, and everything after it, taken back: the match is dealt again
  // from its start and the user's decisions but the last are made again. Only at the practice
  // table, once the user has decided something and no replay is under way.
  bool MayUndo() const;
  void Undo();
  // The cards of the match just played, dealt again to the same seats.
  void PlayDealAgain();

  static int HukamSpriteIndex(CardType suit);
  CardDistribution& Table() const { return *table_; }  // the table of this screen
  // The screen's table, which deals and plays the match and reports here.
  void BindTable(CardDistribution& table);

 private:
  void ShowBanner(const std::string& text);
  void HideBanner();
  void ShowContract(int bidder, int bid);
  MatchContext& Match() const;
  void ShowSeatBid(int seat, int bid);
  CardCell* TakeHiddenCard();
  void ShowTrumpIndicator(CardType suit);
  void ClearSeats();
  void ResumeBoot();
  void StartPractice();
  void RestartPractice(std::vector<kept_match::Decision> decisions);
  // Every card view of the table, whatever it is doing, so a match dealt again starts clear.
  void ClearTableViews();
  // How the practice match began, kept here only: it is never stored, so never resumed.
  kept_match::Record practiceStart_;
  std::vector<kept_match::Decision> practiceDecisions_;
  bool practiceAgain_ = false;     // the next start deals the practice match again
  bool replayingPractice_ = false;  // this start does
  bool resultStarted_ = false;
  bool resuming_ = false;  // this match is the kept one, taken up again
  CardDistribution* table_ = nullptr;
  int64_t chipsBeforeBoot_ = 0;
};
