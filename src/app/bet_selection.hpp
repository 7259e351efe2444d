#pragma once
// The custom stake popup: a slider over the controller's stake steps and a play button.
#include <string>

#include "app/popup_panel.hpp"

class BetSelection : public PopupPanel {
 public:
  engine::Ref<engine::Node> betSlider;     // carries the slider part
  engine::Ref<engine::Node> bootVaueText;  // "Boot Amount : " and the selected stake

  BetSelection() : PopupPanel(popup::kCustomStake) {}
  void Start() override;

  void OnValueUpdate();
  void OnBetCreateBtnClick(const std::string& str);
  void CloseValueUpdate(float val) { ValueUpdate(val); }
  void CloseScreen() override;

  // The stake the slider selects now; 0 without stake steps.
  int64_t SelectedStake() const;
};
