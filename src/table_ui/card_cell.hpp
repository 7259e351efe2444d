#pragma once
// The on-screen view of one card.
#include "engine/behaviour.hpp"
#include "match/card.hpp"

class CardCell : public engine::Behaviour {
 public:
  CardPtr _card = std::make_shared<CARD>();
  bool isUp = false;
  bool isCardThrown = false;
  float lastTimeClick = 0;
  bool isHideCard = false;
};
