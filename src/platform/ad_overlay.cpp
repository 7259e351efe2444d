/*
 * Runs one house advert from appearing to closing, timed by real time since startup. Each update
 * turns the elapsed time into a countdown, a close button or a reward, according to the kind. The
 * Escape key and the buttons share one handler, and after closing neither path does anything.
 */
#include "platform/ad_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input.hpp"
#include "engine/time.hpp"

namespace platform {

void HouseAdOverlay::Awake() {
  // A full-screen advert is a cover: no key reaches what it hides.
  node().takesAllInput = kind != Kind::Banner;
  shownAt_ = engine::Time::realtimeSinceStartup;
  // A video may be closed at once, but closing it early forfeits the reward, because Update then
  // stops.
  closable_ = kind != Kind::Interstitial;
  if (closeButton) closeButton->SetActive(closable_);
  if (rewardText) rewardText->SetActive(false);
  Update();
}

void HouseAdOverlay::Update() {
  if (closed_) return;
  // The back key is the close button's: it does nothing until the button is offered.
  if (kind != Kind::Banner && engine::Input::GetKeyDown(engine::KeyCode::Escape, node())) {
    OnAdButton("close");
    if (closed_) return;
  }
  double elapsed = engine::Time::realtimeSinceStartup - shownAt_;
  if (kind == Kind::Interstitial) {
    // After 1.2 s, 1.8 s are left and the text rounds up to 2, so it never shows 0 early.
    double left = kInterstitialClosableAfter - elapsed;
    if (countdownText && countdownText->text())
      countdownText->text()->text = left > 0 ? "Close in " + std::to_string(static_cast<int>(std::ceil(left))) : "";
    if (!closable_ && left <= 0) {
      closable_ = true;
      if (closeButton) closeButton->SetActive(true);
    }
  } else if (kind == Kind::Video && !rewarded_) {
    double left = kVideoSeconds - elapsed;
    if (progressFill && progressFill->image())
      progressFill->image()->fillAmount = static_cast<float>(std::clamp(elapsed / kVideoSeconds, 0.0, 1.0));
    if (countdownText && countdownText->text())
      countdownText->text()->text = left > 0 ? std::to_string(static_cast<int>(std::ceil(left))) : "0";
    if (left <= 0) {
      // Set before the callback, so the reward is granted once.
      rewarded_ = true;
      if (rewardText) rewardText->SetActive(true);
      if (onRewarded) onRewarded();
    }
  }
}

void HouseAdOverlay::OnAdButton(const std::string& command) {
  if (closed_) return;
  if (command == "close") {
    if (!closable_) return;
    closed_ = true;
    // Runs a copy, so the handler may replace or clear onClosed meanwhile.
    if (auto done = onClosed) done();
  } else if (command == "learnmore" || command == "open") {
    if (onClicked) onClicked();
  }
}

}  // namespace platform
