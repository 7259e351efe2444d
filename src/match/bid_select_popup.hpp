#pragma once
// The user's bid popup: thirteen bids from 16 to 28 and a pass.
#include <array>
#include <functional>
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
  // Where a chosen bid goes, given by whoever asks: false, with the popup left open, when the
  // rules refuse it.
  std::function<bool(int32_t bid)> bidChosen;

  void Awake() override;
  void OnDestroy() override {
    if (Inst == this) Inst = nullptr;
  }
  // Every bid above `highest` is offered; the first to speak must bid, so no pass then.
  void DisplayBetButtons(bool isFirst, int32_t highest = 0);
  void show(bool value);
  void hidePopup();
  void SelectBid(int value);
  void ShowTyped(const std::string& digits);
  // Open and not closing: the user is being asked for a bid.
  bool IsAsking() const { return asking_; }

 private:
  bool asking_ = false;
};
