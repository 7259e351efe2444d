#include "platform/desktop/desktop_notify.hpp"

#include <string>

#include "engine/log.hpp"
#include "platform/desktop/dbus.hpp"

namespace platform::desktop {

bool SendDesktopNotification(const Reminder& r) {
  auto bus = dbus::Connection::Open(dbus::SessionBusAddress());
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
  // No reply is awaited: the call must never hold the game up.
  const bool sent = w.ok() && bus->Send(std::move(msg));
  bus->Flush();
  return sent;
}

}  // namespace platform::desktop
