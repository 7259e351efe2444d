#include "services/local_notification_controller.hpp"

#include <algorithm>

#include "platform/services.hpp"
#include "services/local_notification_android.hpp"

void LocalNotificationController::Awake() {
  Inst = this;
  Title = "Tarnwick";
  engine::DontDestroyOnLoad(&node());
}

void LocalNotificationController::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void LocalNotificationController::Start() { DeliverDue(); }

void LocalNotificationController::DeliverDue() {
  auto& plugin = *platform::Current().notificationPlugin;
  plugin.DeliverDue();
  ArmDelivery();
}

// Real time: a reminder is due by the clock, whatever the game's pace. A long wait is cut
// short now and then, so a clock that jumped (a suspended machine) is caught up with.
void LocalNotificationController::ArmDelivery() {
  CancelInvoke("DeliverDue");
  std::optional<double> next = platform::Current().notificationPlugin->SecondsUntilNextDue();
  if (!next) return;
  const float delay = static_cast<float>(std::clamp(*next, 1.0, static_cast<double>(kLongestWaitSeconds)));
  InvokeRealtime("DeliverDue", delay, [this] { DeliverDue(); });
}

void LocalNotificationController::ScheduleLocalNotification(const std::vector<int64_t>& time) {
  LocalNotificationAndroid::CancelNotification(kReminderId);
  for (int64_t t : time)
    LocalNotificationAndroid::SendRepeatingNotification(kReminderId, t, kRepeatSeconds, Title, Body,
                                                        engine::Color::Rgba8(255, 68, 68, 255), true, true, true,
                                                        "app_icon");
  ArmDelivery();
}

void LocalNotificationService::ScheduleLocalNotification(const std::vector<int64_t>& delays) {
  if (LocalNotificationController::Inst) LocalNotificationController::Inst->ScheduleLocalNotification(delays);
}
