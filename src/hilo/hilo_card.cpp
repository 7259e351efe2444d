/*
 * Card view whose teardown clears Inst only when no newer view has taken it over.
 */
#include "hilo/hilo_card.hpp"

void HiLoCard::Awake() {
  Inst = this;
  if (canvas) canvas->opacity = 0;
}

void HiLoCard::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void HiLoCard::SetCard(const CARD& card) {
  _card = card;
  if (card_img && card_img->image()) card_img->image()->sprite = card.card_sprite;
}
