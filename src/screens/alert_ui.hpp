#pragma once
// The one message dialog: a title, a message and a row of buttons over a dimming backdrop.
// It animates in, reacts to its buttons and to the back key, and destroys itself when
// dismissed. Several may be open at once; `Inst` is the most recent.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "engine/tween.hpp"

class AlertUI : public engine::Behaviour {
 public:
  static inline AlertUI* Inst = nullptr;
  // Shows a rewarded video for free chips; empty: the installed advertising service's video.
  static inline std::function<void()> showRewardedVideo;

  engine::Ref<engine::Node> _rect;    // the dialog body, scaled in and out
  engine::Ref<engine::Node> _blurBG;  // the backdrop; goes with the dialog, never faded out
  engine::Ref<engine::Node> title, msg;
  engine::Ref<engine::Node> OkBtn, CancleBtn, YesBtn, FreeBtn, CloseBtn;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  // Whether any dialog is up.
  static bool AnyOpen() { return !present_.empty(); }

  void OnAlertButtonClick(const std::string& str);
  void LoadDashboard();
  void onCloseScreen();
  void CloseScreen();
  void CloseAlert();
  void ValueUpdateAlpha(float val);
  // What Enter answers: Yes, else OK, else Free Chips; none when only Cancel or Close shows.
  const char* DefaultCommand() const;

 private:
  static inline std::vector<AlertUI*> present_;
  std::optional<engine::Tween> scaleIn_;
  bool leaving_ = false;  // "yes" was chosen; the scene change is under way
};
