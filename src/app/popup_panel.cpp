#include "app/popup_panel.hpp"

#include <utility>

#include "engine/input.hpp"

namespace popup {

std::vector<engine::Tween> StartClosingFades(engine::Behaviour& owner, std::function<void(float)> backdropAlpha,
                                             std::function<void(float)> bodyAlpha,
                                             std::function<void()> closeScreen, float backdropFrom,
                                             float bodyFrom) {
  std::vector<engine::Tween> out;
  engine::Node& host = owner.node();
  auto body = engine::Tween::Value(host, bodyFrom, 0, kBodyFadeTime);
  body.Delay(kBodyFadeDelay).Ease(engine::Ease::OutExpo).OnUpdate(std::move(bodyAlpha));
  out.push_back(body);
  auto backdrop = engine::Tween::Value(host, backdropFrom, 0, kBackdropFadeTime);
  backdrop.Ease(engine::Ease::OutExpo).OnUpdate(std::move(backdropAlpha));
  out.push_back(backdrop);
  owner.Invoke("CloseScreen", kRemovalDelay, std::move(closeScreen));
  return out;
}

}  // namespace popup

void PopupPanel::Start() {
  // Over the whole screen, up to its removal: what lies beneath takes no key meanwhile.
  node().takesAllInput = true;
  if (closing_) return;  // closed before its first frame: opening now would undo the closing
  // The first frame must already show the starting values, not the template's.
  ValueUpdatePopupAlpha(1);
  ValueUpdateAlpha(0);
  ValueUpdate(popup::kCloseHiddenY);

  auto backdrop = engine::Tween::Value(node(), 0, 1, popup::kBackdropFadeTime);
  backdrop.Ease(engine::Ease::OutExpo).OnUpdate([this](float v) { ValueUpdateAlpha(v); });
  tweens_.push_back(backdrop);

  if (closeBtn) {
    auto drop = engine::Tween::Value(node(), popup::kCloseHiddenY, values.closeRestY, values.openingTime);
    if (values.openingDelay > 0) drop.Delay(values.openingDelay);
    drop.Ease(engine::Ease::OutBounce).OnUpdate([this](float v) { ValueUpdate(v); });
    tweens_.push_back(drop);
  }
}

void PopupPanel::Update() {
  if (values.backKey == BackKey::NotHandled || !engine::Input::GetKeyDown(engine::KeyCode::Escape, node())) return;
  if (values.backKey == BackKey::RunsCommand && commandHandler)
    commandHandler(std::string(values.backCommand));
  else
    onCloseScreen();
}

void PopupPanel::onCloseScreen() {
  // An opening still under way would fight the closing for the same values. Each value
  // carries on from where it is: from an open popup that is the full 1 and the rest position;
  // a closing started again, or a popup closed while still opening, never jumps back.
  CancelAnimations();
  closing_ = true;
  const float backdropFrom = _blurBG ? _blurBG->opacity : 1.0f;
  const float bodyFrom = _blurPopup ? _blurPopup->opacity : 1.0f;
  tweens_ = popup::StartClosingFades(
      *this, [this](float v) { ValueUpdateAlpha(v); }, [this](float v) { ValueUpdatePopupAlpha(v); },
      [this] { CloseScreen(); }, backdropFrom, bodyFrom);
  if (closeBtn) {
    const float from = closeBtn->localPosition.y;
    auto lift = engine::Tween::Value(node(), from, popup::kCloseHiddenY, values.closingTime);
    lift.Ease(engine::Ease::InExpo).OnUpdate([this](float v) { ValueUpdate(v); });
    tweens_.push_back(lift);
  }
}

void PopupPanel::CloseScreen() { engine::Destroy(&node()); }

void PopupPanel::ValueUpdate(float val) {
  if (closeBtn) closeBtn->localPosition.y = val;
}

void PopupPanel::ValueUpdateAlpha(float val) {
  if (_blurBG) _blurBG->opacity = val;
}

void PopupPanel::ValueUpdatePopupAlpha(float val) {
  if (_blurPopup) _blurPopup->opacity = val;
}

void PopupPanel::CancelAnimations() {
  for (auto& t : tweens_) t.Cancel();
  tweens_.clear();
}
