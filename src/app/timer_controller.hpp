#pragma once
// The game's notion of time for free chips: whether the daily bonus is due (calendar days since
// the stored "LaunchDate"), when tomorrow's reminder should fire, and a 120 s collection
// countdown from the start of the run that ends with one vibration.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/clock.hpp"

class TimerController : public engine::Behaviour {
 public:
  static inline TimerController* Inst = nullptr;
  static constexpr const char* kLaunchDateKey = "LaunchDate";
  static constexpr int kCollectSeconds = 120;

  // Remaining whole seconds of the collection countdown.
  int64_t CollectTimeSpan = 0;
  // The remaining time as it was when the application went to the background.
  int64_t tmpTimeSpan = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // True when at least one calendar day has passed since "LaunchDate". The first check ever
  // writes today's date (and schedules the reminder), so the first free spin is tomorrow's.
  bool isAbleToCollect();
  // Today becomes the day of the last bonus: tomorrow's reminder is scheduled and now is put
  // under "LaunchDate", in memory only. The caller's save writes it, with whatever the bonus
  // paid in the same file, so that the one is never kept without the other.
  void RecordBonusDay();
  // One delay, in seconds from now: tomorrow at a random time of day between 13:53:20 and
  // 19:10:00.
  std::vector<int64_t> FetchNotificationtime();
  // Counts sec seconds down, one tick a second from a second from now.
  void StartCollectChipTimer(int sec);
  // One tick: a second less, or at zero the end (one vibration when vibration is on).
  void UpdateCollectTimer();
  void OnApplicationPause(bool paused);

  bool IsCounting() const { return ticking_; }
  // The countdown reached its end (and vibrated, if vibration was on).
  bool Finished() const { return finished_; }

 private:
  void StartTicks(double firstIn);
  double nextTickAt_ = 0;
  double tickLeft_ = 0;
  bool ticking_ = false;
  bool tickWasRunning_ = false;
  bool paused_ = false;
  bool finished_ = false;
};

namespace daily_bonus {
// Whole calendar days from the stored text to `today`; an unreadable text counts as the
// earliest date, so the bonus is due.
int64_t DaysSince(const std::string& storedLaunchDate, const engine::LocalDateTime& today);
// The reminder delay for a time of day `now` and a draw r in 50..69.
int64_t NotificationDelay(const engine::LocalDateTime& now, int r);
}  // namespace daily_bonus
