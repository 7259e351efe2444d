#pragma once
// The bridge to the notification plug-in: each request is one static call on the plug-in's
// manager class, with the plug-in's argument lists (milliseconds, colour as one integer,
// booleans as 1 and 0).
#include <cstdint>
#include <string>

#include "engine/types.hpp"

enum class NotificationExecuteMode : int32_t { Inexact = 0, Exact = 1, ExactAndAllowWhileIdle = 2 };

class LocalNotificationAndroid {
 public:
  static inline std::string fullClassName = "net.agasper.unitynotification.UnityNotificationManager";
  static inline std::string mainActivityClassName = "com.unity3d.player.UnityPlayerActivity";

  static void SendNotification(int32_t id, int64_t delay, const std::string& title, const std::string& message,
                               engine::Color bgColor, bool sound = true, bool vibrate = true, bool lights = true,
                               const std::string& bigIcon = "",
                               NotificationExecuteMode executeMode = NotificationExecuteMode::Inexact);
  // `delay` as a span of seconds; the rest as the plug-in's defaults.
  static void SendNotification(int32_t id, double delaySeconds, const std::string& title, const std::string& message);
  static void SendRepeatingNotification(int32_t id, int64_t delay, int64_t timeout, const std::string& title,
                                        const std::string& message, engine::Color bgColor, bool sound = true,
                                        bool vibrate = true, bool lights = true, const std::string& bigIcon = "");
  static void CancelNotification(int32_t id);
  static void CancelAllNotifications();

  // red x 65536 + green x 256 + blue, alpha dropped.
  static int32_t ToInt(engine::Color c);
};
