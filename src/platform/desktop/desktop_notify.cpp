#include "platform/desktop/desktop_notify.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "engine/language.hpp"
#include "engine/log.hpp"
#include "platform/desktop/dbus.hpp"

namespace platform::desktop {

namespace {
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

bool Holds(const std::vector<uint32_t>& ids, uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

std::string Seconds(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}
}  // namespace

DesktopNotifier::DesktopNotifier(NotifierOptions options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = dbus::SteadySeconds;
}

DesktopNotifier::~DesktopNotifier() = default;

dbus::Connection* DesktopNotifier::Bus() {
  if (bus_ && !bus_->Broken()) return bus_.get();
  bus_.reset();
  address_ = options_.busAddress.empty() ? dbus::SessionBusAddress() : options_.busAddress;
  bus_ = dbus::Connection::Open(address_, options_.clock);
  if (bus_ && options_.offerPlay) {
    // Before any notification is sent: a click can then not come before the game listens.
    bus_->Subscribe(kPath, kName, "ActionInvoked", [this](const dbus::Message& m) {
      dbus::Reader r(m);
      const auto id = r.Uint32();
      const auto action = r.String();
      if (id && action && *action == kPlayAction) clicked_.push_back(*id);
    });
    bus_->Subscribe(kPath, kName, "NotificationClosed", [this](const dbus::Message& m) {
      dbus::Reader r(m);
      if (const auto id = r.Uint32()) closed_.push_back(*id);
    });
  }
  return bus_.get();
}

bool DesktopNotifier::Send(Reminder& r) {
  if (stuck_) {
    engine::Log::Info("reminder not shown on the desktop: the session bus did not answer before");
    return false;
  }
  dbus::Connection* bus = Bus();
  if (!bus) {
    engine::Log::Info("reminder not shown on the desktop: no session bus");
    return false;
  }
  dbus::Message msg = dbus::Message::MethodCall(kName, kPath, kName, "Notify");
  // Stored as the game wrote them, and shown in the language in force when they are raised.
  // Texts must be valid UTF-8 on the bus; the game's are, a stored file's might not be.
  std::string title = engine::language::Shown(r.title), body = engine::language::Shown(r.message);
  if (!dbus_validate_utf8(title.c_str(), nullptr) || title.find('\0') != std::string::npos) title = "Tarnwick";
  if (!dbus_validate_utf8(body.c_str(), nullptr) || body.find('\0') != std::string::npos) body = "";
  dbus::Writer w(msg);
  w.String("Tarnwick").Uint32(r.shownAs).String(kDesktopEntry).String(title).String(body);
  w.OpenArray(DBUS_TYPE_STRING_AS_STRING);
  if (options_.offerPlay) w.String(kPlayAction).String(engine::language::Shown(kPlayLabel));
  w.Close();
  w.OpenArray("{sv}")
      .Entry("desktop-entry", DBUS_TYPE_STRING_AS_STRING, [](dbus::Writer& v) { v.String(kDesktopEntry); })
      .Entry("suppress-sound", DBUS_TYPE_BOOLEAN_AS_STRING, [&](dbus::Writer& v) { v.Bool(!r.sound); })
      .Close();
  w.Int32(-1);
  // Shared with the answer's callback, which a wait given up early leaves to a later dispatch.
  struct Answer {
    bool replied = false;
    std::optional<uint32_t> id;
    std::string error;
  };
  auto answer = std::make_shared<Answer>();
  const bool sent = w.ok() && bus->Call(std::move(msg), options_.writeSeconds, [answer](const dbus::Message& reply) {
    if (!reply) return;
    if (reply.IsError()) {
      answer->error = reply.ErrorName();
      return;
    }
    answer->replied = true;
    dbus::Reader read(reply);
    answer->id = read.Uint32();
  });
  if (!sent) return false;
  // The answer comes at once from a daemon that is there, and an error from the bus at once when
  // none is; a bus that took the connection and never answers holds this up for its deadline.
  bus->Await([answer] { return answer->replied || !answer->error.empty(); }, options_.writeSeconds, options_.stop);
  if (answer->replied) {
    if (!answer->id) return true;  // shown, under an id it did not say
    r.shownAs = *answer->id;
    if (options_.offerPlay && !Holds(offered_, *answer->id)) offered_.push_back(*answer->id);
    return true;
  }
  if (!answer->error.empty()) {
    engine::Log::Info("reminder not shown on the desktop: " + answer->error);
  } else if (options_.stop && options_.stop()) {
    engine::Log::Info("reminder not shown on the desktop: stopping");
  } else if (bus->Broken()) {
    engine::Log::Info("reminder not shown on the desktop: the session bus closed the connection");
  } else {
    stuck_ = true;
    const bool taken = !dbus_connection_has_messages_to_send(bus->raw());
    engine::Log::Warning(std::string("reminder not shown on the desktop: ") +
                         (taken ? "the notification daemon did not answer in "
                                : "the session bus at " + address_ + " took nothing in ") +
                         Seconds(options_.writeSeconds) + " s; it is not asked again this run");
  }
  return false;
}

bool DesktopNotifier::AwaitPlay(double seconds) {
  if (!bus_ || offered_.empty()) return false;
  auto clicked = [this] {
    return std::any_of(clicked_.begin(), clicked_.end(), [this](uint32_t id) { return Holds(offered_, id); });
  };
  auto allClosed = [this] {
    return std::all_of(offered_.begin(), offered_.end(), [this](uint32_t id) { return Holds(closed_, id); });
  };
  bus_->Await([&] { return clicked() || allClosed(); }, seconds, options_.stop);
  return clicked();
}

}  // namespace platform::desktop
