#include "table_ui/card_cell.hpp"

#include <cmath>

#include "app/table_services.hpp"
#include "engine/pool.hpp"
#include "engine/tween.hpp"
#include "effects/rotate_effect.hpp"
#include "table_ui/table_constants.hpp"
#include "table_ui/table_prefs.hpp"

void* CardCell::operator new(std::size_t size) {
  static_assert(alignof(CardCell) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  return size == sizeof(CardCell) ? engine::detail::FreeBlocks<sizeof(CardCell)>::Take() : ::operator new(size);
}
void CardCell::operator delete(void* p, std::size_t size) {
  if (size == sizeof(CardCell))
    engine::detail::FreeBlocks<sizeof(CardCell)>::Give(p);
  else
    ::operator delete(p);
}

void CardCell::SetTable(const CardTable* table) {
  if (table_ && table_ != table) table_->leave(this);
  table_ = table;
  if (table_ && isActiveAndEnabled()) table_->join(this);
}

void CardCell::OnEnable() {
  if (table_) table_->join(this);
}

void CardCell::OnDisable() {
  if (table_) table_->leave(this);
}

bool CardCell::Eligible() const {
  return Interactable() && table_ && table_->userMayTouchCards() && _card->_deckindex == 0 && !isHideCard &&
         !isCardThrown;
}

void CardCell::OnPointerClick(engine::PointerEventData& e) {
  if (!Eligible()) return;
  // Kept in full: a 32-bit second count can no longer tell 0.4 s apart once the clock has
  // run for a few weeks, and a double tap would then stop playing the card.
  double stamp = e.clickTime;
  if (table_->choosingHiddenTrump()) {
    isHideCard = true;
    lastTimeClick = stamp;
    SelectHukamCard();
    return;
  }
  // A mouse click is deliberate, however slow: on a card already raised it plays it. A finger
  // keeps the double tap, whose window tells a second tap from a change of mind.
  const bool raisedBefore = isUp;
  table_->cardMove(_card);
  bool second = std::fabs(stamp - lastTimeClick) < 0.4;
  if (e.kind == engine::PointerKind::Mouse && raisedBefore && table::OneClickPlay()) second = true;
  lastTimeClick = stamp;
  if (second) ThrowCard();
}

void CardCell::OnEndDrag(engine::PointerEventData&) {
  if (!Eligible() || table_->choosingHiddenTrump()) return;
  table_->cardMove(_card);
  ThrowCard();
}

void CardCell::ThrowCard() {
  // A card the rules refuse stays in the hand, as it was.
  if (!table_ || !table_->throwCard(this)) return;
  isUp = false;
  isCardThrown = true;
}

void CardCell::SelectHukamCard() {
  if (table_) table_->hideCard(this);
}

void CardCell::CardMove(const CardPtr& card) {
  if (_card->_deckindex != 0) return;
  SetRaised(card == _card ? !isUp : false);
}

void CardCell::SetRaised(bool up) {
  if (up == isUp) return;
  if (up)
    OnCardUp();
  else
    OnCardDown();
  isUp = up;
}

void CardCell::OnCardUp() {
  if (isCardThrown) return;
  if (TableServices::Inst) SetTint(TableServices::Inst->cardColors().Selected);
  float y = node().localPosition.y;
  engine::Tween::Value(node(), y, y + table::kRaise, 0.15f)
      .Ease(engine::Ease::OutExpo)
      .OnUpdate([this](float v) { updateCardPosition(v); })
      .OnComplete([this] { onCompleteCardAnim(); });
}

void CardCell::OnCardDown() {
  if (isCardThrown) return;
  float y = node().localPosition.y;
  engine::Tween::Value(node(), y, y - table::kRaise, 0.15f)
      .Ease(engine::Ease::OutExpo)
      .OnUpdate([this](float v) { updateCardPosition(v); })
      .OnComplete([this] { onCompleteCardAnim(); });
}

void CardCell::updateCardPosition(float value) { node().localPosition = {node().localPosition.x, value, 0}; }

void CardCell::onCompleteCardAnim() {
  if (isUp || !TableServices::Inst) return;
  SetTint(table_ ? table_->tintOf(*_card, true) : TableServices::Inst->cardColors().Normal);
}

void CardCell::closeCard() {
  engine::Tween::ScaleX(node(), 0, 0.15f).OnComplete([this] { onFlipClose(); });
}

void CardCell::onFlipClose() {
  if (card_img && card_img->image()) card_img->image()->sprite = close_card;
  node().name = kFaceDownName;
  engine::Tween::ScaleX(node(), 1, 0.15f);
}

void CardCell::OpenCard() {
  engine::Tween::ScaleX(node(), 0, 0.15f).Ease(engine::Ease::OutExpo).OnComplete([this] { onFlip(); });
}

void CardCell::onFlip() {
  if (card_img && card_img->image()) card_img->image()->sprite = _card->card_sprite;
  node().name = _card->card_name;
  engine::Tween::ScaleX(node(), 1, 0.15f);
}

void CardCell::SetTint(const std::string& hex) {
  if (card_img && card_img->image()) card_img->image()->color = TableServices::HexToColor(hex);
}

void CardCell::SetInteractable(bool value) {
  if (card_btn && card_btn->button()) card_btn->button()->interactable = value;
}

bool CardCell::Interactable() const { return card_btn && card_btn->button() && card_btn->button()->interactable; }

void CardCell::SetSpin(bool on) {
  // Only a hidden trump card ever spins: the effect is attached the first time it is needed,
  // so the dozens of other card views cost nothing per frame.
  if (on && !_rotate) {
    _rotate = node().AddComponent<Rotate>();
    _rotate->isZAxis = true;
    _rotate->speed = kHiddenSpinSpeed;
  }
  if (_rotate) _rotate->SetEnabled(on);
}

void CardCell::SetTaking(bool on) {
  if (on && !takingMark && makeTakingMark && card_img) takingMark = engine::Ref<engine::Node>(makeTakingMark(*card_img));
  if (takingMark && takingMark->activeSelf() != on) takingMark->SetActive(on);
}

bool CardCell::Taking() const { return takingMark && takingMark->activeSelf(); }

void CardCell::PlayClip(int index) {
  if (!TableServices::Inst || !TableServices::Inst->soundOn()) return;
  if (index < 0) index = 0;  // the view's own clip is the deal sound
  if (index < static_cast<int>(_clips.size())) _sound.clip = _clips[index];
  _sound.Play();
}
