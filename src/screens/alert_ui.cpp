#include "screens/alert_ui.hpp"

#include <vector>

#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "engine/input.hpp"
#include "engine/random.hpp"
#include "platform/ads.hpp"
#include "platform/services.hpp"

void AlertUI::Awake() {
  Inst = this;
  present_.push_back(this);
  node().takesAllInput = true;
  auto fade = engine::Tween::Value(node(), 0, 1, 0.3f);
  fade.Ease(engine::Ease::OutExpo).OnUpdate([this](float v) { ValueUpdateAlpha(v); });
  ValueUpdateAlpha(0);
  if (_rect) {
    scaleIn_ = engine::Tween::Scale(*_rect, engine::Vec3::one(), 0.5f);
    scaleIn_->Ease(engine::Ease::OutExpo);
  }
}

void AlertUI::Update() {
  if (!engine::Input::AnyKeyDown()) return;
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape, node())) {
    // The key reaches the dialog on top; a back press is for every dialog present.
    std::vector<engine::Ref<AlertUI>> all;
    for (AlertUI* a : present_) all.emplace_back(a);
    for (auto& a : all)
      if (a) a->OnAlertButtonClick("cancel");
  } else if (engine::Input::GetKeyDown(engine::KeyCode::Return, node())) {
    if (const char* command = DefaultCommand()) OnAlertButtonClick(command);
  }
}

const char* AlertUI::DefaultCommand() const {
  auto shown = [](const engine::Ref<engine::Node>& b) { return b && b->activeSelf(); };
  if (shown(YesBtn)) return "yes";
  if (shown(OkBtn)) return "ok";
  if (shown(FreeBtn)) return "freechips";
  return nullptr;
}

void AlertUI::OnDestroy() {
  std::erase(present_, this);
  if (Inst == this) Inst = nullptr;
}

void AlertUI::OnAlertButtonClick(const std::string& str) {
  // Closing now would take the pending scene change down with the dialog and leave the busy
  // indicator up for good.
  if (leaving_) return;
  auto* g = GameUtility::Inst;
  if (g) g->PlaySFX(0);
  if (str == "yes") {
    // The dialog stays up: it goes with the scene it belongs to.
    leaving_ = true;
    if (g) g->isGameLoss = true;
    if (g) g->ForfeitKeptMatch();
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    Invoke("LoadDashboard", engine::Random::Range(0.5f, 0.7f), [this] { LoadDashboard(); });
    return;
  }
  if (str == "freechips") {
    if (showRewardedVideo)
      showRewardedVideo();
    else if (auto& ads = platform::Current().ads; ads->IsRewardAvailable())
      ads->ShowRewardBasedVideo();
  }
  onCloseScreen();
}

void AlertUI::LoadDashboard() {
  if (auto* g = GameUtility::Inst) g->LoadNextScene("Dashboard");
}

void AlertUI::onCloseScreen() {
  if (!_rect) {
    CloseScreen();
    return;
  }
  // A dialog dismissed while still growing must not be pulled back to full size.
  if (scaleIn_) scaleIn_->Cancel();
  scaleIn_.reset();
  engine::Tween::Scale(*_rect, engine::Vec3::zero(), 0.3f)
      .Ease(engine::Ease::InExpo)
      .OnComplete([this] { CloseScreen(); });
}

void AlertUI::CloseScreen() { engine::Destroy(&node()); }

void AlertUI::CloseAlert() { engine::Destroy(&node()); }

void AlertUI::ValueUpdateAlpha(float val) {
  if (_blurBG) _blurBG->opacity = val;
}
