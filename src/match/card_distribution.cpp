#include "match/card_distribution.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "app/table_services.hpp"
#include "engine/language.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/tween.hpp"
#include "match/bid_select_popup.hpp"
#include "model/knowledge.hpp"
#include "model/model.hpp"
#include "platform/device.hpp"
#include "robots/robot_level.hpp"
#include "robots/strong_robot.hpp"
#include "platform/services.hpp"
#include "table_ui/card_cell.hpp"
#include "table_ui/table_constants.hpp"
#include "table_ui/table_prefs.hpp"

namespace Log = engine::Log;
using engine::Ref;
using engine::Tween;
using engine::Vec3;

namespace {
// `card` fetches the record from an entry, so one sort serves shared pointers, plain views and
// references. It is called on every entry, so none may be empty.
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

TableServices& G() { return *TableServices::Inst; }
// Game seconds a real second while a kept match is played again, and how long after the table
// asks a kept decision is made.
constexpr float kReplayPace = 2000.0f;
constexpr float kReplayAnswerSeconds = 0.1f;
int Seat(int id) { return id == 4 ? 0 : ((id % 4) + 4) % 4; }

// Drops the entries that have gone empty along with the one asked for.
template <class T>
void EraseRef(std::vector<Ref<T>>& list, const T* p) {
  std::erase_if(list, [p](const Ref<T>& r) { return !r || r.get() == p; });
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
    // Copies plain pointers, so the loop body may change the original list without disturbing the
    // loop.
    for (auto& r : list)
      if (CardCell* c = r.get()) cells_[size_++] = c;
  }
  // A copy's `cells_` would still point into the array of the object it was copied from.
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
// Silent when there are no table services or the user has switched vibration off.
void Vibrate() {
  if (TableServices::Inst && TableServices::Inst->vibrateOn()) platform::Current().device->Vibrate();
}
}  // namespace

void CardDistribution::Awake() {
  Inst = this;
  _robomove = &context_->robots;
  views_.userMayTouchCards = [this] { return UserMayPlay(); };
  views_.choosingHiddenTrump = [this] { return ChoosingHiddenTrump(); };
  views_.cardMove = [this](const CardPtr& card) { CardMove(card); };
  views_.throwCard = [this](CardCell* cell) { return !replaying_ && UserThrowCard(cell, 0); };
  views_.hideCard = [this](CardCell* cell) {
    if (!replaying_) HukamSelected(cell, 0);
  };
  views_.tintOf = [this](const CARD& card, bool playable) -> const std::string& { return TintOf(card, playable); };
  views_.join = [this](CardCell* cell) { SubscribeCardMove(cell); };
  views_.leave = [this](CardCell* cell) { UnsubscribeCardMove(cell); };
}

void CardDistribution::OnDestroy() {
  EndReplay();  // the clock's own pace outlives a table left in the middle of a replay
  if (Inst == this) Inst = nullptr;
}

std::vector<CardPtr>& CardDistribution::Hand(int seat) { return reports.seatCards(Seat(seat)); }

// ---- Deal ----

void CardDistribution::CardassignToPlayer() {
  auto& deck = G().deckFaces();
  // Each deal shuffles the deck from hand order, as the rules-only table does: the deal is the
  // game stream's alone, whatever the deal before it left, so a match kept in the store deals
  // again as it did.
  std::sort(deck.begin(), deck.end(), [](const engine::SpritePtr& a, const engine::SpritePtr& b) {
    return model::CardOfName(a->name) < model::CardOfName(b->name);
  });
  TableServices::Shuffle(deck, engine::Random::GameStream());
  if (stackDeck) stackDeck(deck);
  UserCards.clear();
  lastTrick = CollectedTrick{};  // kept through the result, gone with the next deal
  record = review::MatchRecord{};
  userDecisions_.clear();
  auto& ctx = *context_;
  std::array<model::Card, model::kDeckSize> cards{};
  std::array<CardPtr, model::kDeckSize> made;
  uint32_t seen = 0;
  for (size_t i = 0; i < deck.size() && i < cards.size(); ++i) {
    auto card = NewCard();
    card->card_sprite = deck[i];
    card->setCardDetail();
    cards[i] = card->RulesCard();
    if (cards[i] != model::kNoCard) seen |= 1u << cards[i];
    made[i] = std::move(card);
  }
  if (deck.size() != model::kDeckSize || seen != 0xFFFFFFFFu) {
    Log::Error("the deck does not hold the 32 different faces; no deal");
    return;
  }
  for (size_t i = 0; i < made.size(); ++i) ctx.cards[cards[i]] = std::move(made[i]);
  ctx.match.Deal(cards, replayFirst_ >= 0 ? replayFirst_ : First_Turn());
  replayFirst_ = -1;
  for (int seat = 0; seat < model::kSeats; ++seat) {
    SyncHand(seat);
    for (auto& c : Hand(seat)) c->_deckindex = seat == 0 ? 0 : -1;
  }
  ctx.Events().OnDealt(ctx.match);
  _first = First_Turn();
  CardDistributToPlayer(0);
}

CardCell* CardDistribution::NewCardView(engine::Node& parent) {
  CardCell* cell = CardPrefeb(parent);
  cell->SetTable(&views_);
  return cell;
}

bool CardDistribution::UserMayPlay() const { return !replaying_ && TableAwaitsUser(); }

bool CardDistribution::TableAwaitsUser() const {
  if (!awaitingUser_ || !context_ || revealInFlight) return false;
  const model::Match& m = context_->match;
  switch (m.phase()) {
    case model::Phase::HidingTrump: return m.bidder() == 0;
    case model::Phase::Playing: return m.turn() == 0 && !m.revealPending() && !m.trick().full();
    default: return false;
  }
}
bool CardDistribution::ChoosingHiddenTrump() const { return reports.choosingHiddenTrump && reports.choosingHiddenTrump(); }
void CardDistribution::HukamSelected(CardCell* cell, int id) { reports.hiddenChosen(cell, id); }

// The rules move one card at a time - one leaves when played or laid, the revealed one comes
// back at the end - so most changes are one erase or one append; a deal rebuilds the list.
void CardDistribution::SyncHand(int seat) {
  auto& list = Hand(seat);
  const model::Hand& hand = context_->match.hand(seat);
  const size_t n = static_cast<size_t>(hand.size());
  // Finds the one card that left by walking to the first difference. With a list of a, b, c and a
  // hand of a, c it stops at index 1 and erases b. If all earlier entries match, the last one
  // goes.
  if (list.size() == n + 1) {
    size_t i = 0;
    while (i < n && list[i] == context_->Of(hand[static_cast<int>(i)])) ++i;
    list.erase(list.begin() + static_cast<long>(i));
  } else if (list.size() + 1 == n) {
    // Relies on the rules adding a returning card at the end of the hand.
    list.push_back(context_->Of(hand[static_cast<int>(n - 1)]));
  } else {
    list.clear();
    list.reserve(model::kHandSize);
    for (model::Card c : hand) list.push_back(context_->Of(c));
  }
}

// Picks one of four tints from two questions: is the card known to be trump, and may it be played
// now.
const std::string& CardDistribution::TintOf(const CARD& card, bool playable) const {
  const auto& colors = G().cardColors();
  const bool trump = IsKnownTrump(card);
  if (playable) return trump ? colors.Hukam : colors.Normal;
  return trump ? colors.HukamDisable : colors.NormalDisable;
}

// Centres the row on 0. For four cards the offsets are -1.5, -0.5, 0.5 and 1.5 times the spacing.
Vec3 CardDistribution::GetCardPos(int index, int len) {
  return {(static_cast<float>(index) - static_cast<float>(len - 1) / 2.0f) * table::kHandSpacing, 0, 0};
}

void CardDistribution::CardDistributToPlayer(int lastIndex) {
  if (deckCardRef) deckCardRef->localScale = {1, 1, 1};
  _first = HighestBidderId() >= 0 ? HighestBidderId() : First_Turn();
  int k = static_cast<int>(UserCards.size());
  const int rowLength = lastIndex == 0 ? 4 : 8;
  float d = 0.1f;
  for (int i = 0; i < 16; ++i) {
    CardCell* cell = NewCardView(*AllUserCardParent[0]);
    engine::Node& view = cell->node();
    view.SetPosition(deckCardRef->position());
    if (_first != 0) {
      view.localEulerAngles = backCardRef[_first]->localEulerAngles;
      view.name = "Dealt";
      Tween::Move(view, backCardRef[_first]->position(), 0.25f).Delay(d).OnStart([this, cell] {
        onUpdateHeightWidth(Record(cell, -1, false));  // the start needs only the view
      });
      Tween::Scale(view, {table::kDealtToSeatScale, table::kDealtToSeatScale, 1}, 0.25f).Delay(d);
      engine::Destroy(&view, d + 0.25f);
    } else {
      view.localEulerAngles = userCardRef[0]->localEulerAngles;
      auto& hand = Hand(0);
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
  cell->node().size = table::kHandCardSize;
  cell->PlayClip(-1);
}

void CardDistribution::onCompleteCardAnimation(const ::ChangeParent& data) {
  CardCell* cell = data.Cell.get();
  if (!data.isMy || !cell) return;
  cell->OpenCard();
  // A view joins the user's hand only on landing, so cards still in flight are not moved by
  // SetPosition.
  UserCards.emplace_back(cell);
  // The first four land exactly in a row of four. From the fifth on, the row has to be spread
  // again for its new length.
  if (UserCards.size() >= 5) SetPosition(false);
}

void CardDistribution::SetPosition(bool isSort) {
  // The lines below dereference every entry, so the empty ones must go first.
  std::erase_if(UserCards, [](auto& r) { return !r; });
  if (isSort) SortCardList(UserCards);
  const int n = static_cast<int>(UserCards.size());
  for (int i = 0; i < n; ++i) {
    engine::Node& view = UserCards[static_cast<size_t>(i)]->node();
    // Raising the cards in hand order makes each one overlap its left neighbour.
    view.SetAsLastSibling();
    Tween::MoveLocal(view, GetCardPos(i, n), 0.4f);
  }
}

void CardDistribution::RearrangeUserCards() {
  for (CardCell* c : Live(UserCards))
    if (IsKnownTrump(*c->_card)) c->SetTint(TintOf(*c->_card));
}

// ---- Bidding ----

void CardDistribution::StartBidSelection() {
  context_->match.StartBidding();
  if (deckCardRef) deckCardRef->localScale = {0, 0, 0};
  reports.highestBidNow(0);
  StartCoroutine(SelectNextBidThrow(First_Turn()));
}

engine::Routine CardDistribution::SelectNextBidThrow(int id) {
  const int t = Seat(id);
  const model::Match& m = context_->match;
  if (m.phase() != model::Phase::Bidding) {
    if (m.bidder() >= 0) context_->Seat(m.bidder()).Upcoming(m, m.bidder());
    co_await engine::WaitForSeconds(engine::Random::Range(0.5f, 1.0f));
    reports.turnAt(-1);
    for (int s = 0; s < model::kSeats; ++s) reports.bidAt(s, -1);
    AwaitUser(!context_->Seat(HighestBidderId()).Automatic());
    SelectHukam(HighestBidderId());
    co_return;
  }
  reports.turnAt(t);
  SeatPlayer& seat = context_->Seat(t);
  seat.Upcoming(m, t);
  co_await engine::WaitForSeconds(seat.Automatic() ? engine::Random::Range(1.0f, 2.0f)
                                                   : engine::Random::Range(1.0f, 1.5f));
  AskBid(t);
}

void CardDistribution::AskBid(int seat) {
  SeatPlayer& player = context_->Seat(seat);
  if (player.Automatic()) {
    BidSelected(player.DecideBid(*context_, seat), seat);
    return;
  }
  Vibrate();
  G().PlaySFX(1);
  if (auto* popup = BidSelectPopup::Inst) {
    popup->bidChosen = [this](int32_t bid) { return !replaying_ && BidSelected(bid, 0); };
    popup->DisplayBetButtons(HighestBidderId() == -1, HighestBid());
    popup->show(true);
  }
  PromptUser();
}

bool CardDistribution::BidSelected(int32_t bid, int id) {
  id = Seat(id);
  const model::Knowledge before = id == 0 ? model::Knowledge::Of(context_->match, 0) : model::Knowledge{};
  if (auto r = context_->match.Bid(id, bid); r != model::Refusal::None) {
    context_->Refused("bid", id, r);
    return false;
  }
  record.bids.emplace_back(id, bid);
  if (id == 0) NoteUserDecision(before, review::Kind::Bid, bid, model::kNoCard);
  if (id == 0) HideHint();
  reports.bidAt(id, bid);
  reports.highestBidNow(HighestBid());
  context_->Events().OnBid(id, bid);
  StartCoroutine(SelectNextBidThrow(id + 1));
  return true;
}

// ---- Hidden trump ----

void CardDistribution::SelectHukam(int id) {
  if (id < 0) {
    Log::Error("the bidding ended without a bidder");
    return;
  }
  reports.biddingOver(id);
}

void CardDistribution::OpenHukam(int id) {
  if (auto r = context_->match.Reveal(Seat(id)); r != model::Refusal::None) {
    context_->Refused("call for the trump", Seat(id), r);
    return;
  }
  isbrokehukum = true;
  revealAsker = Seat(id);
  context_->Events().OnRevealAsked(revealAsker, context_->match.trick());
  OpenHukamCard();
  if (AwaitingUser())
    for (CardCell* c : Live(UserCards)) c->SetInteractable(false);
}

void CardDistribution::OpenHukamCard() {
  CardCell* cell = reports.takeHidden();
  if (!cell) {
    // Nothing to animate: the rules still learn the trump, so nobody waits for a card that
    // never lands.
    Log::Error("the trump was revealed but no hidden card lies on the table");
    context_->match.ShowTrump();
    SyncHand(HighestBidderId());
    revealInFlight = false;
    StartCoroutine(OpenHukamCompleted());
    return;
  }
  ::ChangeParent record;
  record.Cell = cell;
  record.Id = HighestBidderId();
  engine::Node& view = cell->node();
  view.SetParent(AllUserCardParent[static_cast<size_t>(HighestBidderId())].get(), true);
  cell->SetSpin(false);
  view.localEulerAngles = {};
  revealInFlight = true;
  Tween::Move(view, deckCardRef->position(), 0.5f).OnComplete([this, record] { onHukamCardAnimaCom(record); });
  Tween::Scale(view, {1, 1, 1}, 0.5f);
}

void CardDistribution::onHukamCardAnimaCom(const ::ChangeParent& record) {
  CardCell* cell = record.Cell.get();
  if (!cell) return;
  cell->OpenCard();
  context_->match.ShowTrump();
  MarkTakingCard();
  SyncHand(record.Id);
  // A robot's card is back in its hand as data now; the user's once its view is home.
  if (record.Id != 0) revealInFlight = false;
  StartCoroutine(ReturnToUserHukamCard(record));
  reports.trumpShown(hukamType());
}

engine::Routine CardDistribution::ReturnToUserHukamCard(::ChangeParent record) {
  co_await engine::WaitForSeconds(1.0);
  CardCell* cell = record.Cell.get();
  if (cell) {
    engine::Node& view = cell->node();
    if (record.Id != 0) {
      Tween::Move(view, backCardRef[static_cast<size_t>(record.Id)]->position(), 0.5f);
      const float k = table::kHiddenTrumpScale;
      Tween::Scale(view, {k, k, k}, 0.5f);
      engine::Destroy(&view, 0.5f);
    } else {
      view.SetParent(AllUserCardParent[0].get(), true);
      // On the user's turn the hand stays closed until play resumes; the rules then say
      // whether this card may go.
      if (AwaitingUser()) cell->SetInteractable(false);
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
  if (AwaitingUser()) {
    UpdateUserCards(false);
  } else if (revealAsker > 0 && robotWaitingForReveal_ == revealAsker) {
    // Only the seat that asked, and only while it is still waiting to play.
    robotWaitingForReveal_ = -1;
    RobotThrowCard(revealAsker);
  }
  RearrangeUserCards();
  for (CardCell* c : Live(DeckCARDCELLlist))
    if (IsKnownTrump(*c->_card)) c->SetTint(TintOf(*c->_card));
  if (AwaitingUser()) {
    for (CardCell* c : Live(UserCards)) c->SetInteractable(true);
    UpdateUserCards(false);
    PromptUser();
  }
  revealAsker = -1;
}

// ---- Tricks ----

void CardDistribution::StartFirstTurn() {
  if (deckCardRef) deckCardRef->localScale = {0, 0, 0};
  CancelInvoke("StartFirstTurn");
  context_->match.StartPlay();
  StartCoroutine(NextCardThrow(First_Turn()));
}

engine::Routine CardDistribution::NextCardThrow(int id) {
  const int t = Seat(id);
  if (IsDisplayWinner()) {
    reports.matchOver();
    co_return;
  }
  SeatPlayer& seat = context_->Seat(t);
  if (isbrokehukum && seat.Automatic()) co_await engine::WaitForSeconds(engine::Random::Range(2.0f, 2.5f));
  isbrokehukum = false;
  if (DeckCardlist.size() < 4) {
    if (DeckCardlist.empty()) context_->Events().OnTrickStart(t);
    reports.turnAt(t);
    if (!seat.Automatic()) {
      Vibrate();
      G().PlaySFX(1);
      AwaitUser(true);
      UpdateUserCards(false);
      PromptUser();
      co_return;
    }
    seat.Upcoming(context_->match, t);
    co_await engine::WaitForSeconds(table::CurrentPace().RobotPause(engine::Random::Range(0.2f, 0.4f)));
    AwaitUser(false);
    if (DeckCardlist.size() <= 3) RobotThrowCard(t);
  } else {
    co_await engine::WaitForSeconds(table::CurrentPace().TrickRest(engine::Random::Range(0.2f, 0.4f)));
    if (DeckCardlist.size() == 4) {
      if (revealInFlight) {
        collectAfterReveal_ = t;  // resumed when the revealed card is back in the hand
        co_return;
      }
      DestroyFourDeckCardWithAnimation(GetHandWinnerIndex());
    }
  }
}

void CardDistribution::HideHint() {
  CancelInvoke("HideHint");
  hintText.clear();
  if (hintNote) hintNote->SetActive(false);
}

bool CardDistribution::ShowHint() {
  if (!context_ || replaying_) return false;
  const model::Match& m = context_->match;
  const model::Knowledge view = model::Knowledge::Of(m, 0);
  const StrongRobot engine(robots::SearchSeed());
  // A hint names a card or a bid, so it is put together in the player's language.
  std::string said;
  if (BidSelectPopup::Inst && BidSelectPopup::Inst->IsAsking() && m.phase() == model::Phase::Bidding && m.turn() == 0) {
    const StrongRobot::Advice a = engine.AdviseBid(view);
    const std::string chance = review::Percent(a.winChance);
    said = a.bid > 0 ? engine::language::Format("Hint: bid %1$s \u00b7 %2$s to win", {std::to_string(a.bid), chance})
                     : engine::language::Format("Hint: pass \u00b7 %s to win", {chance});
  } else if (UserMayPlay() && ChoosingHiddenTrump()) {
    const StrongRobot::Advice a = engine.AdviseHidden(view);
    if (a.card == model::kNoCard) return false;
    said = engine::language::Format("Hint: lay %1$s face down \u00b7 %2$s to win",
                                    {review::CardShown(a.card), review::Percent(a.winChance)});
  } else if (UserMayPlay() && m.phase() == model::Phase::Playing) {
    const StrongRobot::Advice a = engine.AdviseCard(view);
    if (a.card == model::kNoCard) return false;
    // Raised in the hand, as a first tap raises it: a second tap (or one click) plays it.
    for (CardCell* c : Live(UserCards))
      if (c->_card->RulesCard() == a.card && !c->isUp) CardMove(c->_card);
    said = engine::language::Format("Hint: play %1$s \u00b7 %2$s to win",
                                    {review::CardShown(a.card), review::Percent(a.winChance)});
  } else {
    return false;
  }
  hintText = said;
  if (hintNote) {
    hintNote->localPosition = m.phase() == model::Phase::Bidding ? hintWhileBidding : hintWhilePlaying;
    hintNote->SetActive(true);
    if (engine::Node* text = hintNote->Find("Text"); text && text->text()) text->text()->text = said;
    CancelInvoke("HideHint");
    Invoke("HideHint", 4.0f, [this] { HideHint(); });
  }
  // A practice table counts nothing in the statistics.
  if (!G().tableInfo().practice) {
    auto& stats = G().profileInfo().userStatistic;
    if (stats.hintsUsed < profile_limits::kMaxCount) stats.hintsUsed += 1;
    G().SaveProfile();
  }
  return true;
}

void CardDistribution::UpdateUserCards(bool isReset) {
  const model::Match& m = context_->match;
  // While the user is on turn the rules say which cards may go; a hand that must call for the
  // trump first plays any card once it is known, so nothing is dimmed for the call.
  const bool onTurn = !isReset && m.phase() == model::Phase::Playing && m.turn() == 0;
  const model::Hand legal = onTurn ? m.LegalPlays(0) : model::Hand{};
  for (CardCell* c : Live(UserCards)) {
    const bool playable = !onTurn || legal.empty() || legal.Contains(c->_card->RulesCard());
    c->SetInteractable(playable);
    c->SetTint(TintOf(*c->_card, playable));
  }
  if (m.UserHandCalls()) OpenHukam(0);
}

bool CardDistribution::UserThrowCard(CardCell* cell, int id) {
  if (!cell || !AwaitingUser()) return false;
  if (std::none_of(UserCards.begin(), UserCards.end(), [cell](auto& r) { return r.get() == cell; })) return false;
  const CardPtr& card = cell->_card;
  const model::Card played = card->RulesCard();
  const model::Knowledge before = model::Knowledge::Of(context_->match, 0);
  if (auto r = context_->match.Play(Seat(id), played); r != model::Refusal::None) {
    context_->Refused("card " + card->card_name, Seat(id), r);
    return false;
  }
  NoteUserDecision(before, review::Kind::Card, 0, played);
  PresentPlay(Seat(id), played, cell);
  return true;
}


// Works on a snapshot, since a view may join or leave the list while it is being told.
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
        c->moveSlot = kept++;
      }
    list.resize(kept);
    moveHoles_ = 0;
  }
  cell->moveSlot = list.size();
  list.emplace_back(cell);
  cell->moveList = &views_;
}

void CardDistribution::UnsubscribeCardMove(CardCell* cell) {
  // A view that never joined this list (a fresh one, most often) has nothing to take out.
  if (cell->moveList != &views_) return;
  cell->moveList = nullptr;
  auto& list = cardMoveSubscribers_;
  size_t slot = cell->moveSlot;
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
  if (context_->match.hand(id).empty()) {
    reports.matchOver();
    return;
  }
  const model::Card choice = context_->Seat(id).DecideCard(*context_, id);
  if (choice == model::kNoCard) {
    // It cannot follow suit: it calls for the trump and is asked again once the trump is known.
    robotWaitingForReveal_ = id;
    OpenHukam(id);
    return;
  }
  if (auto r = context_->match.Play(id, choice); r != model::Refusal::None) {
    context_->Refused("card " + model::NameOf(choice), id, r);
    return;
  }
  PresentPlay(id, choice, nullptr);
}

void CardDistribution::PresentPlay(int seat, model::Card played, CardCell* cell) {
  const CardPtr card = context_->Of(played);
  SyncHand(seat);
  engine::Node& anchor = *thrownCardRef[static_cast<size_t>(seat)];
  Vec3 turnTo = anchor.localEulerAngles;
  float rotateFor = 0.5f;
  float rotateAfter = 0.0f;
  if (cell) {
    // The user's own view leaves the hand from where it lies, raised or not.
    engine::Node& view = cell->node();
    Tween::Cancel(view);
    Vec3 pos = view.position();
    EraseRef(UserCards, cell);
    view.SetParent(DeckcardParent.get(), false);
    view.SetPosition(pos);
    view.localEulerAngles = {};
    turnTo = {anchor.localEulerAngles.x, 0, -180};
    rotateFor = 0.43f;
    rotateAfter = 0.07f;
  } else {
    // Another seat's card is drawn at its place at the table, face up as it is played.
    cell = NewCardView(*DeckcardParent);
    cell->_card = card;
    cell->node().name = card->card_name;
    if (cell->node().image()) cell->node().image()->sprite = card->card_sprite;
    engine::Node& seatView = *backCardRef[static_cast<size_t>(seat)];
    cell->node().SetPosition(seatView.position());
    cell->node().localScale = seatView.localScale;
    cell->node().localEulerAngles.z = G().playerCount() == 4 ? table::kSeatTurn[seat] : 0.0f;
  }
  engine::Node& view = cell->node();
  view.SetAsLastSibling();
  view.size = table::kTrickCardSize;
  Tween turn = Tween::Rotate(view, turnTo, rotateFor);
  if (rotateAfter > 0) turn.Delay(rotateAfter);
  turn.Ease(engine::Ease::OutExpo);
  Tween::Move(view, anchor.position(), 0.5f).Ease(engine::Ease::OutExpo).OnComplete([this, seat] {
    ChangeParent(Record(nullptr, seat, false));  // the next turn needs only the seat
  });
  card->_deckindex = seat;
  DeckCARDCELLlist.emplace_back(cell);
  updateHighCardList(card);
  cell->PlayClip(1);
  context_->Events().OnCardPlayed(seat, played);
  if (seat == 0) {
    HideHint();
    UpdateUserCards(true);
    RearrangeUserCards();
    SetPosition(false);
    AwaitUser(false);
  }
}


// Called when a thrown card lands. `Id + 1` may be 4, which NextCardThrow wraps to seat 0.
void CardDistribution::ChangeParent(const ::ChangeParent& data) {
  isbrokehukum = false;
  StartCoroutine(NextCardThrow(data.Id + 1));
}

// The rules keep the highlight; the table's records show it.
void CardDistribution::updateHighCardList(const CardPtr& current) {
  // The records are kept in playing order, so entry i here is card i of the rules' trick and the
  // marks can be copied across by position.
  DeckCardlist.push_back(current);
  const model::Trick& trick = context_->match.trick();
  for (int i = 0; i < trick.size() && i < static_cast<int>(DeckCardlist.size()); ++i)
    DeckCardlist[static_cast<size_t>(i)]->isHigh = trick[i].high;
  SetHighCardShadow();
}

void CardDistribution::SetHighCardShadow() {
  // Redraws every card, since a new highest card takes the mark from an earlier one.
  for (CardCell* c : Live(DeckCARDCELLlist)) c->SetTint(c->_card->isHigh ? table::kHighCardTint : table::kPlainTint);
  MarkTakingCard();
}

// The rules' own winner of the cards on the table, so a trump that takes the trick is marked
// though the tint stays on the led suit's highest card.
void CardDistribution::MarkTakingCard() {
  // An empty trick has no winner to ask for; -1 then clears the mark on every view.
  const int winner = context_->match.trick().empty() ? -1 : context_->match.WinnerOfTrick();
  for (CardCell* c : Live(DeckCARDCELLlist)) c->SetTaking(winner >= 0 && c->_card->_deckindex == winner);
}

int CardDistribution::GetHandWinnerIndex(int) const { return context_->match.WinnerOfTrick(); }

bool CardDistribution::IsDisplayWinner() const { return context_->match.Decided(); }

void CardDistribution::DestroyFourDeckCardWithAnimation(int win_id) {
  if (win_id < 0) {
    Log::Error("a trick without a winner");
    return;
  }
  reports.turnAt(-1);
  {
    const model::Trick& trick = context_->match.trick();
    if (trick.full()) reports.trickTaken(win_id, model::TrickPoints(trick, context_->match.hand(0).empty()));
  }
  Vec3 target = backCardRef[static_cast<size_t>(win_id)]->position();
  for (CardCell* c : Live(DeckCARDCELLlist)) {
    Tween::Move(c->node(), target, 0.3f).Ease(engine::Ease::InExpo);
    const float k = table::kCollectedScale;
    Tween::Scale(c->node(), {k, k, k}, 0.3f).Ease(engine::Ease::InExpo);
  }
  Invoke("DestroyCards", 0.5f, [this] { DestroyCards(); });
}

void CardDistribution::NoteUserDecision(const model::Knowledge& before, review::Kind kind, int32_t bid, model::Card card) {
  const kept_match::Decision made{kind == review::Kind::Bid      ? kept_match::Kind::Bid
                                  : kind == review::Kind::Hidden ? kept_match::Kind::Hidden
                                                                 : kept_match::Kind::Card,
                                  kind == review::Kind::Bid ? bid : static_cast<int>(card)};
  userDecisions_.push_back(made);
  if (replaying_) {
    // Made again as it was: it is kept already. After the last one the table goes on at its own
    // pace, so what followed it shows as it did.
    if (++replayed_ >= replay_.size()) EndReplay();
  } else if (auto& kept = G().keptMatch(); kept && kept->decisions.size() < kept_match::kMaxDecisions) {
    // In the store before the move shows: a kill from here on finds the decision kept.
    kept->decisions.push_back(made);
    G().SaveProfile();
  }
  review::Decision d;
  d.kind = kind;
  d.trick = kind == review::Kind::Card ? context_->match.tricksCollected() : -1;
  d.view = before;
  d.bid = bid;
  d.card = card;
  record.decisions.push_back(d);
}

void CardDistribution::DestroyCards() {
  review::Trick taken;
  {
    const model::Trick& t = context_->match.trick();
    taken.leader = t.empty() ? -1 : t[0].seat;
    for (const model::TrickCard& c : t) taken.cards[static_cast<size_t>(taken.count++)] = c;
  }
  model::CollectedTrick collected;
  if (auto r = context_->match.Collect(&collected); r != model::Refusal::None) {
    context_->Refused("collecting the trick", -1, r);
    return;
  }
  reports.scoreChanged(First_Turn(), collected.last);
  taken.winner = collected.winner;
  taken.points = collected.points;
  record.tricks.push_back(taken);
  context_->Events().OnTrickCollected(collected.winner, collected.points);
  lastTrick = CollectedTrick{};
  lastTrick.cards.reserve(DeckCardlist.size());
  for (auto& c : DeckCardlist) lastTrick.cards.emplace_back(c->_deckindex, c);
  lastTrick.winner = collected.winner;
  lastTrick.points = collected.points;
  for (CardCell* c : Live(DeckCARDCELLlist)) engine::Destroy(&c->node());
  DeckCARDCELLlist.clear();
  DeckCardlist.clear();
  if (!context_->match.hand(0).empty())
    StartCoroutine(NextCardThrow(First_Turn()));
  else
    reports.matchOver();
}

// ---- A kept match played again ----

void CardDistribution::BeginReplay(int firstTurn, std::vector<kept_match::Decision> decisions) {
  replay_ = std::move(decisions);
  replayed_ = 0;
  replayFirst_ = firstTurn;
  replaying_ = true;
  // Every pause and animation of the match up to the last kept decision passes in a moment of
  // real time: the moves come in the same order, each at its own instant, only sooner. With no
  // decision kept the deal is simply dealt again.
  paceBeforeReplay_ = engine::Time::timeScale;
  if (!replay_.empty()) engine::Time::timeScale = kReplayPace;
}

void CardDistribution::EndReplay() {
  if (!replaying_) return;
  replaying_ = false;
  replay_.clear();
  CancelInvoke("ReplayNext");
  engine::Time::timeScale = paceBeforeReplay_;
}

void CardDistribution::PromptUser() {
  if (replaying_ && replayed_ >= replay_.size()) EndReplay();
  if (!replaying_) {
    context_->Events().OnUserPrompt();
    return;
  }
  // A moment after the table asks, as a player's answer comes: whatever the table started as it
  // asked runs first.
  CancelInvoke("ReplayNext");
  Invoke("ReplayNext", kReplayAnswerSeconds, [this] { ReplayNext(); });
}

void CardDistribution::ReplayNext() {
  if (!replaying_ || replayed_ >= replay_.size()) return;
  const kept_match::Decision d = replay_[replayed_];
  const model::Match& m = context_->match;
  auto userCell = [this](int card) -> CardCell* {
    for (CardCell* c : Live(UserCards))
      if (c->_card && c->_card->RulesCard() == card) return c;
    return nullptr;
  };
  const size_t before = replayed_;
  switch (d.kind) {
    case kept_match::Kind::Bid:
      if (m.phase() == model::Phase::Bidding && m.turn() == 0 && BidSelected(d.value, 0)) {
        if (auto* popup = BidSelectPopup::Inst) popup->show(false);
      }
      break;
    case kept_match::Kind::Hidden:
      if (CardCell* cell = userCell(d.value); cell && TableAwaitsUser() && ChoosingHiddenTrump()) HukamSelected(cell, 0);
      break;
    case kept_match::Kind::Card:
      // A hand that had to call for the trump is asked again once the card is home.
      if (!TableAwaitsUser() && m.phase() == model::Phase::Playing && (m.revealPending() || revealInFlight)) return;
      if (CardCell* cell = userCell(d.value); cell && TableAwaitsUser()) UserThrowCard(cell, 0);
      break;
  }
  if (replayed_ == before) ReplayFailed("the kept decision " + std::to_string(before + 1) + " does not fit the table");
}

void CardDistribution::ReplayFailed(const std::string& why) {
  EndReplay();
  Reset();
  G().AbandonKeptMatch(why);
  G().LoadNextScene("Dashboard");
}

// ---- End of a match ----

void CardDistribution::Reset() {
  // Nothing of the finished match may fire into the next one.
  EndReplay();
  StopAllCoroutines();
  CancelInvoke();
  isbrokehukum = false;
  revealAsker = -1;
  revealInFlight = false;
  awaitingUser_ = false;
  robotWaitingForReveal_ = -1;
  collectAfterReveal_ = -1;
  for (CardCell* c : Live(UserCards)) engine::Destroy(&c->node());
  UserCards.clear();
  // A match that ends at a robot's turn leaves its trick on the table: clear it too.
  for (CardCell* c : Live(DeckCARDCELLlist)) engine::Destroy(&c->node());
  DeckCARDCELLlist.clear();
  DeckCardlist.clear();
  // Whatever is pressed or tapped until the next deal finds no match to move; the seat that
  // took the last trick opens the next one.
  context_->match.Clear();
  HideHint();
  reports.seatsCleared();
}


// ---- Order and seats ----

std::vector<CardPtr>& CardDistribution::SortCardList1(std::vector<CardPtr>& list) {
  // Sorts the caller's list in place and returns the same list, as the two versions below do.
  SortBySuitThenValue(list, [](const CardPtr& c) -> const CARD& { return *c; });
  return list;
}

std::vector<CardCell*>& CardDistribution::SortCardList(std::vector<CardCell*>& list) {
  SortBySuitThenValue(list, [](CardCell* c) -> const CARD& { return *c->_card; });
  return list;
}

// Entries must still be alive; SetPosition removes the empty ones before it calls this.
std::vector<Ref<CardCell>>& CardDistribution::SortCardList(std::vector<Ref<CardCell>>& list) {
  SortBySuitThenValue(list, [](const Ref<CardCell>& c) -> const CARD& { return *c->_card; });
  return list;
}

int32_t CardDistribution::GetPartnerIndex(int32_t seat) { return model::Partner(seat); }
