/*
 * Turns reminder requests into static calls on the notification plug-in. The public methods
 * convert their arguments with the small helpers and hand them to Call, which names the target
 * class by fullClassName. Arguments are matched by position, so the order within each list must
 * not change.
 */
#include "services/local_notification_android.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/notifications.hpp"
#include "platform/services.hpp"

namespace {
constexpr const char* kSmallIcon = "notify_icon_small";

int32_t Flag(bool b) { return b ? 1 : 0; }

// Seconds to the plug-in's milliseconds, saturating rather than wrapping.
int64_t Millis(int64_t seconds) {
  // The largest whole number of seconds whose product with 1000 still fits, 9223372036854775. A
  // day, 86400, becomes 86400000.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 1000;
  return std::clamp(seconds, -kMax, kMax) * 1000;
}

void Call(const std::string& method, std::vector<platform::PluginArg> args) {
  platform::Current().notificationPlugin->CallStatic(LocalNotificationAndroid::fullClassName, method, args);
}
}  // namespace

int32_t LocalNotificationAndroid::ToInt(engine::Color c) {
  // Clamping comes first, so a channel outside 0 to 1 cannot spill into its neighbour. Channels
  // 255, 68 and 68 give 16711680 + 17408 + 68 = 16729156.
  auto byte = [](float v) { return static_cast<int32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.r) * 65536 + byte(c.g) * 256 + byte(c.b);
}

void LocalNotificationAndroid::SendNotification(int32_t id, int64_t delay, const std::string& title,
                                                const std::string& message, engine::Color bgColor, bool sound,
                                                bool vibrate, bool lights, const std::string& bigIcon,
                                                NotificationExecuteMode executeMode) {
  Call("SetNotification", {id, Millis(delay), title, message, message, Flag(sound), Flag(vibrate), Flag(lights),
                           bigIcon, std::string(kSmallIcon), ToInt(bgColor), static_cast<int32_t>(executeMode),
                           mainActivityClassName});
}

void LocalNotificationAndroid::SendNotification(int32_t id, double delaySeconds, const std::string& title,
                                                const std::string& message) {
  double t = std::trunc(delaySeconds);
  // The range is settled before the cast, since casting a double that int32_t cannot hold is
  // undefined. 2.9 becomes 2, 1e12 becomes 2147483647, and infinity or not-a-number becomes 0,
  // that is, no delay.
  int32_t seconds = !std::isfinite(t) ? 0
                    : t >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                    : t <= std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                               : static_cast<int32_t>(t);
  SendNotification(id, static_cast<int64_t>(seconds), title, message, engine::Color::White(), true, true, true, "",
                   NotificationExecuteMode::Inexact);
}

void LocalNotificationAndroid::SendRepeatingNotification(int32_t id, int64_t delay, int64_t timeout,
                                                         const std::string& title, const std::string& message,
                                                         engine::Color bgColor, bool sound, bool vibrate, bool lights,
                                                         const std::string& bigIcon) {
  // Unlike the single notification's list, this one has the timeout after the doubled message and
  // carries no execute mode.
  Call("SetRepeatingNotification", {id, Millis(delay), title, message, message, Millis(timeout), Flag(sound),
                                    Flag(vibrate), Flag(lights), bigIcon, std::string(kSmallIcon), ToInt(bgColor),
                                    mainActivityClassName});
}

void LocalNotificationAndroid::CancelNotification(int32_t id) { Call("CancelNotification", {id}); }

void LocalNotificationAndroid::CancelAllNotifications() { Call("CancelAll", {}); }
