/*
 * Pages the strip by moving a scroll bar between 0 and 1. Buttons and swipes both change `page`,
 * and AnimatePage then tweens the bar to the matching fraction while PageRound recolours the
 * indicators. A press records the page and its resting position, which tells AnimatePage at
 * release whether to move on or settle back.
 */
#include "screens/rules_script.hpp"

#include <cmath>

#include "app/dashboard.hpp"
#include "app/table_services.hpp"
#include "engine/input.hpp"

void RulesScript::Awake() {
  Inst = this;
  commandHandler = [this](const std::string& c) { OnHelpBtnClick(c); };
}

void RulesScript::OnDestroy() {
  // Clears the pointer only if it is still ours, so a newer instance keeps its registration.
  if (Inst == this) Inst = nullptr;
}

void RulesScript::Start() {
  PopupPanel::Start();
  moveRuleScreen(page);
  PageRound();
}

float RulesScript::ScrollValue() const { return sb && sb->scrollbar() ? sb->scrollbar()->value() : 0.0f; }

void RulesScript::moveRuleScreen(float newVal) {
  if (sb && sb->scrollbar()) sb->scrollbar()->SetValue(newVal);
}

void RulesScript::PageRound() {
  const int k = static_cast<int>(std::floor(page));
  for (size_t i = 0; i < Rounds.size(); ++i)
    if (Rounds[i] && Rounds[i]->image()) Rounds[i]->image()->color = roundClr[static_cast<int>(i) == k ? 1 : 0];
}

void RulesScript::AnimatePage() {
  // Back to where the pointer found the strip unless the page changed since.
  const float target = page != lastPage ? page / noOfPage : value;
  // Two live tweens would both write the scroll bar, so the old one goes first; the new one starts
  // from wherever the bar now stands.
  if (pageTween_) pageTween_->Cancel();
  pageTween_ = engine::Tween::Value(node(), ScrollValue(), target, kPageTime)
                   .Ease(engine::Ease::OutExpo)
                   .OnUpdate([this](float v) { moveRuleScreen(v); });
}

void RulesScript::OnHelpBtnClick(const std::string& str) {
  if (TableServices::Inst) TableServices::Inst->PlaySFX(0);
  if (str == "close") {
    onCloseScreen();
  } else if (str == "play") {
    if (Dashboard::Inst) Dashboard::Inst->OnPlayNow();
  } else if (str == "back" || str == "next") {
    if (str == "back" && page > 0) page -= 1;
    // At either end the page stays put. From page 2, "next" gives 3 and a target of 3 / 5 = 0.6.
    if (str == "next" && page < noOfPage) page += 1;
    AnimatePage();
    PageRound();
  }
}

void RulesScript::Update() {
  if (!IsClosing()) {
    if (engine::Input::GetMouseButtonDown(0)) {
      firstPos = engine::Input::mousePosition();
      lastPage = page;
      value = std::floor(page) / noOfPage;
    } else if (engine::Input::GetMouseButtonUp(0)) {
      secondPos = engine::Input::mousePosition();
      resultPos.x = secondPos.x - firstPos.x;
      resultPos.y = secondPos.y - firstPos.y;
      // Dragging left goes forward: a press at x 600 released at 430 gives -170, one page on.
      // Exactly 150 does not count.
      if (resultPos.x < -kSwipe && page < noOfPage)
        page += 1;
      else if (resultPos.x > kSwipe && page > 0)
        page -= 1;
      AnimatePage();
    }
    PageRound();
  }
  PopupPanel::Update();  // the back key: "close"
}
