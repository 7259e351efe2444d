#pragma once
// Raising a reminder as a desktop notification (org.freedesktop.Notifications over the session
// bus). Without a session bus, or without a notification daemon, nothing is shown and nothing
// waits; a bus that takes the connection but not the message holds the sender up for its
// deadline once, and is not asked again.
#include <functional>
#include <string>

#include "platform/desktop/notification_store.hpp"

namespace platform::desktop {

struct NotifierOptions {
  std::string busAddress;       // "" asks the environment (dbus::SessionBusAddress)
  std::function<double()> clock;  // seconds; a steady real-time clock by default
  // For the bus to take one notification: a local bus takes it in a millisecond or two.
  double writeSeconds = 1;
  std::function<bool()> stop;   // asked while waiting: true gives the wait up at once
};

class DesktopNotifier {
 public:
  explicit DesktopNotifier(NotifierOptions options = {});
  // True when the notification was handed to the bus.
  bool Send(const Reminder& reminder);
  // The bus did not take a notification in time: it is not asked again.
  bool BusStuck() const { return stuck_; }

 private:
  NotifierOptions options_;
  bool stuck_ = false;
};

}  // namespace platform::desktop
