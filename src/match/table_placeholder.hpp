#pragma once
// The table until the match is played on it: the four seated players.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class TablePlaceholder : public engine::Behaviour {
 public:
  struct SeatView {
    engine::Ref<engine::Node> name, chips, picture;
  };
  std::vector<SeatView> seats;

  void Start() override;
  void OnHeaderClick(const std::string& command);
};
