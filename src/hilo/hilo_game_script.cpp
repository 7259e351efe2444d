#include "hilo/hilo_game_script.hpp"

#include <optional>
#include <utility>

#include "app/dashboard.hpp"
#include "app/game_utility.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/tween.hpp"

namespace {
// The lobby's popup layer, where the game's dialogs go; null without a lobby.
engine::Node* LobbyPopupLayer() {
  return Dashboard::Inst ? Dashboard::Inst->dashboardPrefebUI.get() : nullptr;
}

void RefreshLobby() {
  if (Dashboard::Inst) Dashboard::Inst->SetDashBoardData();
}
}  // namespace

void HiLoGameScript::Awake() {
  Inst = this;
  SetText(winXText, std::to_string(Multiplier()) + "X Chips");
  SetText(lossText, "");
  SetText(AvailableCountText, std::to_string(Multiplier()) + "X");
  if (GameInfoObj) GameInfoObj->SetActive(false);
  if (ResetBtn) ResetBtn->SetActive(false);
  ButtonInteractable(false);
  cardCount = 0;
  CardList.clear();
  // Only digits reach the field, and an entry with anything else is refused whole; the stake
  // is still read strictly when it is played, whatever put the text there.
  if (BetInputText)
    if (auto* field = BetInputText->inputField())
      field->acceptsEntry = [](const std::string& held, const std::string& entry) {
        return hilo::TakesStakeEntry(held, entry);
      };
}

void HiLoGameScript::OnDestroy() {
  // Taken down by a scene change before its last turn ended: the game was won all the same.
  PayPrize(false);
  if (Inst == this) Inst = nullptr;
}

int32_t HiLoGameScript::Multiplier() const {
  return GameUtility::Inst ? GameUtility::Inst->HiLoRewardXChips : 5;
}

void HiLoGameScript::HiLoButtons(const std::string& str) {
  if (GameUtility::Inst) GameUtility::Inst->PlaySFX(0);
  if (str == "close") {
    onCloseScreen();
    return;
  }
  // A screen on its way out starts nothing new.
  if (IsClosing()) return;
  if (str == "playnow")
    onPlayNow();
  else if (str == "high")
    onHigh();
  else if (str == "low")
    onLow();
  else if (str == "reset" && ResetBtn && ResetBtn->activeSelf())
    resetGame();
}

void HiLoGameScript::onPlayNow() {
  GameUtility* g = GameUtility::Inst;
  // Only from the stake entry: a game under way keeps its stake and its cards.
  if (!g || IsClosing() || (BetSelection && !BetSelection->activeSelf())) return;
  std::string typed;
  if (BetInputText) {
    if (auto* field = BetInputText->inputField())
      typed = field->text;
    else if (auto* text = BetInputText->text())
      typed = text->text;
  }
  const std::optional<int64_t> stake = hilo::ParseStake(typed);
  if (!stake) return;
  betAmount = *stake;
  if (!hilo::CanAfford(g->wallet().balance(), betAmount)) {
    if (engine::Node* parent = AlertParent())
      g->ShowAlert(*parent, AlertRequest{"Alert", "You don't have enough chips"});
    return;
  }
  // Drawn before anything moves: a deck that cannot give a card must not take the stake.
  const CARD first = GetRandomizeCard(true, CARD{});
  if (first.IsPlaceholder()) return;
  // The stake is gone from here on, whatever happens to the game or the screen.
  if (!g->wallet().Debit(betAmount, economy::ChipReason::HiLoStake)) return;
  resetGame();
  const int32_t x = Multiplier();
  SetText(BetAmountText, GameUtility::FormatNumber(betAmount));
  SetText(WinAmountText, GameUtility::FormatNumber(hilo::Payout(betAmount, x)));
  SetText(AvailableCountText, std::to_string(x - cardCount) + "X");
  RefreshLobby();
  ButtonInteractable(true);

  lastCard = first;
  HiLoCard* cell = MakeCardView(lastCard, westCardRef.get());
  if (cell) {
    CardList.emplace_back(cell);
    CurrentCardCell = cell;
    auto fade = engine::Tween::Value(cell->node(), 0, 1, kFadeTime);
    engine::Ref<HiLoGameScript> self(this);
    fade.Ease(engine::Ease::OutExpo).OnUpdate([self](float v) {
      if (self) self->CardValueUpdateAlphaForFirstCard(v);
    });
  }
  if (GameInfoObj) GameInfoObj->SetActive(true);
  if (BetSelection) BetSelection->SetActive(false);
}

void HiLoGameScript::onHigh() {
  Guess(true);
}
void HiLoGameScript::onLow() {
  Guess(false);
}

void HiLoGameScript::Guess(bool isHigh) {
  // One guess per card, and only while a game waits for one.
  if (!guessOpen_ || IsClosing() || lastCard.IsPlaceholder() || cardCount >= Multiplier()) return;
  cardCount += 1;
  ButtonInteractable(false);
  DisplayCardOnStockHolder(isHigh);
}

CARD HiLoGameScript::GetRandomizeCard(bool isFirst, const CARD& card) {
  CARD out;
  GameUtility* g = GameUtility::Inst;
  if (!g) return out;
  std::vector<CARD> deck;
  std::vector<int32_t> values;
  for (const auto& sprite : g->OneDeckCard) {
    CARD c;
    c.card_sprite = sprite;
    if (!sprite || !c.setCardDetail()) continue;  // a face whose name gives no value cannot be judged
    values.push_back(c.card_value);
    deck.push_back(std::move(c));
  }
  const hilo::IndexPick pick = drawIndex ? drawIndex : [](size_t bound) {
    return static_cast<size_t>(engine::Random::Range(0, static_cast<int>(bound)));
  };
  const std::optional<size_t> at = hilo::DrawCard(values, isFirst ? 0 : card.card_value, pick);
  if (!at) {
    engine::Log::Warning("the Hi-Lo deck has no card to draw");
    return out;
  }
  return deck[*at];
}

void HiLoGameScript::DisplayCardOnStockHolder(bool isHigh) {
  lastCardIsHigh = isHigh;
  SetText(AvailableCountText, std::to_string(Multiplier() - cardCount) + "X");
  CARD next = GetRandomizeCard(false, lastCard);
  HiLoCard* cell = next.IsPlaceholder() ? nullptr : MakeCardView(next, stockCardRef.get());
  if (!cell) {
    // Nothing to judge against: the guess is handed back rather than lost.
    cardCount -= 1;
    SetText(AvailableCountText, std::to_string(Multiplier() - cardCount) + "X");
    ButtonInteractable(true);
    return;
  }
  CardList.emplace_back(cell);
  CurrentCardCell = cell;
  judged_ = false;
  auto fade = engine::Tween::Value(cell->node(), 0, 1, kFadeTime);
  engine::Ref<HiLoGameScript> self(this);
  fade.Ease(engine::Ease::OutExpo).OnUpdate([self](float v) {
    if (self) self->CardValueUpdateAlpha(v);
  });
}

void HiLoGameScript::CardValueUpdateAlphaForFirstCard(float val) {
  // The first card of the game, which is the newest until a guess is made; a quick guess made
  // while it still fades in must not hand its fade to the card that guess brings.
  HiLoCard* first = CardList.empty() ? nullptr : CardList.front().get();
  if (first && first->canvas) first->canvas->opacity = val;
}

void HiLoGameScript::CardValueUpdateAlpha(float val) {
  HiLoCard* cell = CurrentCardCell.get();
  if (!cell) return;
  if (cell->canvas) cell->canvas->opacity = val;
  if (val != 1.0f || judged_) return;
  judged_ = true;
  const CARD reference = lastCard;
  lastCard = cell->_card;
  if (!hilo::GuessIsRight(lastCardIsHigh, reference.card_value, cell->_card.card_value)) {
    if (ResetBtn) ResetBtn->SetActive(true);
    SetText(lossText, "Opps You have loss the chips");
    return;
  }
  if (cardCount >= Multiplier()) prizeOwed_ = hilo::Payout(betAmount, Multiplier());
  engine::Node& n = cell->node();
  const engine::Vec3 from = stockCardRef ? stockCardRef->position() : n.position();
  const engine::Vec3 to = westCardRef ? westCardRef->position() : n.position();
  engine::Tween::Rotate(n, {0, 0, 180}, kTurnTime).Ease(engine::Ease::OutExpo);
  engine::Tween::Scale(n, {kTurnScale, kTurnScale, 1}, kTurnTime).Ease(engine::Ease::OutExpo);
  // The move is made last so it ends last: the turn and the scale are in place when it calls.
  engine::Ref<HiLoGameScript> self(this);
  engine::Ref<HiLoCard> ref(cell);
  engine::Tween::Move(n, (from + to) * 0.5f, kTurnTime).Ease(engine::Ease::OutExpo).OnComplete([self, ref] {
    if (self && ref) self->onRotateCompletedAnim(ref.get());
  });
}

void HiLoGameScript::onRotateCompletedAnim(HiLoCard* cell) {
  if (!cell) return;
  engine::Node& n = cell->node();
  const engine::Vec3 to = westCardRef ? westCardRef->position() : n.position();
  engine::Tween::Rotate(n, {0, 0, 360}, kTurnTime).Ease(engine::Ease::OutExpo);
  engine::Tween::Scale(n, {1, 1, 1}, kTurnTime).Ease(engine::Ease::OutExpo);
  engine::Ref<HiLoGameScript> self(this);
  engine::Tween::Move(n, to, kTurnTime).Ease(engine::Ease::OutExpo).OnComplete([self] {
    if (self) self->onCompletedAnim(true);
  });
}

void HiLoGameScript::onCompletedAnim(bool isNext) {
  if (!isNext) return;
  if (cardCount >= Multiplier()) {
    PayPrize(true);
    resetGame();
    return;
  }
  ButtonInteractable(true);
}

void HiLoGameScript::PayPrize(bool tellTheUser) {
  if (prizeOwed_ <= 0) return;
  const int64_t prize = std::exchange(prizeOwed_, 0);
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  g->wallet().Credit(prize, economy::ChipReason::HiLoPrize);
  RefreshLobby();
  if (!tellTheUser) return;
  if (engine::Node* parent = AlertParent())
    g->ShowAlert(*parent, AlertRequest{"Congratulations",
                                       "You won " + std::to_string(prize) + " chips in Hi-Lo game"});
}

void HiLoGameScript::ButtonInteractable(bool value) {
  guessOpen_ = value;
  for (size_t i = 0; i < btnList.size() && i < 2; ++i)
    if (btnList[i] && btnList[i]->button()) btnList[i]->button()->interactable = value;
}

void HiLoGameScript::resetGame() {
  SetText(lossText, "");
  for (auto& cell : CardList)
    if (cell) engine::Destroy(&cell->node());
  cardCount = 0;
  lastCard = CARD{};
  ButtonInteractable(false);
  if (ResetBtn) ResetBtn->SetActive(false);
  if (GameInfoObj) GameInfoObj->SetActive(false);
  if (BetSelection) BetSelection->SetActive(true);
  SetText(AvailableCountText, std::to_string(Multiplier()) + "X");
  CardList = {};
  CurrentCardCell = nullptr;
}

void HiLoGameScript::onCloseScreen() {
  // A game already won is paid before the screen goes, not lost with it.
  PayPrize(true);
  ButtonInteractable(false);
  PopupPanel::onCloseScreen();
}

HiLoCard* HiLoGameScript::MakeCardView(const CARD& card, engine::Node* anchor) {
  engine::Node* parent = CardContainer ? CardContainer.get() : &node();
  if (!CardPrefeb) return nullptr;
  HiLoCard* cell = CardPrefeb(*parent);
  if (!cell) return nullptr;
  cell->SetCard(card);
  if (anchor) cell->node().SetPosition(anchor->position());
  cell->node().SetAsLastSibling();
  return cell;
}

engine::Node* HiLoGameScript::AlertParent() const {
  if (engine::Node* layer = LobbyPopupLayer()) return layer;
  return node().parent() ? node().parent() : &node();
}

void HiLoGameScript::SetText(const engine::Ref<engine::Node>& node, const std::string& value) {
  if (node && node->text()) node->text()->text = value;
}
