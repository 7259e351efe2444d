#pragma once
// Short messages over everything near the bottom of the canvas. One shows at a time; later
// ones wait their turn. Timing follows the engine's real clock, so virtual time drives it.
#include <deque>
#include <optional>
#include <string>

namespace frontend {

class ToastLayer {
 public:
  static constexpr double kFadeSeconds = 0.15;

  struct Shown {
    std::string text;
    float opacity = 1.0f;  // fades in and out at the ends of the toast's time
  };

  // `now` is the engine's Time::realtimeSinceStartup when called through ShowToast.
  void Show(std::string text, double seconds, double now);
  // The toast on screen at `now`, if any; retires the ones whose time is over.
  std::optional<Shown> Visible(double now);
  // Toasts not yet retired, the one showing included.
  size_t pending() const { return queue_.size(); }
  void Clear();

 private:
  struct Entry {
    std::string text;
    double seconds;
  };
  std::deque<Entry> queue_;
  double start_ = 0;  // when the front entry began showing
};

// The layer the renderer draws.
ToastLayer& Toasts();
void ShowToast(const std::string& text, double seconds = 2.0);

}  // namespace frontend
