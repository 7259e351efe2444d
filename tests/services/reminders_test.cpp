/*
 * Follows a daily reminder from the controller through the Android bridge class to the plug-in,
 * where it becomes a method name and a list of typed arguments. Two tests read those calls from
 * the recording plug-in; the other two use the desktop's NotificationStore and check what it keeps
 * and when it raises it. A test that wants the store behind the game assigns it to plugin before
 * UseManagers, then boots and moves time forward by hand.
 */
#include <gtest/gtest.h>

#include "engine/clock.hpp"
#include "engine/engine.hpp"
#include "platform/desktop/notification_store.hpp"
#include "services/local_notification_android.hpp"
#include "services/platform_fixture.hpp"
#include "support/dates.hpp"

namespace {

using platform::PluginArg;

class RemindersTest : public testsupport::PlatformTest {
 protected:
  void TearDown() override {
    // The game is shut down first, so it does not see the clock jump. The clock is static, and a
    // time set by one test would otherwise reach the next.
    PlatformTest::TearDown();
    engine::LocalClock::Reset();
  }
  // Valid only while plugin still holds the recording object from SetUp: the static_cast is
  // unchecked, so a test that has assigned a NotificationStore must not call this.
  platform::RecordingNotificationPlugin& Plugin() {
    return static_cast<platform::RecordingNotificationPlugin&>(*plugin);
  }
};

TEST_F(RemindersTest, TheReminderReachesThePlugInWithItsExactArguments) {
  UseManagers();
  Boot();
  RunUntilLobby();
  // Drops calls made during start-up, so that index 0 is the first call of this schedule.
  Plugin().calls.clear();
  LocalNotificationController::Inst->ScheduleLocalNotification({50000, 7});
  const auto& calls = Plugin().calls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].className, LocalNotificationAndroid::fullClassName);
  EXPECT_EQ(calls[0].method, "CancelNotification");
  EXPECT_EQ(calls[0].args, (std::vector<PluginArg>{int32_t{1}}));
  const std::string body = "Your Daily Reward is ready! Claim your Bonus Chips NOW \xF0\x9F\x8E\x81";
  // Delays come in seconds and leave in milliseconds: 50000 becomes 50,000,000, and the repeat of
  // 86,400,000 is one day. The integer widths matter, since an int32_t and an int64_t of equal
  // value are different alternatives of the argument variant and do not compare equal.
  const std::vector<PluginArg> expected = {int32_t{1},     int64_t{50'000'000}, std::string("Tarnwick"),
                                           body,           body,                int64_t{86'400'000},
                                           int32_t{1},     int32_t{1},          int32_t{1},
                                           std::string("app_icon"), std::string("notify_icon_small"),
                                           int32_t{16729156}, LocalNotificationAndroid::mainActivityClassName};
  EXPECT_EQ(calls[1].method, "SetRepeatingNotification");
  EXPECT_EQ(calls[1].args, expected);
  EXPECT_EQ(std::get<int64_t>(calls[2].args[1]), 7000);

  Plugin().calls.clear();
  LocalNotificationController::Inst->ScheduleLocalNotification({});
  ASSERT_EQ(Plugin().calls.size(), 1u) << "an empty list only cancels";
  EXPECT_EQ(Plugin().calls[0].method, "CancelNotification");
}

TEST_F(RemindersTest, TheOtherBridgeCallsKeepTheirArgumentLists) {
  UseManagers();
  // The fraction of a second is dropped before scaling: 90.9 becomes 90 and then 90000, not 90900.
  LocalNotificationAndroid::SendNotification(4, 90.9, "T", "M");
  LocalNotificationAndroid::CancelAllNotifications();
  const auto& calls = Plugin().calls;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "SetNotification");
  EXPECT_EQ(calls[0].args,
            (std::vector<PluginArg>{int32_t{4}, int64_t{90000}, std::string("T"), std::string("M"), std::string("M"),
                                    int32_t{1}, int32_t{1}, int32_t{1}, std::string(""), std::string("notify_icon_small"),
                                    int32_t{0xFFFFFF}, int32_t{0}, LocalNotificationAndroid::mainActivityClassName}));
  EXPECT_EQ(calls[1].method, "CancelAll");
  EXPECT_TRUE(calls[1].args.empty());
}

TEST_F(RemindersTest, TheDesktopPlugInKeepsOneReminderPerIdAndRaisesItDailyWhenDue) {
  engine::LocalClock::SetNow(testsupport::At("2025-03-01 10:00:00"));
  std::vector<std::string> raised;
  auto store = std::make_shared<platform::desktop::NotificationStore>(
      Path("notifications.json"),
      std::vector<platform::desktop::NotificationStore::Deliver>{
          [&](const platform::desktop::Reminder& r) { raised.push_back(r.message); }});
  plugin = store;
  UseManagers();
  Boot();
  RunUntilLobby();
  LocalNotificationController::Inst->ScheduleLocalNotification({3600});
  LocalNotificationController::Inst->ScheduleLocalNotification({7200});
  ASSERT_EQ(store->Pending().size(), 1u) << "a later one replaces the earlier";
  EXPECT_EQ(store->Pending()[0].repeat, 86400);
  EXPECT_EQ(store->Pending()[0].color, 16729156);

  // A second store on the same file sees it: it is on the disk, not only in memory.
  platform::desktop::NotificationStore reader(Path("notifications.json"), {});
  ASSERT_EQ(reader.Pending().size(), 1u);

  const int64_t firstDue = store->Pending()[0].due;
  // One second short of the 7200 that was scheduled last. The earlier reminder at 3600 would have
  // been raised by now, so the empty list also shows that it was replaced.
  engine::Engine::FastForward(7199);
  EXPECT_TRUE(raised.empty());
  engine::Engine::FastForward(2);
  ASSERT_EQ(raised.size(), 1u) << "raised by the running game when due";
  ASSERT_EQ(store->Pending().size(), 1u);
  EXPECT_EQ(store->Pending()[0].due, firstDue + 86400) << "the next one a day on";
  // The clock stands one second past the first due time, so a full day more passes the second by
  // that same second.
  engine::Engine::FastForward(86400);
  EXPECT_EQ(raised.size(), 2u);
}

TEST_F(RemindersTest, AStoreFileThatIsNoReminderListIsKeptAsideAndBadCallsAreRefused) {
  // This parses as JSON, but pending is a number where a list belongs.
  engine::Files::WriteAtomic(Path("notifications.json"), "{\"pending\": 5}");
  std::vector<std::string> raised;
  platform::desktop::NotificationStore store(Path("notifications.json"), {});
  EXPECT_TRUE(store.Pending().empty());
  store.CallStatic("x", "SetRepeatingNotification", {int32_t{1}, std::string("not a delay")});
  store.CallStatic("x", "Explode", {});
  EXPECT_TRUE(store.Pending().empty());
  EXPECT_TRUE(engine::Log::Contains("wrong form"));
  // A delay of -5000 ms puts the due time five seconds before now. The store was given no
  // deliverers, yet the reminder still counts as raised and is removed.
  store.CallStatic("x", "SetNotification",
                   {int32_t{2}, int64_t{-5000}, std::string("T"), std::string("M"), std::string("M"), int32_t{0},
                    int32_t{0}, int32_t{0}, std::string(""), std::string("s"), int32_t{0}, int32_t{0}, std::string("a")});
  ASSERT_EQ(store.Pending().size(), 1u);
  EXPECT_EQ(store.DeliverDueAt(platform::desktop::NotificationStore::Now()), 1u) << "a past delay is due at once";
  EXPECT_TRUE(store.Pending().empty()) << "a one-shot goes once raised";
}

}  // namespace
