#include "screens/setting_ui.hpp"

#include "app/table_services.hpp"
#include "engine/random.hpp"
#include "platform/services.hpp"

namespace {
// Out of the draws 0..9, these show an interstitial as the popup goes: one time in two.
constexpr int kInterstitialAtMost = 4;

void Show(const engine::Ref<engine::Node>& n, const engine::SpritePtr& sprite) {
  if (n && n->image()) n->image()->sprite = sprite;
}
}  // namespace

std::string SettingUI::VersionLine() { return std::string("Version: ") + TARNWICK_VERSION; }

void SettingUI::Awake() {
  Inst = this;
  commandHandler = [this](const std::string& c) { OnSettingBtnClick(c); };
}

void SettingUI::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void SettingUI::Start() {
  ShowSwitches();
  if (version && version->text()) version->text()->text = VersionLine();
  PopupPanel::Start();
}

void SettingUI::ShowSwitches() {
  const TableServices* s = TableServices::Inst;
  Show(soundOnOff, sounds[s && s->soundOn() ? 0 : 1]);
  Show(viabrateOnOff, sounds[s && s->vibrateOn() ? 0 : 1]);
}

void SettingUI::OnSettingBtnClick(const std::string& str) {
  TableServices* s = TableServices::Inst;
  // Before the flag flips: turning the sound off is still heard.
  if (s) s->PlaySFX(0);
  if (!s) return;
  if (str == "sound") {
    s->SetSound(!s->soundOn());
    ShowSwitches();
  } else if (str == "vibrate") {
    s->SetVibrate(!s->vibrateOn());
    ShowSwitches();
  } else if (str == "back") {
    onCloseScreen();
  }
}

void SettingUI::CloseScreen() {
  if (engine::Random::Range(0, 10) <= kInterstitialAtMost) platform::Current().ads->ShowInterstitial();
  PopupPanel::CloseScreen();
}
