/*
 * Leads a match on the table screen from the boot to the result, while CardDistribution deals and
 * plays the cards. StartGameTimer settles whether the match is new, taken up again or a practice
 * deal replayed; timed calls and finished tweens then lead through collectBootValue and hideLabel
 * to the deal. The table reports back through the callbacks of BindTable, which bring on the
 * hidden trump, the scores and the result. ShowWinPopup settles a staked match once and clears the
 * table. The flags resuming_, replayingPractice_, isSelectingMode and resultStarted_ carry the
 * state between these delayed steps.
 */
#include "match/playing_script.hpp"

#include <algorithm>

#include "app/table_services.hpp"
#include "app/level_manager.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/tween.hpp"
#include "match/bid_select_popup.hpp"
#include "match/card_distribution.hpp"
#include "model/knowledge.hpp"
#include "app/settlement.hpp"
#include "platform/ads.hpp"
#include "platform/share.hpp"
#include "platform/url_opener.hpp"
#include "platform/services.hpp"
#include "table_ui/card_cell.hpp"
#include "table_ui/table_constants.hpp"
#include "table_ui/table_prefs.hpp"
#include "table_ui/player_rend.hpp"
#include "table_ui/winner_popup_script.hpp"

using engine::Tween;

namespace {
// Dereferences without a test, so the table services must exist before a method here uses them.
TableServices& G() { return *TableServices::Inst; }
// A label missing from the layout is passed over, so callers need no test of their own.
void SetText(const engine::Ref<engine::Node>& n, const std::string& s) {
  if (n && n->text()) n->text()->text = s;
}
}  // namespace

void PlayingScript::Awake() { Inst = this; }

void PlayingScript::BindTable(CardDistribution& table) {
  table_ = &table;
  TableReports& r = table.reports;
  // The return type is spelled out so that the table gets the seat's own vector; without it the
  // lambda would return a copy and changes to the hand would be lost. InitPlayer rebuilds these
  // vectors, so a reference must not be held across it.
  r.seatCards = [this](int seat) -> std::vector<CardPtr>& { return PlayersData[static_cast<size_t>(seat & 3)].player_cards; };
  r.turnAt = [this](int seat) { StartIndicate(seat); };
  r.bidAt = [this](int seat, int bid) { ShowSeatBid(seat, bid); };
  r.highestBidNow = [this](int bid) { ShowAuctionHighBid(bid); };
  r.biddingOver = [this](int bidder) { HukumSelecting(bidder); };
  r.choosingHiddenTrump = [this] { return isSelectingMode; };
  r.hiddenChosen = [this](CardCell* cell, int seat) { HukamSelected(cell, seat); };
  // This hands the hidden card over for good: the field is emptied, so a second call gives null.
  r.takeHidden = [this] { return TakeHiddenCard(); };
  r.trumpShown = [this](CardType suit) { ShowTrumpIndicator(suit); };
  r.trickTaken = [this](int seat, int points) { NoteTrickTaken(seat, points); };
  r.scoreChanged = [this](int seat, bool isLast) { UpdateScore(seat, isLast); };
  r.matchOver = [this] { StartResult(); };
  r.seatsCleared = [this] { ClearSeats(); };
}

MatchContext& PlayingScript::Match() const { return Table().context(); }

bool PlayingScript::isMyTurn() const { return Table().UserMayPlay(); }

void PlayingScript::ShowSeatBid(int seat, int bid) {
  if (seat >= 0 && static_cast<size_t>(seat) < PlayerRendList.size() && PlayerRendList[static_cast<size_t>(seat)])
    PlayerRendList[static_cast<size_t>(seat)]->UpdateBid(bid);
}

CardCell* PlayingScript::TakeHiddenCard() {
  // Once the cell is taken, ShowWinPopup finds the field empty and leaves the card alone; it
  // destroys a hidden card that is still held here.
  CardCell* cell = HideHukamCardCell.get();
  HideHukamCardCell = nullptr;
  return cell;
}

void PlayingScript::ShowTrumpIndicator(CardType suit) {
  engine::Node* ind = HukumIndicator.get();
  if (!ind) return;
  ind->SetActive(true);
  // A suit without a picture gives -1, and the indicator then keeps the sprite it had.
  const int idx = HukamSpriteIndex(suit);
  if (ind->image() && idx >= 0 && idx < static_cast<int>(HukamSprites.size()))
    ind->image()->sprite = HukamSprites[static_cast<size_t>(idx)];
}

void PlayingScript::ClearSeats() {
  for (size_t i = 0; i < PlayersData.size(); ++i) {
    if (i < PlayerRendList.size() && PlayerRendList[i]) {
      PlayerRendList[i]->UpdateBid(-1);
      PlayerRendList[i]->DisplayCountText(false);
    }
    // This empties the hand but keeps the seat's entry, which the seatCards callback indexes
    // directly.
    PlayersData[i].player_cards = {};
  }
}

void PlayingScript::OnDestroy() {
  // Another instance may have put itself in Inst since; clearing it without the test would cut
  // that one off.
  if (Inst == this) Inst = nullptr;
}

void PlayingScript::Start() {
  platform::Current().ads->ShowBanner();
  if (auto* popup = WinnerPopup ? WinnerPopup->GetComponent<WinnerPopupScript>() : nullptr) {
    // The popup decides when the next match begins. Both callbacks also remove the sparkle that
    // ShowWinPopup may have left on the table.
    popup->nextMatch = [this] {
      StartGameTimer();
      if (engine::Node* spark = tempSpark.get()) engine::Destroy(spark);
      tempSpark = nullptr;
    };
    popup->sameDealAgain = [this] {
      if (engine::Node* spark = tempSpark.get()) engine::Destroy(spark);
      tempSpark = nullptr;
      PlayDealAgain();
    };
  }
  if (WinnerPopup) WinnerPopup->SetActive(false);
  if (HukamSectionObj) HukamSectionObj->SetActive(false);
  if (HukumIndicator) HukumIndicator->SetActive(false);
  // The order matters: the seats' views and the four empty hands must be in place before
  // StartGameTimer sets the match going.
  LoadPlayingData();
  InitPlayer();
  StartGameTimer();
}

void PlayingScript::LoadPlayingData() {
  auto& cd = Table();
  // Rebuilt by seat, so the index is the seat number; LayRobotHiddenCard starts a robot's card
  // from the place found here.
  cd.backCardRef.clear();
  const int n = G().playerCount();
  for (int i = 0; i < n && i < static_cast<int>(PlayerRendList.size()); ++i) {
    if (i < static_cast<int>(G().playersUIInfo().size())) PlayerRendList[static_cast<size_t>(i)]->SetData(G().playersUIInfo()[static_cast<size_t>(i)]);
    cd.backCardRef.emplace_back(&PlayerRendList[static_cast<size_t>(i)]->node());
  }
  // Three players or fewer use layout 0 and four use layout 1. The maximum is taken on signed
  // numbers, before the cast could turn a negative one into a huge index.
  size_t layout = static_cast<size_t>(std::max(0, n - 3));
  if (layout < playerRendRef.size() && playerRendRef[layout]) playerRendRef[layout]->SetActive(true);
  SetText(BootAmountText, Practice() ? std::string(table::kPracticePot) : TableServices::FormatNumber(G().tableInfo().boot_amount));
  ShowUserBalance();
}

void PlayingScript::InitPlayer() {
  // Four hands are made whatever the player count, which keeps the seat & 3 index of the seatCards
  // callback in range.
  PlayersData.clear();
  for (int i = 0; i < 4; ++i) {
    TablePlayerInfo t;
    t.seatIndex = i;
    PlayersData.push_back(std::move(t));
  }
}

void PlayingScript::GameStart() {
  InitPlayer();
  StartGameTimer();
}

void PlayingScript::ResetGame() {
  teamAScore = 0;
  teamBScore = 0;
  SetText(HighBidText, table::kNoHighBid);
  if (ScoreTexts.size() > 0) SetText(ScoreTexts[0], std::string(table::kMyTeamLabel) + "0");
  if (ScoreTexts.size() > 1) SetText(ScoreTexts[1], std::string(table::kOppTeamLabel) + "0");
  HideBanner();
  if (HukumIndicator) HukumIndicator->SetActive(false);
  // No seat has the number -1, so each seat view is given a contract of 0.
  ShowContract(-1, 0);
}

// The contract stays at the bidder's seat from the end of the bidding to the end of the match.
void PlayingScript::ShowContract(int bidder, int bid) {
  for (size_t i = 0; i < PlayerRendList.size(); ++i)
    if (PlayerRendList[i]) PlayerRendList[i]->ShowContract(static_cast<int>(i) == bidder ? bid : 0);
}

void PlayingScript::ShowAuctionHighBid(int bid) {
  // Before a bid is made the label shows a dash in place of 0.
  SetText(HighBidText, std::string(table::kHighBidLabel) + (bid > 0 ? std::to_string(bid) : "\u2013"));
}

void PlayingScript::ShowUserBalance() {
  if (!PlayerRendList.empty() && PlayerRendList[0] && G().profileInfo().myInfo)
    PlayerRendList[0]->ShowBalance(G().profileInfo().myInfo->chip);
}

void PlayingScript::NoteTrickTaken(int win_id, int points) {
  if (win_id < 0 || static_cast<size_t>(win_id) >= PlayerRendList.size() || !PlayerRendList[static_cast<size_t>(win_id)]) return;
  const auto& seats = G().playersUIInfo();
  // A seat without player info still gets a name for the note, such as "Seat 2".
  std::string name = static_cast<size_t>(win_id) < seats.size() && seats[static_cast<size_t>(win_id)].info
                         ? seats[static_cast<size_t>(win_id)].info->username
                         : "Seat " + std::to_string(win_id);
  PlayerRendList[static_cast<size_t>(win_id)]->ShowNote(name + " takes " + std::to_string(points),
                                                        table::CurrentPace().sweepNoteSeconds);
}

void PlayingScript::ShowBanner(const std::string& text) {
  // The banner is shown and hidden by its scale; its node stays active, so the text can be set in
  // either state.
  if (GameTimerLabel) GameTimerLabel->localScale = {1, 1, 1};
  SetText(GameTimerText, text);
}

void PlayingScript::HideBanner() {
  if (GameTimerLabel) GameTimerLabel->localScale = {0, 0, 0};
}

void PlayingScript::StartGameTimer() {
  // Opens the way for the next result: StartResult ignores reports while this is set, and MayUndo
  // refuses.
  resultStarted_ = false;
  const auto& kept = G().keptMatch();
  // TakeResume is called first, so it runs even when no match is kept.
  resuming_ = G().TakeResume() && kept;
  // The exchange comes before the practice test, so a request to replay lasts for one start and
  // cannot leak into a later match.
  replayingPractice_ = std::exchange(practiceAgain_, false) && Practice();
  // A level changed in the menu or the settings takes its seats from this match on; a match
  // taken up again, or dealt again, keeps the level it was played at.
  Match().SeatRobots(resuming_            ? std::optional<bool>(kept->strong)
                     : replayingPractice_ ? std::optional<bool>(practiceStart_.strong)
                                          : std::nullopt);
  // The table gets the first turn and the user's decisions now. The random streams are put back
  // later, in ResumeBoot or StartPractice, at the point of the sequence where they were saved.
  if (resuming_)
    Table().BeginReplay(kept->firstTurn, kept->decisions);
  else if (replayingPractice_)
    Table().BeginReplay(practiceStart_.firstTurn, std::move(practiceDecisions_));
  // A moved-from vector has no promised content, so it is emptied outright.
  practiceDecisions_.clear();
  ResetGame();
  // Must follow ResetGame, which hides the banner.
  ShowBanner(table::kStarting);
  Invoke("collectBootValue", 1.0f, [this] { collectBootValue(); });
}

void PlayingScript::collectBootValue() {
  G().PlaySFX(2);
  if (Practice()) {
    StartPractice();
    return;
  }
  SetText(GameTimerText, table::kCollectingBoot);
  // This comes before the balance test: the boot of a resumed match is already paid, and a user
  // who staked the last chips must still be able to finish it.
  if (resuming_) {
    resuming_ = false;
    ResumeBoot();
    return;
  }
  // Too few chips ends the start here, before a seat is debited or a match is kept.
  if (G().profileInfo().myInfo->chip < G().tableInfo().boot_amount) {
    G().DisplayOutOfChipsAlert();
    G().LoadNextScene("Dashboard");
    return;
  }
  CollectBootAmountAndUpdateData();
  ShowUserBalance();
  collectAniation();
}

void PlayingScript::CollectBootAmountAndUpdateData() {
  auto& g = G();
  ProfileData& profile = g.profileInfo();
  auto& seats = g.playersUIInfo();
  const int64_t boot = g.tableInfo().boot_amount;
  // Read before the debit. ShowWinPopup subtracts it from the settled balance, so the net result
  // includes the boot.
  const int64_t before = profile.myInfo->chip;
  chipsBeforeBoot_ = before;
  if (LevelManager::Inst) LevelManager::Inst->UpdateLevel(true);
  // Starts at 1 because seat 0 is the user, whose chips go through the wallet's Debit below.
  for (size_t i = 1; i < seats.size(); ++i) {
    auto& info = seats[i].info;
    economy::Wallet::DebitSeat(*info, boot);
    auto& robots = profile.RoboPlayerDetails;
    // Moves the seated robot to the end of the list, or adds it if absent. With A B C D E listed
    // and A, B, C seated, the list ends as D E A B C.
    auto it = std::find(robots.begin(), robots.end(), info);
    if (it != robots.end()) robots.erase(it);
    robots.push_back(info);
  }
  if (!seats.empty()) profile.myInfo = seats[0].info;
  // The user's debit has not happened yet, so the balance after it is worked out here. With 1000
  // chips and a boot of 100, a highChip of 850 rises to 900.
  if (profile.myInfo->highChip < before - boot) profile.myInfo->highChip = before - boot;
  profile.userStatistic.totalGamePlay += 1;
  // The match is kept from its boot on, so the debit's own write holds the boot and the match it
  // paid for: whatever ends the run, the next start takes it up again.
  kept_match::Record kept;
  kept.boot = boot;
  kept.chipsBefore = before;
  kept.firstTurn = Table().First_Turn();
  kept.strong = Match().strongSeats;
  // Robots are stored one place lower than their seat: seat 1 goes to robots[0].
  for (size_t i = 1; i < seats.size() && i <= kept.robots.size(); ++i) kept.robots[i - 1] = seats[i].info->id;
  // Both streams are saved before the deal draws from them; saved any later, a resumed match would
  // get other cards and the kept decisions would not fit.
  kept.game = engine::Random::GameStream().Saved();
  kept.cosmetic = engine::Random::Generator().Saved();
  g.keptMatch() = std::move(kept);
  // The boot is gone for good: the debit puts it, the seats' and the statistics in the store.
  if (!g.wallet().Debit(boot, economy::ChipReason::Boot))
    engine::Log::Error("the boot was taken from a balance that cannot pay it");
  Match().Events().OnMatchStart(boot, before, Table().First_Turn());
}

// The boot of the kept match was taken and stored with it; the match starts again from the same
// draws, and the table plays the user's kept decisions again.
void PlayingScript::ResumeBoot() {
  const kept_match::Record& kept = *G().keptMatch();
  chipsBeforeBoot_ = kept.chipsBefore;
  // Restored just before the coins and the deal, matching the place in
  // CollectBootAmountAndUpdateData where they were saved.
  engine::Random::GameStream().Restore(kept.game);
  engine::Random::Generator().Restore(kept.cosmetic);
  engine::Log::Info("the match in progress is taken up again at its " + std::to_string(kept.decisions.size()) +
                    "th decision");
  Match().Events().OnMatchStart(kept.boot, kept.chipsBefore, kept.firstTurn);
  ShowUserBalance();
  collectAniation();
}

bool PlayingScript::Practice() const { return G().tableInfo().practice; }

// No boot, no statistics, no record in the store: the match only notes how it began, at the
// moment a staked match is kept, so that it deals again as it did.
void PlayingScript::StartPractice() {
  SetText(GameTimerText, table::kPracticeDeal);
  // A replay leaves practiceStart_ untouched, so the same deal can be restored again after further
  // undos. A fresh practice match overwrites it.
  if (std::exchange(replayingPractice_, false)) {
    engine::Random::GameStream().Restore(practiceStart_.game);
    engine::Random::Generator().Restore(practiceStart_.cosmetic);
  } else {
    practiceStart_ = kept_match::Record{};
    practiceStart_.firstTurn = Table().First_Turn();
    practiceStart_.strong = Match().strongSeats;
    practiceStart_.game = engine::Random::GameStream().Saved();
    practiceStart_.cosmetic = engine::Random::Generator().Saved();
  }
  // Nothing is staked, so this is simply the present balance, and the summary's net starts from
  // zero.
  chipsBeforeBoot_ = G().profileInfo().myInfo->chip;
  Match().Events().OnMatchStart(0, chipsBeforeBoot_, practiceStart_.firstTurn);
  ShowUserBalance();
  Invoke("hideLabel", 1.0f, [this] { hideLabel(); });
}

bool PlayingScript::MayUndo() const {
  // While earlier decisions are still being replayed the list is not yet back to where the user
  // left it, so undo waits for the replay to end. It also stops once the result has begun.
  return Practice() && table_ && !resultStarted_ && !Table().Replaying() && !Table().UserDecisions().empty();
}

void PlayingScript::Undo() {
  if (!MayUndo()) return;
  // Works on a copy, since the restart resets the table. With five decisions made, the deal is
  // played again with the first four and the user faces the fifth anew.
  std::vector<kept_match::Decision> decisions = Table().UserDecisions();
  decisions.pop_back();
  RestartPractice(std::move(decisions));
}

void PlayingScript::PlayDealAgain() {
  // An empty list repeats the deal with no decision made for the user.
  if (Practice()) RestartPractice({});
}

void PlayingScript::RestartPractice(std::vector<kept_match::Decision> decisions) {
  // A pending hideLabel or StartNextDealing from the abandoned deal would otherwise fire in the
  // new one and deal cards twice.
  CancelInvoke();
  StopAllCoroutines();
  if (auto* popup = BidSelectPopup::Inst) popup->show(false);
  // With the flag down, HukamSelected ignores a robot's card that is still on its way.
  isSelectingMode = false;
  if (HukamSectionObj) HukamSectionObj->SetActive(false);
  Table().Reset();
  ClearTableViews();
  // The decisions and the flag must be set before StartGameTimer, which uses up both.
  practiceDecisions_ = std::move(decisions);
  practiceAgain_ = true;
  StartGameTimer();
}

void PlayingScript::ClearTableViews() {
  // HukamSelected moves the hidden card under a rest place, whose children are destroyed below, so
  // the field lets go of it first.
  HideHukamCardCell = nullptr;
  auto clear = [](engine::Node* parent) {
    if (!parent) return;
    for (auto& child : parent->children()) engine::Destroy(child.get());
  };
  for (auto& parent : Table().AllUserCardParent) clear(parent.get());
  for (auto& rest : AllUserHideCardRef) clear(rest.get());
  clear(Table().DeckcardParent.get());
}

void PlayingScript::collectAniation() {
  // Coins of the previous collection stay in the list after destoryCoin, so they are cleared out
  // here.
  for (auto& c : CoinsList)
    if (c) engine::Destroy(c.get());
  CoinsList.clear();
  const size_t n = PlayerRendList.size();
  for (size_t i = 0; i < n; ++i) {
    engine::Node* coin = PlayingPrefebParent ? G().MakeCoin(*PlayingPrefebParent) : nullptr;
    if (!coin) continue;
    coin->localScale = coin->localScale * 0.75f;
    coin->SetPosition(PlayerRendList[i]->node().position());
    CoinsList.emplace_back(coin);
    // The coins leave together and fly for the same second, so the last seat's arrival stands for
    // them all and starts the second flight.
    bool last = i + 1 == n;
    Tween::Move(*coin, Table().deckCardRef->position(), 1.0f).OnComplete([this, last] { OnCompletedCoinAnim(last); });
  }
  if (CoinsList.empty()) {
    // Without a coin picture the collection still takes its time and reaches the deal.
    Invoke("hideLabel", 1.0f, [this] { hideLabel(); });
  }
}

void PlayingScript::OnCompletedCoinAnim(bool isLast) {
  if (!isLast) return;
  for (size_t i = 0; i < CoinsList.size(); ++i) {
    engine::Node* coin = CoinsList[i].get();
    if (!coin) continue;
    int index = static_cast<int>(i);
    // The growing delay lands the coins one after another: coin 0 after 0.6 seconds, coin 3 after
    // 0.9. destoryCoin relies on this order to count up the pot.
    Tween::Move(*coin, _collectRef->position(), 0.5f)
        .Delay(0.1f * static_cast<float>(i + 1))
        .OnComplete([this, index] { destoryCoin(index); });
  }
}

void PlayingScript::destoryCoin(int index) {
  if (index < static_cast<int>(CoinsList.size()) && CoinsList[static_cast<size_t>(index)])
    engine::Destroy(CoinsList[static_cast<size_t>(index)].get());
  // The pot grows with each coin: at a boot of 100 it reads 100, 200, 300 and 400.
  SetText(BootAmountText, TableServices::FormatNumber(G().tableInfo().boot_amount * (index + 1)));
  // The coin of the last player leads on to the deal; with four players that is index 3.
  if (index + 1 == G().playerCount()) Invoke("hideLabel", 1.0f, [this] { hideLabel(); });
}

// The staked and the practice start meet here, and the cards are dealt from this point.
void PlayingScript::hideLabel() {
  HideBanner();
  Table().CardassignToPlayer();
}

void PlayingScript::StartIndicate(int index) {
  // One pass lights the given seat and darkens the others, so the previous turn needs no separate
  // clearing.
  for (size_t i = 0; i < PlayerRendList.size(); ++i)
    if (PlayerRendList[i] && PlayerRendList[i]->glowObj) PlayerRendList[i]->glowObj->SetActive(static_cast<int>(i) == index);
}

void PlayingScript::StartNextDealing() {
  if (HukamSectionObj) HukamSectionObj->SetActive(false);
  // Undoes the zero scale that OfferHiddenTrumpChoice gave the deck while the user was choosing.
  if (Table().deckCardRef) Table().deckCardRef->localScale = {1, 1, 1};
  Table().CardDistributToPlayer(4);
}

void PlayingScript::HukumSelecting(int id) {
  SetText(HighBidText, table::kHighBidLabel + std::to_string(Table().HighestBid()));
  ShowContract(Table().HighestBidderId(), Table().HighestBid());
  // Must be set before either branch, as HukamSelected turns away a card while it is false.
  isSelectingMode = true;
  if (Match().Seat(id).Automatic())
    LayRobotHiddenCard(id);
  else
    OfferHiddenTrumpChoice();
}

void PlayingScript::LayRobotHiddenCard(int id) {
  auto& cd = Table();
  // The robot names a card and its record comes from the match; the view below is made just to
  // carry it to the table.
  CardPtr card = Match().Of(Match().Seat(id).DecideHidden(Match(), id));
  CardCell* cell = cd.NewCardView(*cd.AllUserCardParent[static_cast<size_t>(id)]);
  cell->_card = card;
  engine::Node& view = cell->node();
  view.name = CardCell::kFaceDownName;  // its face is never shown, so its node must not tell it
  view.SetPosition(cd.backCardRef[static_cast<size_t>(id)]->position());
  view.localScale = AllUserHideCardRef[static_cast<size_t>(id)]->localScale;
  view.size = table::kHandCardSize;
  // The rules hear of the robot's choice when the card reaches the deck, through HukamSelected,
  // the same way as the user's.
  Tween::Move(view, cd.deckCardRef->position(), 0.5f).OnComplete([this, cell, id] { onRoboCardAnimaCom(cell, id); });
}

void PlayingScript::OfferHiddenTrumpChoice() {
  auto& cd = Table();
  if (HukamSectionObj) HukamSectionObj->SetActive(true);
  if (cd.deckCardRef) cd.deckCardRef->localScale = {0, 0, 0};
  // Stops at the shorter of the two lists. The cards set off 0.05 seconds apart, so the fourth
  // starts after 0.15.
  for (size_t i = 0; i < cd.UserCards.size() && i < HukamCardsRef.size(); ++i) {
    CardCell* c = cd.UserCards[i].get();
    if (!c) continue;
    Tween::Move(c->node(), HukamCardsRef[i]->position(), 0.5f).Delay(0.05f * static_cast<float>(i));
  }
  cd.PromptUser();
}

void PlayingScript::onRoboCardAnimaCom(CardCell* cell, int id) { HukamSelected(cell, id); }

void PlayingScript::HukamSelected(CardCell* cell, int id) {
  if (!cell || !isSelectingMode) return;  // one hidden card per match
  auto& cd = Table();
  const model::Card laid = cell->_card->RulesCard();
  // Taken before HideTrump changes the match, so the noted decision goes with what seat 0 knew
  // when choosing.
  const model::Knowledge before = model::Knowledge::Of(Match().match, 0);
  // A refusal returns with isSelectingMode still set, so another card can be laid.
  if (auto r = Match().match.HideTrump(id, laid); r != model::Refusal::None) {
    Match().Refused("hidden trump " + cell->_card->card_name, id, r);
    cell->isHideCard = false;
    return;
  }
  if (id == 0) cd.NoteUserDecision(before, review::Kind::Hidden, 0, laid);
  isSelectingMode = false;
  HideHukamCardCell = cell;
  cd.AwaitUser(false);
  if (id == 0) {
    // Drops the laid card from the user's hand, along with entries that have become empty.
    std::erase_if(cd.UserCards, [cell](auto& r) { return !r || r.get() == cell; });
    for (auto& r : cd.UserCards)
      if (r) r->SetInteractable(false);
  }
  cd.SyncHand(id);
  if (id == 0) cell->closeCard();
  Match().Events().OnHiddenTrump(Match().match);
  engine::Node& view = cell->node();
  engine::Ref<engine::Node> rest = AllUserHideCardRef[static_cast<size_t>(id)];
  // The callbacks below run after this method has returned, so they hold references and test them
  // before use.
  engine::Ref<CardCell> ref(cell);
  // The card waits 0.4 seconds and flies for 0.5, and the dealing goes on 0.5 later, about 1.4
  // seconds after the choice.
  Tween::Move(view, rest->position(), 0.5f)
      .Delay(0.4f)
      .OnStart([ref, rest] {
        if (ref && rest) ref->node().SetParent(rest.get(), true);
      })
      .OnComplete([this, ref, id] {
        if (ref) ref->SetSpin(true);
        if (id == 0) Table().SetPosition(false);
        Invoke("StartNextDealing", 0.5f, [this] { StartNextDealing(); });
      });
  const float k = table::kHiddenTrumpScale;
  // Same delay and length as the move, so the card shrinks or grows while it flies.
  Tween::Scale(view, {k, k, k}, 0.5f).Delay(0.4f);
}

// The rules have counted the trick (its cards, and the last trick's point); the header shows
// the winner's team's new total.
void PlayingScript::UpdateScore(int win_id, bool) {
  // The total is read from the rules, not added up here, so a repeated report cannot count a trick
  // twice.
  if (model::TeamOf(win_id) == 0) {
    teamAScore = Match().match.score(0);
    if (!ScoreTexts.empty()) SetText(ScoreTexts[0], table::kMyTeamLabel + std::to_string(teamAScore));
  } else {
    teamBScore = Match().match.score(1);
    if (ScoreTexts.size() > 1) SetText(ScoreTexts[1], table::kOppTeamLabel + std::to_string(teamBScore));
  }
}

void PlayingScript::StartResult() {
  // A second report of the match's end must not start another settlement.
  if (resultStarted_) return;
  resultStarted_ = true;
  StartCoroutine(ShowWinPopup());
}

engine::Routine PlayingScript::ShowWinPopup() {
  // Still set when the table did not take the hidden card during play.
  if (CardCell* hidden = HideHukamCardCell.get()) {
    engine::Destroy(&hidden->node());
    HideHukamCardCell = nullptr;
  }
  ShowBanner(table::kDeclaring);
  if (WinnerPopup) WinnerPopup->SetActive(true);
  const bool won = Match().match.UserTeamWon();
  // What the result popup explains, taken before the reset clears the match.
  const model::Match& m = Match().match;
  const int bidder = m.bidder();
  // Without a bidder, team 0 stands in so that both score lookups stay in range.
  const int bidderTeam = bidder >= 0 ? model::TeamOf(bidder) : 0;
  MatchSummary summary;
  summary.bid = m.highestBid();
  if (bidder >= 0 && static_cast<size_t>(bidder) < G().playersUIInfo().size() && G().playersUIInfo()[static_cast<size_t>(bidder)].info)
    summary.bidderName = G().playersUIInfo()[static_cast<size_t>(bidder)].info->username;
  summary.bidderPoints = m.score(bidderTeam);
  summary.otherPoints = m.score(1 - bidderTeam);
  summary.practice = Practice();
  if (!summary.practice) G().matchHistory().Declare({summary.bid, bidder, summary.bidderName, {m.score(0), m.score(1)}});
  if (won && sparkleObj && PlayingPrefebParent) tempSpark = sparkleObj(*PlayingPrefebParent);
  Match().Events().OnResult(Match().match);
  // The kept match is still there during this wait, so a run that ends now can take it up again.
  co_await engine::WaitForSecondsRealtime(engine::Random::Range(2.0f, 3.0f));
  // Settled from here on: the settlement's write drops the kept match with it.
  G().keptMatch().reset();
  // Exactly one of the three branches runs. Calling ApplyMatchSettlement next to SetWinner would
  // settle the match twice.
  if (resultSeam) {
    resultSeam(won);
  } else if (WinnerPopupScript::Inst) {
    WinnerPopupScript::Inst->SetWinner(won);  // it settles the match itself
  } else {
    ApplyMatchSettlement(G(), won);
  }
  // Read after the settlement. From 1000 chips, a boot of 100 and a payout of 400 leave 1300, a
  // net of 300.
  summary.balance = G().profileInfo().myInfo->chip;
  summary.net = summary.balance - chipsBeforeBoot_;
  if (WinnerPopupScript::Inst) {
    WinnerPopupScript::Inst->ShowSummary(summary);
    std::array<std::string, 4> names{"You", "Seat 1", "Seat 2", "Seat 3"};
    // Starts at 1 so that seat 0 stays "You"; the other names are fallbacks for seats without
    // player info.
    for (size_t s = 1; s < names.size() && s < G().playersUIInfo().size(); ++s)
      if (G().playersUIInfo()[s].info) names[s] = G().playersUIInfo()[s].info->username;
    // The bidder and the bid complete the record before the review reads it.
    Table().record.bidder = bidder;
    Table().record.bid = summary.bid;
    WinnerPopupScript::Inst->StartReview(Table().record, names);
  }
  ShowUserBalance();
  Match().Events().OnSettled(G().profileInfo().myInfo->chip);
  // Comes last, because the summary and the review above take their data from the table this
  // clears.
  Table().Reset();
  ResetGame();
}

void PlayingScript::OnHeaderButtonClick(const std::string& str) {
  G().PlaySFX(0);
  if (str == "hint") {
    Table().ShowHint();
  } else if (str == "undo") {
    // No test is needed here: Undo does nothing where MayUndo refuses.
    Undo();
  } else if (str == "share") {
    StartCoroutine(ShareScreenShot());
  } else if (str == "rateUs") {
    platform::Current().urls->Open(G().RateUrl());
  } else if (str == "settings") {
    if (PlayingPrefebParent) G().OpenSettings(*PlayingPrefebParent);
  } else if (str == "exit") {
    if (PlayingPrefebParent) {
      // This asks and does not leave the match; the answer is handled by the alert.
      AlertRequest r{table::kExitTitle, table::kExitMessage};
      r.ok = false;
      r.cancel = true;
      r.yes = true;
      G().ShowAlert(*PlayingPrefebParent, r);
    }
  }
}

engine::Routine PlayingScript::ShareScreenShot() {
  platform::Current().share->Share(G().ShareContent());
  co_return;
}

// The numbers are positions in HukamSprites, so the pictures must be listed in this order.
int PlayingScript::HukamSpriteIndex(CardType suit) {
  switch (suit) {
    case CardType::K: return 0;
    case CardType::L: return 1;
    case CardType::F: return 2;
    case CardType::S: return 3;
    default: return -1;
  }
}
