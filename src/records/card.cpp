/*
 * Builds card records from pooled memory and fills in name, suit and value from the face sprite's
 * name.
 */
#include "records/card.hpp"

#include "engine/log.hpp"
#include "engine/pool.hpp"
#include "model/model.hpp"

CardPtr NewCard() { return std::allocate_shared<CARD>(engine::detail::PoolAllocator<CARD>()); }

bool CARD::setCardDetail() {
  card_name = card_sprite ? card_sprite->name : std::string();
  card_type = SuitOfName(card_name);
  int32_t v = ValueOfName(card_name);
  // Failure leaves value 0, which IsPlaceholder reports, yet name and suit stay set.
  if (v < 0) {
    engine::Log::Error("card face \"" + card_name + "\" has no integer value after its second character");
    card_value = 0;
    return false;
  }
  card_value = v;
  return true;
}

int32_t CardPoints(int32_t v) { return model::PointsOfValue(v); }
