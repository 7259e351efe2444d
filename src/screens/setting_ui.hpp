#pragma once
// The settings popup: the sound and vibration switches and the game's version.
#include <array>
#include <string>

#include "app/popup_panel.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"

class SettingUI : public PopupPanel {
 public:
  static inline SettingUI* Inst = nullptr;

  engine::Ref<engine::Node> soundOnOff;
  engine::Ref<engine::Node> viabrateOnOff;
  std::array<engine::SpritePtr, 2> sounds;  // 0 on, 1 off
  engine::Ref<engine::Node> version;

  SettingUI() : PopupPanel(popup::kSettings) {}

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnSettingBtnClick(const std::string& str);
  void CloseScreen() override;

  static std::string VersionLine();

 private:
  void ShowSwitches();
};
