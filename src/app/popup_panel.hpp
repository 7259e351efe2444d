#pragma once
// The open and close animations every popup of the lobby shares: a dimming backdrop, the
// popup body and a close button that drops in from above. A screen derives from PopupPanel,
// wires `_blurBG`, `_blurPopup` and `closeBtn` in its template and picks its values.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "engine/tween.hpp"

enum class BackKey {
  NotHandled,
  Closes,       // onCloseScreen()
  RunsCommand,  // the screen's own handler receives `backCommand`
};

struct PopupValues {
  float closeRestY = 200;
  float openingDelay = 0;
  float openingTime = 0.3f;
  float closingTime = 0.2f;
  BackKey backKey = BackKey::NotHandled;
  std::string_view backCommand;
};

namespace popup {

// Where the close button waits above the screen before it drops in, and returns to.
inline constexpr float kCloseHiddenY = 350;
inline constexpr float kBackdropFadeTime = 2.0f;
inline constexpr float kBodyFadeDelay = 0.3f;
inline constexpr float kBodyFadeTime = 0.4f;
inline constexpr float kRemovalDelay = 1.0f;

inline constexpr PopupValues kTableChooser{200, 0, 0.3f, 0.2f, BackKey::Closes, {}};
inline constexpr PopupValues kCustomStake{160, 0.5f, 0.4f, 0.2f, BackKey::NotHandled, {}};
inline constexpr PopupValues kSettings{190, 0.5f, 0.3f, 0.2f, BackKey::RunsCommand, "back"};
inline constexpr PopupValues kRules{195, 0.5f, 0.3f, 0.2f, BackKey::RunsCommand, "close"};
inline constexpr PopupValues kProfile{200, 0.5f, 0.3f, 0.3f, BackKey::NotHandled, {}};
inline constexpr PopupValues kMoreGames{180, 0.5f, 0.3f, 0.2f, BackKey::NotHandled, {}};
inline constexpr PopupValues kHiLo{190, 0.5f, 0.3f, 0.3f, BackKey::NotHandled, {}};

// The closing fades without a close button, for popups that are hidden rather than destroyed
// (the match's result popup): the body to 0 over 0.4 s after 0.3 s, the backdrop to 0 over
// 2 s, both easeOutExpo from an open popup's 1, and `closeScreen` as the call named
// "CloseScreen" of `owner` 1 s from now. The tweens live on the owner's node; the caller may
// cancel them, for instance to cut the backdrop fade short when it hides the popup.
std::vector<engine::Tween> StartClosingFades(engine::Behaviour& owner, std::function<void(float)> backdropAlpha,
                                             std::function<void(float)> bodyAlpha,
                                             std::function<void()> closeScreen, float backdropFrom = 1,
                                             float bodyFrom = 1);

}  // namespace popup

class PopupPanel : public engine::Behaviour {
 public:
  engine::Ref<engine::Node> _blurBG;     // opacity 0 to 1 on opening, 1 to 0 on closing
  engine::Ref<engine::Node> _blurPopup;  // opaque while open, fades out on closing
  engine::Ref<engine::Node> closeBtn;    // optional; only its local y moves
  PopupValues values;
  // Receives `values.backCommand` when the back key runs a command; usually the screen's
  // button handler, so the key sounds and acts like the button.
  std::function<void(const std::string&)> commandHandler;

  explicit PopupPanel(PopupValues v = {}) : values(v) {}

  // A screen that needs a Start of its own calls this one from it.
  void Start() override;
  void Update() override;

  virtual void onCloseScreen();
  // Runs 1 s after closing began; a screen that does something first calls this last.
  virtual void CloseScreen();

  void ValueUpdate(float val);
  void ValueUpdateAlpha(float val);
  void ValueUpdatePopupAlpha(float val);

  bool IsClosing() const { return closing_; }

 private:
  void CancelAnimations();

  std::vector<engine::Tween> tweens_;
  bool closing_ = false;
};
