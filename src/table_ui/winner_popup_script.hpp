#pragma once
// The result popup of the match screen: the winning partnership, the losing one and the chips
// each side won or lost; it pays a winning user and offers the next match or the lobby.
#include <array>
#include <functional>

#include "engine/behaviour.hpp"
#include "engine/tween.hpp"
#include "engine/node.hpp"

class WinnerPopupScript : public engine::Behaviour {
 public:
  static inline WinnerPopupScript* Inst = nullptr;
  // The next match at this table, as the match controller starts it; set by the controller.
  std::function<void()> nextMatch;

  std::array<engine::Ref<engine::Node>, 4> player_profile;  // nodes that show an image
  std::array<engine::Ref<engine::Node>, 4> player_name;     // nodes that show a text
  std::array<engine::Ref<engine::Node>, 4> chips_text;
  // Celebration of each row: on for the winning partnership, off for the losing one.
  std::array<engine::Ref<engine::Node>, 4> allAnimClip;
  engine::Ref<engine::Node> box;
  engine::Ref<engine::Node> _blurBG;
  engine::Ref<engine::Node> _blurPopup;
  // Each row's shine, stopped on the losing rows.
  std::array<engine::Ref<engine::Node>, 4> shine;
  engine::Ref<engine::Node> heading;  // optional text: "You won!" or "You lost"

  void Awake() override;
  void OnDestroy() override;

  void SetWinner(bool isWinner);
  // 0: the next match at this table; 1: the lobby.
  void SelectGameOption(int value);
  void ValueUpdateAlpha(float val);
  void ValueUpdatePopupAlpha(float val);
  void LoadDashboard();
  void CloseScreen();

  // True from SetWinner until an option has been taken.
  bool awaitingChoice() const { return awaitingChoice_; }

 private:
  bool awaitingChoice_ = false;
  std::vector<engine::Tween> closing_;
};
