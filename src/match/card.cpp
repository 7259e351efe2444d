/*
 * Turns the name of a face sprite into a card's suit and value, and supplies the points and suit
 * letters. setCardDetail reads the sprite's name through SuitOfName and ValueOfName.
 */
#include "match/card.hpp"

#include <charconv>

#include "engine/log.hpp"
#include "engine/pool.hpp"

CardPtr NewCard() { return std::allocate_shared<CARD>(engine::detail::PoolAllocator<CARD>()); }

// The order of the tests decides when a name holds several of these letters; a name with none of
// them counts as L.
CardType SuitOfName(const std::string& name) {
  if (name.find('F') != std::string::npos) return CardType::F;
  if (name.find('K') != std::string::npos) return CardType::K;
  if (name.find('S') != std::string::npos) return CardType::S;
  return CardType::L;
}

// Everything after the second character must be digits: "xx12" gives 12, while "xx1a" and "xx"
// give -1.
int32_t ValueOfName(const std::string& name) {
  if (name.size() < 3) return -1;
  const char* first = name.data() + 2;
  const char* last = name.data() + name.size();
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return -1;
  return v;
}

bool CARD::setCardDetail() {
  card_name = card_sprite ? card_sprite->name : std::string();
  card_type = SuitOfName(card_name);
  int32_t v = ValueOfName(card_name);
  if (v < 0) {
    engine::Log::Error("card face \"" + card_name + "\" has no integer value after its second character");
    card_value = 0;
    return false;
  }
  card_value = v;
  return true;
}

int32_t CardPoints(int32_t v) {
  switch (v) {
    case 8: return 3;
    case 7: return 2;
    case 6:
    case 5: return 1;
    default: return 0;
  }
}

const char* SuitLetter(CardType t) {
  switch (t) {
    case CardType::S: return "S";
    case CardType::F: return "F";
    case CardType::L: return "L";
    case CardType::K: return "K";
    case CardType::N: return "N";
  }
  return "N";
}
