#pragma once
// The daily bonus reminder: one notification, id 1, repeating every day.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "platform/notifications.hpp"

class LocalNotificationController : public engine::Behaviour {
 public:
  static inline LocalNotificationController* Inst = nullptr;

  std::string Title;
  static constexpr const char* kBody = "Your Daily Reward is ready! Claim your Bonus Chips NOW \xF0\x9F\x8E\x81";
  std::string Body = kBody;

  static constexpr int32_t kReminderId = 1;
  static constexpr int64_t kRepeatSeconds = 86400;
  // The longest a running game waits before it looks at its pending reminders again.
  static constexpr float kLongestWaitSeconds = 3600;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ScheduleLocalNotification(const std::vector<int64_t>& time);

 private:
  void DeliverDue();
  void ArmDelivery();
};

// The game's reminder calls (platform::NotificationService) through the controller.
class LocalNotificationService : public platform::NotificationService {
 public:
  void ScheduleLocalNotification(const std::vector<int64_t>& delays) override;
};
