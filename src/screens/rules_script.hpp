#pragma once
// The rules popup: six illustrated pages in a strip, paged by "back"/"next" or by a swipe of
// more than 150 canvas units, with a row of indicators; "play" starts a match from here.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/popup_panel.hpp"
#include "engine/node.hpp"
#include "engine/tween.hpp"
#include "engine/types.hpp"

class RulesScript : public PopupPanel {
 public:
  static inline RulesScript* Inst = nullptr;

  engine::Ref<engine::Node> sb;  // a scroll bar: 0 shows the first page, 1 the last
  std::vector<engine::Ref<engine::Node>> Rounds;
  std::array<engine::Color, 2> roundClr{engine::Color{1, 1, 1, 0.35f}, engine::Color::White()};
  float noOfPage = 5;
  float page = 0;
  float lastPage = 0;
  float value = 0;
  engine::Vec2 firstPos, secondPos, resultPos;

  static constexpr float kSwipe = 150;
  static constexpr float kPageTime = 0.2f;

  RulesScript() : PopupPanel(popup::kRules) {}

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnHelpBtnClick(const std::string& str);
  void moveRuleScreen(float newVal);
  void PageRound();
  float ScrollValue() const;

 private:
  void AnimatePage();
  std::optional<engine::Tween> pageTween_;
};
