#include "platform/desktop/desktop_notify.hpp"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "engine/log.hpp"

namespace platform::desktop {

namespace {
// The session bus's address, never by autolaunching one: a headless run must not start a bus.
std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
    std::string path = std::string(run) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + path;
  }
  return "";
}

void AppendHint(DBusMessageIter* dict, const char* key, dbus_bool_t value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}
}  // namespace

bool SendDesktopNotification(const Reminder& r) {
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    engine::Log::Info("reminder not shown on the desktop: no session bus");
    return false;
  }
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &err);
  if (!bus || !dbus_bus_register(bus, &err)) {
    engine::Log::Info(std::string("reminder not shown on the desktop: ") + (err.message ? err.message : "no bus"));
    dbus_error_free(&err);
    if (bus) {
      dbus_connection_close(bus);
      dbus_connection_unref(bus);
    }
    return false;
  }
  DBusMessage* msg = dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                  "org.freedesktop.Notifications", "Notify");
  bool sent = false;
  if (msg) {
    // Texts must be valid UTF-8 on the bus; the game's are, a stored file's might not be.
    std::string title = r.title, body = r.message;
    if (!dbus_validate_utf8(title.c_str(), nullptr)) title = "Tarnwick";
    if (!dbus_validate_utf8(body.c_str(), nullptr)) body = "";
    const char* app = "Tarnwick";
    const char* icon = "org.tarnwick.Tarnwick";
    const char* summary = title.c_str();
    const char* text = body.c_str();
    dbus_uint32_t replaces = 0;
    dbus_int32_t timeout = -1;
    DBusMessageIter it, actions, hints;
    dbus_message_iter_init_append(msg, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &app);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &icon);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &summary);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &text);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &actions);
    dbus_message_iter_close_container(&it, &actions);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &hints);
    AppendHint(&hints, "suppress-sound", r.sound ? FALSE : TRUE);
    dbus_message_iter_close_container(&it, &hints);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &timeout);
    // No reply is awaited: the call must never hold the game up.
    dbus_message_set_no_reply(msg, TRUE);
    sent = dbus_connection_send(bus, msg, nullptr);
    dbus_connection_flush(bus);
    dbus_message_unref(msg);
  }
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return sent;
}

}  // namespace platform::desktop
