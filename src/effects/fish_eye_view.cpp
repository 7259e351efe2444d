#include "effects/fish_eye_view.hpp"

#include <algorithm>
#include <cmath>

void fishEyeView::Awake() {
  if (!myWidget) myWidget = &node();
  Apply();
}

// Every frame rather than at a fixed physics step, which this runtime does not have: the
// scale follows the item as smoothly, whatever moves it.
void fishEyeView::Update() { Apply(); }

void fishEyeView::Apply() {
  if (!myWidget) return;
  const float x = node().position().x;
  dist = widthLimit > 0 ? std::clamp(std::fabs(x), 0.0f, widthLimit) : 0.0f;
  const float t = widthLimit > 0 ? dist / widthLimit : 0.0f;
  const float s = 1 + (downScale - 1) * t;
  myWidget->localScale = {s, s, s};
}
