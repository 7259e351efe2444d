#pragma once
// Shows the four cards of the last collected trick and who took it, over the table, until
// tapped.
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class LastTrickView : public engine::Behaviour {
 public:
  engine::Ref<engine::Node> panel;
  std::vector<engine::Ref<engine::Node>> cards;  // four card pictures, seat order 0..3
  std::vector<engine::Ref<engine::Node>> seatNames;
  engine::Ref<engine::Node> caption;

  void Awake() override;
  void Show();
  void Hide();
};
