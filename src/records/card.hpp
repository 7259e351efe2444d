#pragma once
// The records a match and its views share: a card, a seat's hand and the record animation
// callbacks carry. A leaf: it knows nothing of the match or the views that hold it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/image.hpp"
#include "engine/object.hpp"
#include "model/card_type.hpp"
#include "model/model.hpp"

class CardCell;

class CARD {
 public:
  engine::SpritePtr card_sprite;
  int32_t card_Index = 0;
  std::string card_name;
  int32_t card_value = 0;  // 1 weakest … 8 strongest; 0 is the "no card" placeholder
  CardType card_type = CardType::F;
  bool isHigh = false;
  int32_t _deckindex = -1;  // 0 dealt to the user, -1 to a robot, then the seat that played it

  // Name, suit and value from the face picture's name. False (value left 0) when the name's
  // tail is not a decimal integer.
  bool setCardDetail();
  bool IsPlaceholder() const { return card_value == 0; }
  // The card as the rules know it; kNoCard for a value outside 1 to 8.
  model::Card RulesCard() const {
    return card_value >= 1 && card_value <= 8 ? model::MakeCard(card_type, card_value) : model::kNoCard;
  }
};
using CardPtr = std::shared_ptr<CARD>;
// A fresh card. Every deal and every card view makes some: they share recycled blocks.
CardPtr NewCard();

// Points a card carries when its trick is collected.
int32_t CardPoints(int32_t cardValue);

struct TablePlayerInfo {
  int32_t hukamCount = 0;
  int32_t desideCardCount = 0;
  int32_t seatIndex = -1;
  bool isLastTurnTholaBreak = false;
  CardType lastTurnCardType = CardType::N;
  CardType tholaCardType = CardType::N;
  std::vector<CardPtr> player_cards;
  engine::Ref<CardCell> hideCardCell;
};

struct ChangeParent {
  engine::Ref<CardCell> Cell;
  int32_t Id = -1;
  bool isMy = false;
};
