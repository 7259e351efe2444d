// A stand-in notification daemon on a session bus, for the command-line tests of
// `tarnwick notify`: owns org.freedesktop.Notifications, answers each Notify with the id it
// replaces (or the next of its own, from FIRST_ID), prints what it was asked as one JSON line,
// and then, by MODE, clicks the notification's default action and closes it ("click"), closes
// it ("close"), or leaves it ("ignore"). Prints "ready" once it owns the name; ends on SIGTERM.
//
// usage: fake_notifications ADDRESS MODE FIRST_ID
#include <dbus/dbus.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/desktop/dbus.hpp"

namespace dbus = platform::desktop::dbus;

namespace {

void Signal(DBusConnection* c, const std::string& to, const char* member, uint32_t id, const char* action) {
  dbus::Message s(dbus_message_new_signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", member));
  dbus_message_set_destination(s.get(), to.c_str());
  dbus::Writer w(s);
  w.Uint32(id);
  if (action)
    w.String(action);
  else
    w.Uint32(2);  // dismissed by the user
  dbus_connection_send(c, s.get(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fake_notifications ADDRESS MODE FIRST_ID\n");
    return 2;
  }
  const std::string mode = argv[2];
  uint32_t next = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = dbus_connection_open_private(argv[1], &err);
  if (!c || !dbus_bus_register(c, &err) ||
      dbus_bus_request_name(c, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) !=
          DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fprintf(stderr, "fake_notifications: %s\n", err.message ? err.message : "the name is taken");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  while (dbus_connection_read_write(c, -1)) {
    while (DBusMessage* raw = dbus_connection_pop_message(c)) {
      dbus::Message m(raw);
      if (!dbus_message_is_method_call(raw, "org.freedesktop.Notifications", "Notify")) {
        if (dbus_message_get_type(raw) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
          dbus::Message reply(dbus_message_new_method_return(raw));
          dbus_connection_send(c, reply.get(), nullptr);
        }
        continue;
      }
      dbus::Reader r(m);
      nlohmann::json asked;
      asked["app"] = r.String().value_or("");
      const uint32_t replaces = r.Uint32().value_or(0);
      asked["replaces"] = replaces;
      r.String();
      asked["summary"] = r.String().value_or("");
      asked["body"] = r.String().value_or("");
      asked["actions"] = nlohmann::json::array();
      for (auto actions = r.Recurse(); actions && !actions->AtEnd();) asked["actions"].push_back(actions->String().value_or(""));
      for (auto hints = r.Recurse(); hints && !hints->AtEnd();) {
        auto entry = hints->Recurse();
        const std::string key = entry->String().value_or("");
        auto value = entry->Recurse();
        if (key == "desktop-entry" && value) asked["desktop-entry"] = value->String().value_or("");
      }
      const uint32_t id = replaces != 0 ? replaces : next++;
      asked["id"] = id;
      std::printf("%s\n", asked.dump().c_str());
      std::fflush(stdout);
      dbus::Message reply(dbus_message_new_method_return(raw));
      dbus::Writer(reply).Uint32(id);
      dbus_connection_send(c, reply.get(), nullptr);
      const std::string sender = dbus_message_get_sender(raw);
      if (mode == "click") Signal(c, sender, "ActionInvoked", id, "default");
      if (mode == "click" || mode == "close") Signal(c, sender, "NotificationClosed", id, nullptr);
      dbus_connection_flush(c);
    }
  }
  return 0;
}
