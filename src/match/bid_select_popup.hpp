#pragma once
// The user's bid popup: thirteen bids from 16 to 28 and a pass.
#include <array>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class BidSelectPopup : public engine::Behaviour {
 public:
  static inline BidSelectPopup* Inst = nullptr;
  std::vector<engine::Ref<engine::Node>> btnList;  // 13 buttons, in bidList order
  engine::Ref<engine::Node> btnPass;
  engine::Ref<engine::Node> popupBG;
  std::array<int32_t, 13> bidList{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
  int32_t currentBid = 0;
  // Optional: echoes the digits typed so far ("2_"), empty otherwise.
  engine::Ref<engine::Node> typedEcho;

  void Awake() override;
  void OnDestroy() override {
    if (Inst == this) Inst = nullptr;
  }
  void DisplayBetButtons(bool isFirst);
  void show(bool value);
  void hidePopup();
  void SelectBid(int value);
  void ShowTyped(const std::string& digits);
  // Open and not closing: the user is being asked for a bid.
  bool IsAsking() const { return asking_; }

 private:
  bool asking_ = false;
};
