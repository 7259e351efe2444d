#include "app/timer_controller.hpp"

#include "app/game_utility.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "platform/device.hpp"
#include "platform/notifications.hpp"
#include "platform/services.hpp"

namespace {
constexpr int64_t kSecondsPerDay = 86400;
// The reminder's time of day is r x 1000 s after midnight, r from 50 to 69.
constexpr int kFirstTarget = 50;
constexpr int kLastTargetExclusive = 70;
}  // namespace

namespace daily_bonus {

int64_t DaysSince(const std::string& storedLaunchDate, const engine::LocalDateTime& today) {
  // An unreadable date is the earliest one there is: the bonus is due, and the next collect
  // writes a fresh date over it.
  engine::LocalDateTime stored = engine::ParseDateTime(storedLaunchDate).value_or(engine::LocalDateTime{});
  return engine::DaysBetween(stored, today);
}

int64_t NotificationDelay(const engine::LocalDateTime& now, int r) {
  return kSecondsPerDay + int64_t{r} * 1000 - engine::SecondsSinceMidnight(now);
}

}  // namespace daily_bonus

void TimerController::Awake() { Inst = this; }

void TimerController::Start() {
  engine::DontDestroyOnLoad(&node());
  StartCollectChipTimer(kCollectSeconds);
}

void TimerController::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

bool TimerController::isAbleToCollect() {
  if (!engine::PlayerPrefs::HasKey(kLaunchDateKey)) {
    RecordBonusDay();
    // Written at once: a first day that is forgotten by a crash would hand out a bonus on it.
    if (!engine::PlayerPrefs::Save()) engine::Log::Error("the first launch date could not be saved");
  }
  const std::string stored = engine::PlayerPrefs::GetString(kLaunchDateKey);
  return daily_bonus::DaysSince(stored, engine::LocalClock::Now()) >= 1;
}

void TimerController::RecordBonusDay() {
  platform::Current().notifications->ScheduleLocalNotification(FetchNotificationtime());
  engine::PlayerPrefs::SetString(kLaunchDateKey, engine::FormatDateTime(engine::LocalClock::Now()));
}

std::vector<int64_t> TimerController::FetchNotificationtime() {
  int r = engine::Random::Range(kFirstTarget, kLastTargetExclusive);
  return {daily_bonus::NotificationDelay(engine::LocalClock::Now(), r)};
}

void TimerController::StartCollectChipTimer(int sec) {
  CollectTimeSpan = sec;
  paused_ = false;
  finished_ = false;
  StartTicks(1.0);
}

void TimerController::StartTicks(double firstIn) {
  ticking_ = true;
  nextTickAt_ = engine::Time::time + firstIn;
}

// The ticks are read off the game clock each frame rather than queued on the runtime's
// timeline: a countdown of the whole run would otherwise stand between every fast-forward and
// the next real event, and a test waiting for the match's timers to drain would wait for it.
// Each due second is taken in order, so a long frame or a jump misses none.
void TimerController::Update() {
  while (ticking_ && engine::Time::time >= nextTickAt_) {
    nextTickAt_ += 1.0;
    UpdateCollectTimer();
  }
}

void TimerController::UpdateCollectTimer() {
  if (CollectTimeSpan > 0) {
    --CollectTimeSpan;
    return;
  }
  ticking_ = false;
  finished_ = true;
  GameUtility* g = GameUtility::Inst;
  if (g && g->isVibrate) platform::Current().device->Vibrate();
}

void TimerController::OnApplicationPause(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    tmpTimeSpan = CollectTimeSpan;
    // The desktop keeps its frame loop running in the background: the tick is held here, with
    // what was left of its second, so only foreground time counts.
    tickWasRunning_ = ticking_;
    tickLeft_ = nextTickAt_ - engine::Time::time;
    ticking_ = false;
    return;
  }
  CollectTimeSpan = tmpTimeSpan;
  if (tickWasRunning_) StartTicks(tickLeft_ > 0 ? tickLeft_ : 0.0);
}
