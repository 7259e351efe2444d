#pragma once
// Reminders: the game's call to schedule them, and the notification plug-in under the game's
// reminders controller.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// The notification plug-in: static calls by class and method name with plain arguments.
using PluginArg = std::variant<int32_t, int64_t, std::string>;
class NotificationPlugin {
 public:
  virtual ~NotificationPlugin() = default;
  virtual void CallStatic(const std::string& className, const std::string& method,
                          const std::vector<PluginArg>& args) = 0;
  // Raises the reminders whose time has come.
  virtual void DeliverDue() {}
  // Seconds until the next pending reminder is due (0 when one is due now); none when nothing
  // is pending, so a running game keeps no timer for reminders it does not have.
  virtual std::optional<double> SecondsUntilNextDue() { return std::nullopt; }
};

// Reminders the desktop raises later, even when the game is closed.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // One reminder for each delay, in seconds from now.
  virtual void ScheduleLocalNotification(const std::vector<int64_t>& delays) = 0;
};

}  // namespace platform
