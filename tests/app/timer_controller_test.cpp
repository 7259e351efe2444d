// The daily bonus clock (calendar days since "LaunchDate"), tomorrow's reminder and the 120 s
// collection countdown, all on virtual time and the game's own clock.
#include "app/timer_controller.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/clock.hpp"
#include "engine/prefs.hpp"
#include "engine/random.hpp"
#include "support/dates.hpp"
#include "support/app_fixture.hpp"

using engine::LocalDateTime;

namespace {

using testsupport::At;

class TimerTest : public testsupport::AppTest {
 protected:
  void TearDown() override {
    AppTest::TearDown();
    engine::LocalClock::Reset();
  }
  // Boots with "now" at `when`; the countdown starts with the start-up scene's first frame.
  void BootAt(const char* when) {
    engine::LocalClock::SetNow(At(when));
    Boot();
    engine::Engine::Step(0);
    ASSERT_TRUE(TimerController::Inst);
  }
  TimerController& T() { return *TimerController::Inst; }
};

}  // namespace

TEST(DailyBonusRule, DueFromTheFirstCalendarDayAfterTheStoredOne) {
  struct Case {
    const char* stored;
    const char* now;
    bool due;
  };
  const Case cases[] = {
      {"2025-03-01 10:00:00", "2025-03-01 23:59:59", false},  // first run at 10:00: not that day
      {"2025-03-01 10:00:00", "2025-03-02 00:00:01", true},
      {"2025-03-01 23:59:00", "2025-03-01 23:59:59", false},  // taken at 23:59 ...
      {"2025-03-01 23:59:00", "2025-03-02 00:00:00", true},   // ... due a minute later
      {"2025-03-01 00:01:00", "2025-03-01 23:59:00", false},  // taken at 00:01 ...
      {"2025-03-01 00:01:00", "2025-03-02 00:00:00", true},   // ... due almost a day later
      {"2025-02-28 12:00:00", "2025-03-01 00:00:00", true},
      {"2024-12-31 23:59:59", "2025-01-01 00:00:00", true},
      {"2025-03-10 08:00:00", "2025-03-05 20:00:00", false},  // the clock was set back
      {"2025-03-10 08:00:00", "2025-03-10 23:59:59", false},  // ... until the stored day passes
      {"2025-03-10 08:00:00", "2025-03-11 00:00:00", true},
      // Unreadable: the earliest date there is.
      {"", "2025-03-01 10:00:00", true},
      {"garbage", "2025-03-01 10:00:00", true},
      {"2025-02-30 10:00:00", "2025-03-01 10:00:00", true},
      {"01/03/2025 10:00:00", "2025-03-01 10:00:00", true},
      {"2025-03-01T10:00:00", "2025-03-01 10:00:00", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(daily_bonus::DaysSince(c.stored, At(c.now)) >= 1, c.due) << c.stored << " at " << c.now;
}

TEST(DailyBonusRule, ReminderFiresTomorrowAtTheDrawnTimeOfDay) {
  struct Case {
    const char* now;
    int r;
    int64_t delay;
  };
  const Case cases[] = {
      {"2025-03-01 20:00:00", 50, 64400},  // tomorrow at 13:53:20
      {"2025-03-01 00:00:00", 50, 136400},
      {"2025-03-01 13:53:20", 50, 86400},
      {"2025-03-01 00:00:00", 69, 155400},  // 19:10:00
      {"2025-03-01 23:59:59", 69, 155400 - 86399},
  };
  for (const auto& c : cases) EXPECT_EQ(daily_bonus::NotificationDelay(At(c.now), c.r), c.delay) << c.now << " r=" << c.r;
}

TEST_F(TimerTest, FirstCheckEverWritesTodayAndSchedulesTheReminder) {
  BootAt("2025-03-01 10:00:00");
  engine::PlayerPrefs::DeleteKey(TimerController::kLaunchDateKey);
  notifications->scheduled.clear();
  EXPECT_FALSE(T().isAbleToCollect());
  EXPECT_EQ(engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey), "2025-03-01 10:00:00");
  ASSERT_EQ(notifications->scheduled.size(), 1u);
  ASSERT_EQ(notifications->scheduled[0].size(), 1u);
  const int64_t delay = notifications->scheduled[0][0];
  // Tomorrow between 13:53:20 and 19:10:00, on a step of 1,000 s.
  const int64_t target = delay - 86400 + 36000;
  EXPECT_GE(target, 50000);
  EXPECT_LE(target, 69000);
  EXPECT_EQ(target % 1000, 0);
  // Written at once: a run that ends now has it.
  app::Shutdown();
  engine::PlayerPrefs::Open(Path("prefs.json"));
  EXPECT_EQ(engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey), "2025-03-01 10:00:00");
}

TEST_F(TimerTest, TheFirstDayIsNotDueAndTheNextMidnightIs) {
  BootAt("2025-03-01 10:00:00");
  RunUntilLobby();
  EXPECT_FALSE(T().isAbleToCollect());
  EXPECT_EQ(notifications->scheduled.size(), 1u) << "the reminder is scheduled once, with the first check";
  EXPECT_FALSE(T().isAbleToCollect());
  EXPECT_EQ(notifications->scheduled.size(), 1u);
  // The game keeps running into the night: still that day at 23:59:59, due a second later.
  engine::LocalClock::SetNow(At("2025-03-01 23:59:59"));
  EXPECT_FALSE(T().isAbleToCollect());
  engine::Engine::FastForward(2);
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2025-03-02 00:00:01");
  EXPECT_TRUE(T().isAbleToCollect());
  EXPECT_EQ(engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey), "2025-03-01 10:00:00");
}

TEST_F(TimerTest, UnreadableOrMistypedLaunchDateMakesTheBonusDue) {
  BootAt("2025-03-01 10:00:00");
  for (const char* stored : {"", "not a date", "2025-13-01 10:00:00", "2025-03-01"}) {
    engine::PlayerPrefs::SetString(TimerController::kLaunchDateKey, stored);
    EXPECT_TRUE(T().isAbleToCollect()) << '"' << stored << '"';
    EXPECT_EQ(engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey), stored) << "read, not rewritten";
  }
  // A value of another type reads as no text at all.
  engine::PlayerPrefs::SetInt(TimerController::kLaunchDateKey, 20250301);
  EXPECT_TRUE(T().isAbleToCollect());
}

TEST_F(TimerTest, AClockSetBackKeepsTheBonusAway) {
  BootAt("2025-03-05 20:00:00");
  engine::PlayerPrefs::SetString(TimerController::kLaunchDateKey, "2025-03-10 08:00:00");
  EXPECT_FALSE(T().isAbleToCollect());
  engine::LocalClock::SetNow(At("2025-03-10 23:59:59"));
  EXPECT_FALSE(T().isAbleToCollect());
  engine::LocalClock::SetNow(At("2025-03-11 00:00:00"));
  EXPECT_TRUE(T().isAbleToCollect());
}

TEST_F(TimerTest, TheReminderDrawsEveryTimeOfDayFromFiftyToSixtyNine) {
  BootAt("2025-03-01 20:00:00");
  engine::Random::InitState(11);
  std::set<int64_t> targets;
  for (int i = 0; i < 2000; ++i) {
    auto delays = T().FetchNotificationtime();
    ASSERT_EQ(delays.size(), 1u);
    const int64_t target = delays[0] - 86400 + 72000;  // s = 72,000 at 20:00:00
    ASSERT_EQ(target % 1000, 0) << target;
    targets.insert(target / 1000);
  }
  EXPECT_EQ(targets.size(), 20u);
  EXPECT_EQ(*targets.begin(), 50);
  EXPECT_EQ(*targets.rbegin(), 69);
}

TEST_F(TimerTest, CountdownVibratesOnceOnTheTickAfterZero) {
  BootAt("2025-03-01 10:00:00");
  EXPECT_EQ(T().CollectTimeSpan, 120);
  engine::Engine::FastForward(1.0);
  EXPECT_EQ(T().CollectTimeSpan, 119);
  engine::Engine::FastForward(119.0);
  EXPECT_EQ(T().CollectTimeSpan, 0);
  EXPECT_EQ(device->vibrations, 0);
  engine::Engine::FastForward(0.999);
  EXPECT_EQ(device->vibrations, 0);
  engine::Engine::FastForward(0.002);  // 121 s after the start
  EXPECT_EQ(device->vibrations, 1);
  EXPECT_TRUE(T().Finished());
  EXPECT_FALSE(T().IsCounting());
  engine::Engine::FastForward(600);
  EXPECT_EQ(device->vibrations, 1) << "once per run";
}

TEST_F(TimerTest, CountdownEndsSilentlyWithVibrationOff) {
  BootAt("2025-03-01 10:00:00");
  G().isVibrate = false;
  engine::Engine::FastForward(300);
  EXPECT_TRUE(T().Finished());
  EXPECT_EQ(device->vibrations, 0);
}

TEST_F(TimerTest, CountdownCountsOnlyForegroundTimeAndSurvivesSceneLoads) {
  BootAt("2025-03-01 10:00:00");
  TimerController* timer = &T();
  engine::Engine::FastForward(60.5);
  ASSERT_EQ(engine::Scenes::activeScene(), "Dashboard");
  EXPECT_EQ(TimerController::Inst, timer) << "kept across the load of the lobby";
  EXPECT_EQ(T().CollectTimeSpan, 60);
  app::Pause(true);
  app::Pause(true);  // a second notice of the same pause changes nothing
  EXPECT_EQ(T().tmpTimeSpan, 60);
  engine::Engine::FastForward(1000);  // the desktop keeps stepping in the background
  EXPECT_EQ(T().CollectTimeSpan, 60);
  EXPECT_EQ(device->vibrations, 0);
  app::Pause(false);
  EXPECT_EQ(T().CollectTimeSpan, 60);
  // The half second left of the tick under way at the pause comes first: 60.5 s to go.
  engine::Engine::FastForward(60.499);
  EXPECT_EQ(device->vibrations, 0);
  engine::Engine::FastForward(0.002);
  EXPECT_EQ(device->vibrations, 1);
}

TEST_F(TimerTest, AResumeWithoutAPauseChangesNothing) {
  BootAt("2025-03-01 10:00:00");
  engine::Engine::FastForward(10.5);
  app::Pause(false);
  EXPECT_EQ(T().CollectTimeSpan, 110);
  engine::Engine::FastForward(110.4);
  EXPECT_EQ(device->vibrations, 0);
  engine::Engine::FastForward(0.2);
  EXPECT_EQ(device->vibrations, 1);
}

TEST_F(TimerTest, BootTakesNowFromItsOptions) {
  app::BootOptions o;
  o.dataDir = dataDir;
  o.seed = 3;
  o.now = At("2030-06-15 08:30:00");
  ASSERT_TRUE(app::Boot(o));
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2030-06-15 08:30:00");
  engine::Engine::FastForward(90);
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2030-06-15 08:31:30");
  // A boot without one keeps the date the clock has reached, as a relaunch does.
  Relaunch();
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2030-06-15 08:31:30");
}
