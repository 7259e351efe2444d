#pragma once
// Raising a reminder as a desktop notification (org.freedesktop.Notifications over the session
// bus). Each reminder replaces its own earlier notification: the id the notification server
// gave it last is sent again (Reminder::shownAs) and the one it answers kept. Every notification
// names the game's desktop entry, and may offer a default action that starts the game, which
// AwaitPlay waits for. Without a session bus, or without a notification daemon, nothing is shown
// and nothing waits; a bus that takes the connection but not the message holds the sender up for
// its deadline once, and is not asked again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/notification_store.hpp"

namespace platform::desktop {

namespace dbus {
class Connection;
}

// The game's desktop entry (data/org.tarnwick.Tarnwick.desktop) without its ".desktop".
inline constexpr const char* kDesktopEntry = "org.tarnwick.Tarnwick";

struct NotifierOptions {
  std::string busAddress;       // "" asks the environment (dbus::SessionBusAddress)
  std::function<double()> clock;  // seconds; a steady real-time clock by default
  // For the bus to take one notification and the daemon to answer it: a local one answers in a
  // millisecond or two.
  double writeSeconds = 1;
  std::function<bool()> stop;   // asked while waiting: true gives the wait up at once
  // Offer the notification's default action, which starts the game: for a sender that waits for
  // it (AwaitPlay). A running game offers none: it is on screen already.
  bool offerPlay = false;
};

class DesktopNotifier {
 public:
  static constexpr const char* kPlayAction = "default";
  static constexpr const char* kPlayLabel = "Play";

  explicit DesktopNotifier(NotifierOptions options = {});
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // True when the notification server showed it; `r.shownAs` is then the id it gave it.
  bool Send(Reminder& r);
  // The bus did not take a notification in time: it is not asked again.
  bool BusStuck() const { return stuck_; }
  // Notifications offering their default action are on screen.
  bool Offering() const { return !offered_.empty(); }
  // Waits for the user to click one of the notifications that offer to play: true once one is
  // clicked; false once each is closed, after `seconds`, on a stop, or when the bus goes away.
  bool AwaitPlay(double seconds);

 private:
  dbus::Connection* Bus();

  NotifierOptions options_;
  std::string address_;
  std::unique_ptr<dbus::Connection> bus_;
  bool stuck_ = false;
  std::vector<uint32_t> offered_;  // shown with the default action and not closed since
  std::vector<uint32_t> clicked_;  // their default action invoked (perhaps before Send knew the id)
  std::vector<uint32_t> closed_;
};

}  // namespace platform::desktop
