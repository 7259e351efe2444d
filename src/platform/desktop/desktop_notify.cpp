#include "platform/desktop/desktop_notify.hpp"

#include <sstream>
#include <string>
#include <utility>

#include "engine/log.hpp"
#include "platform/desktop/dbus.hpp"

namespace platform::desktop {

DesktopNotifier::DesktopNotifier(NotifierOptions options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = dbus::SteadySeconds;
}

bool DesktopNotifier::Send(const Reminder& r) {
  if (stuck_) {
    engine::Log::Info("reminder not shown on the desktop: the session bus did not answer before");
    return false;
  }
  const std::string address = options_.busAddress.empty() ? dbus::SessionBusAddress() : options_.busAddress;
  auto bus = dbus::Connection::Open(address, options_.clock);
  if (!bus) {
    engine::Log::Info("reminder not shown on the desktop: no session bus");
    return false;
  }
  dbus::Message msg = dbus::Message::MethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                "org.freedesktop.Notifications", "Notify");
  // Texts must be valid UTF-8 on the bus; the game's are, a stored file's might not be.
  std::string title = r.title, body = r.message;
  if (!dbus_validate_utf8(title.c_str(), nullptr) || title.find('\0') != std::string::npos) title = "Tarnwick";
  if (!dbus_validate_utf8(body.c_str(), nullptr) || body.find('\0') != std::string::npos) body = "";
  dbus::Writer w(msg);
  w.String("Tarnwick").Uint32(0).String("org.tarnwick.Tarnwick").String(title).String(body);
  w.OpenArray(DBUS_TYPE_STRING_AS_STRING).Close();
  w.OpenArray("{sv}")
      .Entry("suppress-sound", DBUS_TYPE_BOOLEAN_AS_STRING, [&](dbus::Writer& v) { v.Bool(!r.sound); })
      .Close();
  w.Int32(-1);
  // No reply is awaited: only the message's way onto the socket, which a bus that took the
  // connection and never answers would hold up for good.
  if (!w.ok() || !bus->Send(std::move(msg))) return false;
  if (bus->Flush(options_.writeSeconds, options_.stop)) return true;
  if (options_.stop && options_.stop()) {
    engine::Log::Info("reminder not shown on the desktop: stopping");
  } else if (bus->Broken()) {
    engine::Log::Info("reminder not shown on the desktop: the session bus closed the connection");
  } else {
    stuck_ = true;
    std::ostringstream seconds;
    seconds << options_.writeSeconds;
    engine::Log::Warning("reminder not shown on the desktop: the session bus at " + address + " took nothing in " +
                         seconds.str() + " s; it is not asked again this run");
  }
  return false;
}

}  // namespace platform::desktop
