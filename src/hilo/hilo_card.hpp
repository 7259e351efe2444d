#pragma once
// One card on the Hi-Lo screen: its face, and an opacity group that starts at 0 so a new card
// fades in rather than popping up.
#include "engine/behaviour.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"
#include "records/card.hpp"

class HiLoCard : public engine::Behaviour {
 public:
  static inline HiLoCard* Inst = nullptr;  // the card view created last

  engine::Ref<engine::Node> card_img;  // shows the face
  engine::Ref<engine::Node> card_btn;
  engine::SpritePtr close_card;      // the card back
  engine::Ref<engine::Node> canvas;  // opacity of the whole view
  CARD _card;

  void Awake() override;
  void OnDestroy() override;
  // Shows `card`'s face.
  void SetCard(const CARD& card);
};
