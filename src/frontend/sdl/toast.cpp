#include "frontend/sdl/toast.hpp"

#include <algorithm>

#include "engine/time.hpp"

namespace frontend {

void ToastLayer::Show(std::string text, double seconds, double now) {
  if (queue_.empty()) start_ = now;
  queue_.push_back({std::move(text), std::max(0.0, seconds)});
}

std::optional<ToastLayer::Shown> ToastLayer::Visible(double now) {
  // The engine's clocks restart at zero on a reset; a toast from before must not wait for
  // the old clock to come round again.
  if (!queue_.empty() && now < start_) start_ = now;
  // The next toast starts when the last one's time ends, not when a frame happens to look,
  // so the sequence is the same at any frame rate.
  while (!queue_.empty() && now >= start_ + queue_.front().seconds) {
    start_ += queue_.front().seconds;
    queue_.pop_front();
  }
  if (queue_.empty()) return std::nullopt;
  const Entry& e = queue_.front();
  double into = now - start_, left = start_ + e.seconds - now;
  double fade = std::min(kFadeSeconds, e.seconds / 2);
  float opacity = 1.0f;
  if (fade > 0) opacity = static_cast<float>(std::clamp(std::min(into, left) / fade, 0.0, 1.0));
  return Shown{e.text, opacity};
}

void ToastLayer::Clear() {
  queue_.clear();
  start_ = 0;
}

ToastLayer& Toasts() {
  static ToastLayer layer;
  return layer;
}

void ShowToast(const std::string& text, double seconds) {
  Toasts().Show(text, seconds, engine::Time::realtimeSinceStartup);
}

}  // namespace frontend
