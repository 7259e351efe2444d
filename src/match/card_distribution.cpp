#include "match/card_distribution.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "app/game_utility.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/tween.hpp"
#include "match/bid_select_popup.hpp"
#include "match/playing_script.hpp"
#include "platform/services.hpp"
#include "table_ui/card_cell.hpp"
#include "table_ui/player_rend.hpp"

namespace Log = engine::Log;
using engine::Ref;
using engine::Tween;
using engine::Vec3;

namespace {
template <class T, class Card>
void SortBySuitThenValue(std::vector<T>& list, Card card) {
  std::sort(list.begin(), list.end(), [&](const T& a, const T& b) {
    return static_cast<int>(card(a).card_type) < static_cast<int>(card(b).card_type);
  });
  // The second pass swaps within a suit, which orders each suit ascending whatever the
  // first pass left.
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (card(list[i]).card_type == card(list[j]).card_type && card(list[j]).card_value < card(list[i]).card_value)
        std::swap(list[i], list[j]);
}

// The robots see the match through this window only.
class MatchTable : public RobotTable {
 public:
  explicit MatchTable(CardDistribution& cd) : cd_(cd) {}
  std::vector<CardPtr>& Hand(int seat) override { return cd_.Hand(seat); }
  const std::vector<CardPtr>& Trick() const override { return cd_.DeckCardlist; }
  CardType Trump() const override { return cd_.hukamType; }
  bool IsHukamOpen() const override { return cd_.isHukamOpen; }
  int32_t HighestBid() const override { return cd_.HighestBid; }
  int32_t HighestBidderId() const override { return cd_.HighestBidderId; }
  int32_t BidRound() const override { return cd_.bidRound; }
  void OpenHukam(int seat) override { cd_.OpenHukam(seat); }
  void BidSelected(int32_t bid, int seat) override { cd_.BidSelected(bid, seat); }

 private:
  CardDistribution& cd_;
};

GameUtility& G() { return *GameUtility::Inst; }
PlayingScript& PS() { return *PlayingScript::Inst; }
int Seat(int id) { return id == 4 ? 0 : ((id % 4) + 4) % 4; }

template <class T>
void EraseRef(std::vector<Ref<T>>& list, const T* p) {
  std::erase_if(list, [p](const Ref<T>& r) { return !r || r.get() == p; });
}
void EraseCard(std::vector<CardPtr>& list, const CardPtr& c) {
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end()) list.erase(it);
}
// The views of a list still alive, taken before the loop over them runs. A hand or a trick
// fits in place; only an unusually long list goes to the heap.
class Live {
 public:
  explicit Live(const std::vector<Ref<CardCell>>& list) {
    if (list.size() > kInPlace) {
      spill_.resize(list.size());
      cells_ = spill_.data();
    }
    for (auto& r : list)
      if (CardCell* c = r.get()) cells_[size_++] = c;
  }
  Live(const Live&) = delete;
  Live& operator=(const Live&) = delete;
  CardCell** begin() { return cells_; }
  CardCell** end() { return cells_ + size_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kInPlace = 32;
  CardCell* inPlace_[kInPlace];
  std::vector<CardCell*> spill_;
  CardCell** cells_ = inPlace_;
  size_t size_ = 0;
};
// A tween's callbacks never run once its node is being destroyed, so a view whose own tween
// calls back is alive then: its callbacks hold a plain pointer, small enough for the callback
// to be kept in place instead of on the heap, and make the record when they run.
::ChangeParent Record(CardCell* cell, int id, bool isMy) {
  ::ChangeParent r;
  r.Cell = cell;
  r.Id = id;
  r.isMy = isMy;
  return r;
}
void Vibrate() {
  if (GameUtility::Inst && GameUtility::Inst->isVibrate) platform::Current().device->Vibrate();
}
void Notify(void (MatchObserver::*hook)()) {
  if (CardDistribution::observer) (CardDistribution::observer->*hook)();
}
}  // namespace

void CardDistribution::Awake() {
  Inst = this;
  robotTable_ = std::make_unique<MatchTable>(*this);
  _robomove = std::make_unique<RobotMove>(*robotTable_);
  First_Turn = 0;
  HighestBid = 0;
  HighestBidderId = -1;
}

void CardDistribution::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

std::vector<CardPtr>& CardDistribution::Hand(int seat) { return PS().PlayersData[static_cast<size_t>(Seat(seat))].player_cards; }

// ---- Deal ----

void CardDistribution::CardassignToPlayer() {
  auto& deck = G().OneDeckCard;
  if (deck.size() != 32) Log::Error("the deck holds " + std::to_string(deck.size()) + " faces instead of 32");
  GameUtility::Shuffle(deck);
  if (stackDeck) stackDeck(deck);
  UserCards.clear();
  lastTrick = CollectedTrick{};  // kept through the result, gone with the next deal
  for (auto& p : PS().PlayersData) p.player_cards.reserve(8);  // a hand in one allocation
  size_t seat = 0;
  for (const auto& face : deck) {
    if (PS().PlayersData[seat].player_cards.size() >= 8) {
      if (seat + 1 >= PS().PlayersData.size()) break;
      ++seat;
    }
    auto card = NewCard();
    card->card_sprite = face;
    card->_deckindex = seat == 0 ? 0 : -1;
    card->setCardDetail();
    PS().PlayersData[seat].player_cards.push_back(std::move(card));
  }
  for (auto& p : PS().PlayersData) SortCardList1(p.player_cards);
  if (observer) {
    std::vector<std::vector<CardPtr>> hands;
    hands.reserve(PS().PlayersData.size());
    for (auto& p : PS().PlayersData) hands.push_back(p.player_cards);
    observer->OnDealt(hands);
  }
  _first = First_Turn;
  CardDistributToPlayer(0);
}

Vec3 CardDistribution::GetCardPos(int index, int len) {
  return {(static_cast<float>(index) - static_cast<float>(len - 1) / 2.0f) * 80.0f, 0, 0};
}

void CardDistribution::CardDistributToPlayer(int lastIndex) {
  if (deckCardRef) deckCardRef->localScale = {1, 1, 1};
  _first = HighestBidderId >= 0 ? HighestBidderId : First_Turn;
  int k = static_cast<int>(UserCards.size());
  const int rowLength = lastIndex == 0 ? 4 : 8;
  float d = 0.1f;
  for (int i = 0; i < 16; ++i) {
    CardCell* cell = CardPrefeb(*AllUserCardParent[0]);
    engine::Node& view = cell->node();
    view.SetPosition(deckCardRef->position());
    if (_first != 0) {
      view.localEulerAngles = backCardRef[_first]->localEulerAngles;
      view.name = "Dealt";
      Tween::Move(view, backCardRef[_first]->position(), 0.25f).Delay(d).OnStart([this, cell] {
        onUpdateHeightWidth(Record(cell, -1, false));  // the start needs only the view
      });
      Tween::Scale(view, {0.5f, 0.5f, 1}, 0.25f).Delay(d);
      engine::Destroy(&view, d + 0.25f);
    } else {
      view.localEulerAngles = userCardRef[0]->localEulerAngles;
      auto& hand = PS().PlayersData[0].player_cards;
      if (k < static_cast<int>(hand.size())) {
        cell->_card = hand[static_cast<size_t>(k)];
        view.name = cell->_card->card_name;
      } else {
        Log::Error("the deal reached past the user's hand");
      }
      Tween::MoveLocal(view, GetCardPos(k, rowLength), 0.25f)
          .Delay(d)
          .OnStart([this, cell] { onUpdateHeightWidth(Record(cell, 0, true)); })
          .OnComplete([this, cell] { onCompleteCardAnimation(Record(cell, 0, true)); });
      ++k;
    }
    if ((i + 1) % 4 == 0) _first = (_first + 1) % 4;
    d += 0.15f;
  }
  if (lastIndex == 0)
    Invoke("StartBidSelection", d + 0.5f, [this] { StartBidSelection(); });
  else
    Invoke("StartFirstTurn", d + 0.5f, [this] { StartFirstTurn(); });
}

void CardDistribution::onUpdateHeightWidth(const ::ChangeParent& data) {
  CardCell* cell = data.Cell.get();
  if (!cell) return;
  cell->node().SetActive(true);
  cell->node().SetAsLastSibling();
  cell->node().size = {100, 128};
  cell->PlayClip(-1);
}

void CardDistribution::onCompleteCardAnimation(const ::ChangeParent& data) {
  CardCell* cell = data.Cell.get();
  if (!data.isMy || !cell) return;
  cell->OpenCard();
  UserCards.emplace_back(cell);
  if (UserCards.size() >= 5) SetPosition(false);
}

void CardDistribution::SetPosition(bool isSort) {
  std::erase_if(UserCards, [](auto& r) { return !r; });
  if (isSort) SortCardList(UserCards);
  const int n = static_cast<int>(UserCards.size());
  for (int i = 0; i < n; ++i) {
    engine::Node& view = UserCards[static_cast<size_t>(i)]->node();
    view.SetAsLastSibling();
    Tween::MoveLocal(view, GetCardPos(i, n), 0.4f);
  }
}

void CardDistribution::RearrangeUserCards() {
  for (CardCell* c : Live(UserCards))
    if (isHukamOpen && c->_card->card_type == hukamType) c->SetTint(G().Card_Color.Hukam);
}

// ---- Bidding ----

void CardDistribution::StartBidSelection() {
  bidRound = 0;
  if (deckCardRef) deckCardRef->localScale = {0, 0, 0};
  StartCoroutine(SelectNextBidThrow(First_Turn));
}

engine::Routine CardDistribution::SelectNextBidThrow(int id) {
  const int t = Seat(id);
  if (t == First_Turn) ++bidRound;
  int passes = 0;
  for (auto& seat : PS().PlayerRendList) {
    if (!seat) continue;
    std::string tag = seat->BidTagText();
    std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tag == "pass") ++passes;
  }
  if (t == HighestBidderId || HighestBid > 27 || passes > 2) {
    co_await engine::WaitForSeconds(engine::Random::Range(0.5f, 1.0f));
    PS().StartIndicate(-1);
    for (auto& seat : PS().PlayerRendList)
      if (seat) seat->UpdateBid(-1);
    PS().isMyTurn = HighestBidderId == 0;
    SelectHukam(HighestBidderId);
    co_return;
  }
  PS().StartIndicate(t);
  if (t != 0) {
    co_await engine::WaitForSeconds(engine::Random::Range(1.0f, 2.0f));
    _robomove->MadeBet(t);
  } else {
    co_await engine::WaitForSeconds(engine::Random::Range(1.0f, 1.5f));
    Vibrate();
    G().PlaySFX(1);
    if (BidSelectPopup::Inst) {
      BidSelectPopup::Inst->DisplayBetButtons(HighestBidderId == -1);
      BidSelectPopup::Inst->show(true);
    }
    Notify(&MatchObserver::OnUserPrompt);
  }
}

void CardDistribution::BidSelected(int32_t bid, int id) {
  id = Seat(id);
  if (id < static_cast<int>(PS().PlayerRendList.size()) && PS().PlayerRendList[static_cast<size_t>(id)])
    PS().PlayerRendList[static_cast<size_t>(id)]->UpdateBid(bid);
  if (bid >= HighestBid) {
    HighestBid = bid;
    HighestBidderId = id;
  }
  if (observer) observer->OnBid(id, bid);
  StartCoroutine(SelectNextBidThrow(id + 1));
}

// ---- Hidden trump ----

void CardDistribution::SelectHukam(int id) {
  if (id < 0) {
    Log::Error("the bidding ended without a bidder");
    return;
  }
  PS().HukumSelecting(id);
}

void CardDistribution::OpenHukam(int id) {
  if (isHukamOpen) {
    Log::Warning("the trump was asked for again; it is already revealed");
    return;
  }
  isbrokehukum = true;
  isHukamOpen = true;
  revealAsker = Seat(id);
  if (observer) observer->OnRevealAsked(revealAsker, DeckCardlist);
  OpenHukamCard();
  if (PS().isMyTurn)
    for (CardCell* c : Live(UserCards)) c->SetInteractable(false);
}

void CardDistribution::OpenHukamCard() {
  CardCell* cell = PS().HideHukamCardCell.get();
  if (!cell) {
    Log::Error("the trump was revealed but no hidden card lies on the table");
    return;
  }
  ::ChangeParent record;
  record.Cell = cell;
  record.Id = HighestBidderId;
  engine::Node& view = cell->node();
  view.SetParent(AllUserCardParent[static_cast<size_t>(HighestBidderId)].get(), true);
  cell->SetSpin(false);
  view.localEulerAngles = {};
  revealInFlight = true;
  Tween::Move(view, deckCardRef->position(), 0.5f).OnComplete([this, record] { onHukamCardAnimaCom(record); });
  Tween::Scale(view, {1, 1, 1}, 0.5f);
  PS().HideHukamCardCell = nullptr;
}

void CardDistribution::onHukamCardAnimaCom(const ::ChangeParent& record) {
  CardCell* cell = record.Cell.get();
  if (!cell) return;
  cell->OpenCard();
  hukamType = cell->_card->card_type;
  Hand(record.Id).push_back(cell->_card);
  // A robot's card is back in its hand as data now; the user's once its view is home.
  if (record.Id != 0) revealInFlight = false;
  StartCoroutine(ReturnToUserHukamCard(record));
  if (auto& ind = PS().HukumIndicator) {
    ind->SetActive(true);
    int idx = PlayingScript::HukamSpriteIndex(hukamType);
    if (ind->image() && idx >= 0 && idx < static_cast<int>(PS().HukamSprites.size()))
      ind->image()->sprite = PS().HukamSprites[static_cast<size_t>(idx)];
  }
}

engine::Routine CardDistribution::ReturnToUserHukamCard(::ChangeParent record) {
  co_await engine::WaitForSeconds(1.0);
  CardCell* cell = record.Cell.get();
  if (cell) {
    engine::Node& view = cell->node();
    if (record.Id != 0) {
      Tween::Move(view, backCardRef[static_cast<size_t>(record.Id)]->position(), 0.5f);
      Tween::Scale(view, {0.55f, 0.55f, 0.55f}, 0.5f);
      engine::Destroy(&view, 0.5f);
    } else {
      view.SetParent(AllUserCardParent[0].get(), true);
      UserCards.emplace_back(cell);
      SetPosition(true);
      cell->isHideCard = false;
    }
  }
  if (record.Id == 0) {
    revealInFlight = false;
    // The trick that was waiting for this card can be collected now.
    if (collectAfterReveal_ >= 0) {
      int seat = collectAfterReveal_;
      collectAfterReveal_ = -1;
      StartCoroutine(NextCardThrow(seat));
    }
  }
  StartCoroutine(OpenHukamCompleted());
}

engine::Routine CardDistribution::OpenHukamCompleted() {
  co_await engine::WaitForSeconds(1.0);
  if (PS().isMyTurn) {
    UpdateUserCards(false);
  } else if (revealAsker > 0 && robotWaitingForReveal_ == revealAsker) {
    // Only the seat that asked, and only while it is still waiting to play.
    robotWaitingForReveal_ = -1;
    RobotThrowCard(revealAsker);
  }
  RearrangeUserCards();
  for (CardCell* c : Live(DeckCARDCELLlist))
    if (c->_card->card_type == hukamType) c->SetTint(G().Card_Color.Hukam);
  if (PS().isMyTurn) {
    for (CardCell* c : Live(UserCards)) c->SetInteractable(true);
    UpdateUserCards(false);
    Notify(&MatchObserver::OnUserPrompt);
  }
  revealAsker = -1;
}

// ---- Tricks ----

void CardDistribution::StartFirstTurn() {
  if (deckCardRef) deckCardRef->localScale = {0, 0, 0};
  CancelInvoke("StartFirstTurn");
  StartCoroutine(NextCardThrow(First_Turn));
}

engine::Routine CardDistribution::NextCardThrow(int id) {
  const int t = Seat(id);
  if (IsDisplayWinner()) {
    PS().StartResult();
    co_return;
  }
  if (isbrokehukum && t != 0) co_await engine::WaitForSeconds(engine::Random::Range(2.0f, 2.5f));
  isbrokehukum = false;
  if (DeckCardlist.size() < 4) {
    if (DeckCardlist.empty() && observer) observer->OnTrickStart(t);
    PS().StartIndicate(t);
    if (t == 0) {
      Vibrate();
      G().PlaySFX(1);
      PS().isMyTurn = true;
      UpdateUserCards(false);
      Notify(&MatchObserver::OnUserPrompt);
      co_return;
    }
    co_await engine::WaitForSeconds(engine::Random::Range(0.2f, 0.4f));
    PS().isMyTurn = false;
    if (DeckCardlist.size() <= 3) RobotThrowCard(t);
  } else {
    co_await engine::WaitForSeconds(engine::Random::Range(0.2f, 0.4f));
    if (DeckCardlist.size() == 4) {
      if (revealInFlight) {
        collectAfterReveal_ = t;  // resumed when the revealed card is back in the hand
        co_return;
      }
      DestroyFourDeckCardWithAnimation(GetHandWinnerIndex(t == 0 ? 3 : t - 1));
    }
  }
}

void CardDistribution::UpdateUserCards(bool isReset) {
  Live views(UserCards);
  const auto& colors = G().Card_Color;
  auto tintPlayable = [&](CardCell* c) {
    c->SetInteractable(true);
    c->SetTint(isHukamOpen && c->_card->card_type == hukamType ? colors.Hukam : colors.Normal);
  };
  size_t playable = 0;
  if (isReset || DeckCardlist.empty()) {
    for (CardCell* c : views) tintPlayable(c);
  } else {
    CardType led = DeckCardlist.front()->card_type;
    bool hasLed = std::any_of(views.begin(), views.end(), [&](CardCell* c) { return c->_card->card_type == led; });
    for (CardCell* c : views) {
      if (!hasLed || c->_card->card_type == led) {
        tintPlayable(c);
        ++playable;
      } else {
        c->SetInteractable(false);
        c->SetTint(isHukamOpen && c->_card->card_type == hukamType ? colors.HukamDisable : colors.NormalDisable);
      }
    }
  }
  if (!isHukamOpen && playable == views.size()) OpenHukam(0);
}

void CardDistribution::UserThrowCard(CardCell* cell, int id) {
  if (!cell || !PS().isMyTurn) return;
  if (std::none_of(UserCards.begin(), UserCards.end(), [cell](auto& r) { return r.get() == cell; })) return;
  engine::Node& view = cell->node();
  Tween::Cancel(view);
  Vec3 pos = view.position();
  CardPtr card = cell->_card;
  EraseCard(PS().PlayersData[0].player_cards, card);
  card->_deckindex = id;
  DeckCARDCELLlist.emplace_back(cell);
  updateHighCardList(card);
  cell->PlayClip(1);
  EraseRef(UserCards, cell);
  view.SetParent(DeckcardParent.get(), false);
  view.SetPosition(pos);
  view.SetAsLastSibling();
  view.localEulerAngles = {};
  view.size = {60, 80};
  engine::Node& anchor = *thrownCardRef[0];
  Tween::Rotate(view, {anchor.localEulerAngles.x, 0, -180}, 0.43f).Delay(0.07f).Ease(engine::Ease::OutExpo);
  Tween::Move(view, anchor.position(), 0.5f).Ease(engine::Ease::OutExpo).OnComplete([this, id] {
    ChangeParent(Record(nullptr, id, false));  // the next turn needs only the seat
  });
  if (observer) observer->OnCardPlayed(0, card);
  UpdateUserCards(true);
  RearrangeUserCards();
  SetPosition(false);
  PS().isMyTurn = false;
}

void CardDistribution::CardMove(const CardPtr& card) {
  for (CardCell* c : Live(cardMoveSubscribers_)) c->CardMove(card);
}

// Every view joins the move list when it is made and leaves it when it goes, dozens a match: a
// view that leaves empties its own slot, and the holes (which every reader skips, as it skips
// views that are gone) are squeezed out now and then, the order of the rest kept.
void CardDistribution::SubscribeCardMove(CardCell* cell) {
  UnsubscribeCardMove(cell);
  auto& list = cardMoveSubscribers_;
  if (moveHoles_ >= kMoveHolesKept) {
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
      if (CardCell* c = list[i].get()) {
        if (kept != i) list[kept] = std::move(list[i]);
        c->moveSlot_ = kept++;
      }
    list.resize(kept);
    moveHoles_ = 0;
  }
  cell->moveSlot_ = list.size();
  list.emplace_back(cell);
  cell->moveSubscription_ = this;
}

void CardDistribution::UnsubscribeCardMove(CardCell* cell) {
  // A view that never joined this list (a fresh one, most often) has nothing to take out.
  if (cell->moveSubscription_ != this) return;
  cell->moveSubscription_ = nullptr;
  auto& list = cardMoveSubscribers_;
  size_t slot = cell->moveSlot_;
  if (slot >= list.size() || list[slot].get() != cell) {
    // Not where it was put (a list of another match that happened to live at this address).
    auto it = std::find_if(list.begin(), list.end(), [cell](const Ref<CardCell>& r) { return r.get() == cell; });
    if (it == list.end()) return;
    slot = static_cast<size_t>(it - list.begin());
  }
  list[slot].reset();
  ++moveHoles_;
}

void CardDistribution::RobotThrowCard(int id) {
  id = Seat(id);
  auto& hand = Hand(id);
  if (hand.empty()) {
    PS().StartResult();
    return;
  }
  CardPtr card = _robomove->RobotChooseCard(id);
  if (!card || card->card_value <= 0) {
    robotWaitingForReveal_ = id;
    return;
  }
  CardCell* cell = CardPrefeb(*DeckcardParent);
  engine::Node& view = cell->node();
  cell->_card = card;
  view.name = card->card_name;
  if (view.image()) view.image()->sprite = card->card_sprite;
  engine::Node& seatView = *backCardRef[static_cast<size_t>(id)];
  view.SetPosition(seatView.position());
  view.localScale = seatView.localScale;
  view.SetAsLastSibling();
  if (isHukamOpen && card->card_type == hukamType) cell->SetTint(G().Card_Color.Hukam);
  view.size = {60, 80};
  EraseCard(hand, card);
  view.localEulerAngles.z = G().numOfPlayer == 4 ? (id == 1 ? -90.0f : id == 2 ? 180.0f : 90.0f) : 0.0f;
  engine::Node& anchor = *thrownCardRef[static_cast<size_t>(id)];
  Tween::Rotate(view, anchor.localEulerAngles, 0.5f).Ease(engine::Ease::OutExpo);
  Tween::Move(view, anchor.position(), 0.5f).Ease(engine::Ease::OutExpo).OnComplete([this, id] {
    ChangeParent(Record(nullptr, id, false));  // the next turn needs only the seat
  });
  card->_deckindex = id;
  DeckCARDCELLlist.emplace_back(cell);
  updateHighCardList(card);
  cell->PlayClip(1);
  if (observer) observer->OnCardPlayed(id, card);
}

void CardDistribution::ChangeParent(const ::ChangeParent& data) {
  isbrokehukum = false;
  StartCoroutine(NextCardThrow(data.Id + 1));
}

void CardDistribution::updateHighCardList(const CardPtr& current) {
  CardPtr high;
  for (auto& c : DeckCardlist)
    if (c->isHigh) {
      high = c;
      break;
    }
  if (DeckCardlist.empty()) {
    current->isHigh = true;
  } else if (!high || high->card_type != current->card_type) {
    current->isHigh = false;
  } else if (current->card_value >= high->card_value) {
    for (auto& c : DeckCardlist) c->isHigh = false;
    current->isHigh = true;
  } else {
    current->isHigh = false;
  }
  DeckCardlist.push_back(current);
  SetHighCardShadow();
}

void CardDistribution::SetHighCardShadow() {
  for (CardCell* c : Live(DeckCARDCELLlist)) c->SetTint(c->_card->isHigh ? "FFFFAAFF" : "FFFFFFFF");
}

int CardDistribution::GetHandWinnerIndex(int) const {
  CardPtr best;
  bool trumpInTrick = isHukamOpen && std::any_of(DeckCardlist.begin(), DeckCardlist.end(),
                                                 [&](auto& c) { return c->card_type == hukamType; });
  CardType suit = trumpInTrick ? hukamType : (DeckCardlist.empty() ? CardType::N : DeckCardlist.front()->card_type);
  for (auto& c : DeckCardlist)
    if (c->card_type == suit && (!best || c->card_value >= best->card_value)) best = c;
  return best ? best->_deckindex : -1;
}

bool CardDistribution::IsDisplayWinner() const {
  const int B = HighestBid, A = PS().teamAScore, O = PS().teamBScore;
  if (A >= B || O >= B) return true;
  if (HighestBidderId == 0 || HighestBidderId == 2) return O >= 1 && B + O >= 28;
  return A >= 1 && B + A >= 28;
}

void CardDistribution::DestroyFourDeckCardWithAnimation(int win_id) {
  if (win_id < 0) {
    Log::Error("a trick without a winner");
    return;
  }
  First_Turn = win_id;
  PS().StartIndicate(-1);
  Vec3 target = backCardRef[static_cast<size_t>(win_id)]->position();
  for (CardCell* c : Live(DeckCARDCELLlist)) {
    Tween::Move(c->node(), target, 0.3f).Ease(engine::Ease::InExpo);
    Tween::Scale(c->node(), {0.5f, 0.5f, 0.5f}, 0.3f).Ease(engine::Ease::InExpo);
  }
  Invoke("DestroyCards", 0.5f, [this] { DestroyCards(); });
}

void CardDistribution::DestroyCards() {
  const bool isLast = PS().PlayersData[0].player_cards.empty();
  int points = 0;
  for (auto& c : DeckCardlist) points += CardPoints(c->card_value);
  PS().UpdateScore(First_Turn, isLast);
  if (observer) observer->OnTrickCollected(First_Turn, points + (isLast ? 1 : 0));
  lastTrick = CollectedTrick{};
  lastTrick.cards.reserve(DeckCardlist.size());
  for (auto& c : DeckCardlist) lastTrick.cards.emplace_back(c->_deckindex, c);
  lastTrick.winner = First_Turn;
  lastTrick.points = points + (isLast ? 1 : 0);
  for (CardCell* c : Live(DeckCARDCELLlist)) engine::Destroy(&c->node());
  DeckCARDCELLlist.clear();
  DeckCardlist.clear();
  if (!PS().PlayersData[0].player_cards.empty())
    StartCoroutine(NextCardThrow(First_Turn));
  else
    PS().StartResult();
}

// ---- End of a match ----

void CardDistribution::Reset() {
  // Nothing of the finished match may fire into the next one.
  StopAllCoroutines();
  CancelInvoke();
  isHukamOpen = false;
  HighestBid = 0;
  HighestBidderId = -1;
  hukamType = CardType::N;
  isbrokehukum = false;
  revealAsker = -1;
  revealInFlight = false;
  robotWaitingForReveal_ = -1;
  collectAfterReveal_ = -1;
  for (CardCell* c : Live(UserCards)) engine::Destroy(&c->node());
  UserCards.clear();
  // A match that ends at a robot's turn leaves its trick on the table: clear it too.
  for (CardCell* c : Live(DeckCARDCELLlist)) engine::Destroy(&c->node());
  DeckCARDCELLlist.clear();
  DeckCardlist.clear();
  for (size_t i = 0; i < PS().PlayersData.size(); ++i) {
    if (i < PS().PlayerRendList.size() && PS().PlayerRendList[i]) {
      PS().PlayerRendList[i]->UpdateBid(-1);
      PS().PlayerRendList[i]->DisplayCountText(false);
    }
    PS().PlayersData[i].player_cards = {};
  }
}

// ---- Order and seats ----

std::vector<CardPtr>& CardDistribution::SortCardList1(std::vector<CardPtr>& list) {
  SortBySuitThenValue(list, [](const CardPtr& c) -> const CARD& { return *c; });
  return list;
}

std::vector<CardCell*>& CardDistribution::SortCardList(std::vector<CardCell*>& list) {
  SortBySuitThenValue(list, [](CardCell* c) -> const CARD& { return *c->_card; });
  return list;
}

std::vector<Ref<CardCell>>& CardDistribution::SortCardList(std::vector<Ref<CardCell>>& list) {
  SortBySuitThenValue(list, [](const Ref<CardCell>& c) -> const CARD& { return *c->_card; });
  return list;
}

int32_t CardDistribution::GetPartnerIndex(int32_t seat) {
  switch (seat) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    default: return 1;
  }
}
