#pragma once
// The in-match menu: slides in from the left with the sound and vibration switches and the way
// back to the lobby, through a confirmation.
#include <array>
#include <functional>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/ease.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"

class BackToLobby : public engine::Behaviour {
 public:
  static inline BackToLobby* Inst = nullptr;
  static constexpr float kOpenX = -293.0f;
  static constexpr float kClosedX = -655.0f;

  engine::Ref<engine::Node> _rect;    // the sliding panel
  engine::Ref<engine::Node> _blurBG;  // shown while the menu is open
  engine::Ref<engine::Node> soundOnOff;     // shows sounds[0] or sounds[1]
  engine::Ref<engine::Node> viabrateOnOff;  // shows sounds[0] or sounds[1]
  std::array<engine::SpritePtr, 2> sounds;  // 0: on, 1: off
  engine::Ref<engine::Node> dialogLayer;    // where the exit confirmation opens: the screen's popup layer
  // Optional: the pace's caption ("Pace: Normal") and the one-click switch.
  engine::Ref<engine::Node> paceText;
  engine::Ref<engine::Node> oneClickOnOff;
  // Optional: the robots' level caption ("Robots: Classic"); a change seats from the next match.
  engine::Ref<engine::Node> robotsText;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void OpenBackToLobby();
  // "sound", "vibrate", "pace", "robots", "oneclick", "lobby", "back"; anything else only clicks.
  void OnLobbyBtnClick(const std::string& str);
  void onCloseScreen();
  void CloseScreen();
  void OpenAlert();

 private:
  void ShowSwitch(const engine::Ref<engine::Node>& image, bool on) const;
  void Slide(float x, float duration, engine::Ease ease, std::function<void()> done);
};
