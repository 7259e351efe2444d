#pragma once
// Raising a reminder as a desktop notification (org.freedesktop.Notifications over the session
// bus). Without a session bus, or without a notification daemon, nothing is shown and nothing
// waits.
#include "platform/desktop/notification_store.hpp"

namespace platform::desktop {
// True when the notification was handed to the bus.
bool SendDesktopNotification(const Reminder& reminder);
}  // namespace platform::desktop
