#pragma once
// The lobby until the full lobby exists: the player's name, picture and balance, and a quick
// match at the smallest stake.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class LobbyPlaceholder : public engine::Behaviour {
 public:
  static inline LobbyPlaceholder* Inst = nullptr;
  engine::Ref<engine::Node> nameText, chipsText, picture, screenRoot;

  void Awake() override { Inst = this; }
  void OnDestroy() override {
    if (Inst == this) Inst = nullptr;
  }
  void Start() override;
  void Refresh();
  void OnDashboardButtonClick(const std::string& command);
  // The index into the controller's betOptions that Play Now stakes.
  static int fetchAutoassignChipToPlay(int64_t balance, const std::vector<int64_t>& betOptions);
};
