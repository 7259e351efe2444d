#pragma once
// Cards and hands written the way they are read: Hand("S_2 S_5 F_8 K_1").
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "match/card.hpp"

namespace testsupport {

inline CardPtr Card(const std::string& face) {
  auto c = std::make_shared<CARD>();
  c->card_sprite = engine::Sprite::Create(face, std::make_shared<engine::Image>(1, 1));
  c->setCardDetail();
  return c;
}

// The cards in that list order.
inline std::vector<CardPtr> Hand(const std::string& faces) {
  std::vector<CardPtr> out;
  std::istringstream in(faces);
  for (std::string f; in >> f;) out.push_back(Card(f));
  return out;
}

}  // namespace testsupport
