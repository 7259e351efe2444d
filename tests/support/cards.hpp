#pragma once
// Cards and hands written the way they are read: Hand("S_2 S_5 F_8 K_1").
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "records/card.hpp"
#include "model/model.hpp"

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

// The same, as the rules hold them.
inline model::Hand Cards(const std::string& faces) {
  model::Hand out;
  std::istringstream in(faces);
  for (std::string f; in >> f;) out.Add(model::CardOfName(f));
  return out;
}

// "S_5@1 S_7@2": a trick in play order, each card with the seat that played it.
inline model::Trick Played(const std::string& plays) {
  model::Trick out;
  std::istringstream in(plays);
  for (std::string p; in >> p;) {
    const auto at = p.find('@');
    out.Add(std::stoi(p.substr(at + 1)), model::CardOfName(p.substr(0, at)));
  }
  return out;
}

inline std::string Names(const model::Hand& cards) {
  std::string s;
  for (model::Card c : cards) s += (s.empty() ? "" : " ") + model::NameOf(c);
  return s;
}

}  // namespace testsupport
