// Reminders as desktop notifications, against a private dbus-daemon and a stand-in notification
// daemon that answers from a thread of its own: each reminder replaces its own earlier
// notification, from one run of the game or `tarnwick notify` to the next; every notification
// names the game's desktop entry; the default action that starts the game is offered only by a
// sender that waits for it, and only a click on it counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/files.hpp"
#include "engine/language.hpp"
#include "engine/log.hpp"
#include "platform/desktop/dbus.hpp"
#include "platform/desktop/desktop_notify.hpp"
#include "platform/desktop/notification_store.hpp"
#include "services/local_notification_controller.hpp"
#include "support/private_bus.hpp"

namespace {

namespace dbus = platform::desktop::dbus;
using platform::desktop::DesktopNotifier;
using platform::desktop::NotificationStore;
using platform::desktop::NotifierOptions;
using platform::desktop::Reminder;
using testsupport::FakeService;
using testsupport::PrivateBus;

// What one Notify asked for.
struct Asked {
  std::string app, icon, summary, body;
  uint32_t replaces = 0;
  std::vector<std::string> actions;
  std::map<std::string, std::string> hints;  // strings as they are, booleans as "true" or "false"
  int32_t timeout = 0;
};

Asked ReadNotify(DBusMessage* m) {
  Asked a;
  dbus::Message msg(dbus_message_ref(m));
  dbus::Reader r(msg);
  a.app = r.String().value_or("?");
  a.replaces = r.Uint32().value_or(99999);
  a.icon = r.String().value_or("?");
  a.summary = r.String().value_or("?");
  a.body = r.String().value_or("?");
  auto actions = r.Recurse();
  while (actions && !actions->AtEnd()) a.actions.push_back(actions->String().value_or("?"));
  auto hints = r.Recurse();
  while (hints && !hints->AtEnd()) {
    auto entry = hints->Recurse();
    const std::string key = entry->String().value_or("?");
    auto v = entry->Recurse();
    if (v->Type() == DBUS_TYPE_BOOLEAN)
      a.hints[key] = v->Bool().value_or(false) ? "true" : "false";
    else
      a.hints[key] = v->String().value_or("?");
  }
  dbus_int32_t timeout = 0;
  DBusMessageIter it;
  if (dbus_message_iter_init(m, &it)) {
    while (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_INT32 && dbus_message_iter_next(&it)) {
    }
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_INT32) dbus_message_iter_get_basic(&it, &timeout);
  }
  a.timeout = timeout;
  return a;
}

class NotifyBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoEnabled(false);
    engine::Log::Clear();
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    char tmpl[] = "/tmp/tarnwick-notify-XXXXXX";
    dir = mkdtemp(tmpl);
    daemon = std::make_unique<FakeService>(bus.address(), "org.freedesktop.Notifications");
    ASSERT_TRUE(daemon->ok());
    // Called on the daemon's thread, under the lock its Calls() takes.
    daemon->onCall = [this](DBusMessage* m) {
      if (!dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) return daemon->Reply(m);
      Asked a = ReadNotify(m);
      const dbus_uint32_t id = a.replaces != 0 && !forgetsIds ? a.replaces : nextId++;
      asked.push_back(a);
      daemon->Reply(m, [id](DBusMessage* reply) { dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID); });
      const std::string sender = dbus_message_get_sender(m);
      for (const auto& [what, key] : after) Signal(sender, what, what == "ActionInvoked" ? id + (key == "foreign") : id, key);
    };
    daemon->ServeInBackground();
    options.busAddress = bus.address();
    // Virtual time: every look at the clock is a little later. A notification takes a dozen
    // looks or so; a wait for a click ticks faster, so that its time passes in few steps.
    options.clock = [this] { return now += tick; };
  }
  void TearDown() override {
    if (daemon) daemon->StopServing();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // A signal of the daemon's to `to` about notification `id`: ActionInvoked with `key`, or
  // NotificationClosed (reason 2, dismissed).
  void Signal(const std::string& to, const std::string& member, uint32_t id, const std::string& key) {
    dbus::Message s(dbus_message_new_signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                            member.c_str()));
    dbus_message_set_destination(s.get(), to.c_str());
    dbus::Writer w(s);
    w.Uint32(id);
    if (member == "ActionInvoked")
      w.String(key == "foreign" ? "default" : key);
    else
      w.Uint32(2);
    dbus_connection_send(daemon->conn(), s.get(), nullptr);
  }

  std::string StorePath() const { return dir + "/notifications.json"; }
  // Reminders due at 1000, each under its id, repeating daily.
  void Due(const std::vector<std::pair<int32_t, std::string>>& reminders) {
    std::string pending;
    for (const auto& [id, message] : reminders)
      pending += std::string(pending.empty() ? "" : ",") + "{\"id\":" + std::to_string(id) +
                 ",\"due\":1000,\"repeat\":86400,\"title\":\"Tarnwick\",\"message\":\"" + message +
                 "\",\"bigIcon\":\"\",\"color\":0,\"sound\":true,\"vibrate\":true,\"lights\":true}";
    ASSERT_TRUE(engine::Files::WriteAtomic(StorePath(), "{\"pending\":[" + pending + "]}"));
  }
  // One run that raises what is due at `at` through a notifier of its own, as `tarnwick notify`
  // does; what the daemon was asked in it, by message.
  std::map<std::string, Asked> Run(int64_t at) {
    DesktopNotifier notifier(options);
    NotificationStore store(StorePath(), {[&](Reminder& r) { notifier.Send(r); }});
    const size_t before = daemon->Calls().size();
    const size_t raised = store.DeliverDueAt(at);
    EXPECT_TRUE(daemon->AwaitCalls(before + raised));
    std::map<std::string, Asked> byMessage;
    for (const Asked& a : Taken()) byMessage[a.body] = a;
    return byMessage;
  }
  std::vector<Asked> Taken() {
    daemon->Calls();  // the lock: the daemon's thread has written what it was asked
    return std::exchange(asked, {});
  }

  PrivateBus bus;
  std::string dir;
  std::unique_ptr<FakeService> daemon;
  NotifierOptions options;
  double now = 0, tick = 0.01;
  std::vector<Asked> asked;  // written on the daemon's thread
  dbus_uint32_t nextId = 41;
  bool forgetsIds = false;  // a daemon started anew knows none of the ids it gave before
  std::vector<std::pair<std::string, std::string>> after;  // signals sent after each answer
};

TEST_F(NotifyBusTest, EachReminderReplacesItsOwnNotificationFromOneRunToTheNext) {
  Due({{1, "Your Daily Reward is ready!"}, {2, "Come back for a spin"}});
  auto first = Run(1000);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first["Your Daily Reward is ready!"].replaces, 0u) << "nothing to replace the first time";
  EXPECT_EQ(first["Come back for a spin"].replaces, 0u);
  const auto shown = NotificationStore(StorePath(), {}).Shown();
  ASSERT_EQ(shown.size(), 2u) << "kept in the data folder's store";
  EXPECT_NE(shown.at(1), shown.at(2));

  auto second = Run(1000 + 86400);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second["Your Daily Reward is ready!"].replaces, shown.at(1)) << "its own, not the other's";
  EXPECT_EQ(second["Come back for a spin"].replaces, shown.at(2));

  // A daemon started anew gives new ids: those are the ones replaced next.
  forgetsIds = true;
  Run(1000 + 2 * 86400);
  forgetsIds = false;
  const auto renewed = NotificationStore(StorePath(), {}).Shown();
  EXPECT_NE(renewed.at(1), shown.at(1));
  auto fourth = Run(1000 + 3 * 86400);
  EXPECT_EQ(fourth["Your Daily Reward is ready!"].replaces, renewed.at(1));

  // A reminder cancelled and set again under its id still replaces what it showed.
  NotificationStore store(StorePath(), {});
  store.CallStatic("x", "CancelAll", {});
  store.CallStatic("x", "SetNotification",
                   {int32_t{2}, int64_t{0}, std::string("Tarnwick"), std::string("Spin again"), std::string("t"),
                    int32_t{1}, int32_t{1}, int32_t{1}, std::string(""), std::string("s"), int32_t{0}, int32_t{0},
                    std::string("a")});
  auto again = Run(NotificationStore::Now());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again["Spin again"].replaces, renewed.at(2));
}

TEST_F(NotifyBusTest, EveryNotificationNamesTheDesktopEntryAndOnlyAWaitingSenderOffersToPlay) {
  for (bool offer : {false, true}) {
    SCOPED_TRACE(offer ? "notify" : "the running game");
    options.offerPlay = offer;
    DesktopNotifier notifier(options);
    Reminder r;
    r.title = "Daily bonus";
    r.message = "Your wheel is ready \xff";  // not UTF-8: sent without its text rather than dropped
    r.sound = false;
    ASSERT_TRUE(notifier.Send(r));
    EXPECT_NE(r.shownAs, 0u) << "the daemon's id is kept";
    EXPECT_EQ(notifier.Offering(), offer);
    auto taken = Taken();
    ASSERT_EQ(taken.size(), 1u);
    Asked& a = taken[0];
    EXPECT_EQ(a.app, "Tarnwick");
    EXPECT_EQ(a.icon, "org.tarnwick.Tarnwick");
    EXPECT_EQ(a.summary, "Daily bonus");
    EXPECT_EQ(a.body, "");
    EXPECT_EQ(a.hints["desktop-entry"], "org.tarnwick.Tarnwick");
    EXPECT_EQ(a.hints["suppress-sound"], "true");
    const std::vector<std::string> play{"default", "Play"};
    EXPECT_EQ(a.actions, offer ? play : std::vector<std::string>{});
    EXPECT_EQ(a.timeout, -1);
  }
}

// A reminder is stored as the game wrote it and raised in the language in force then: the
// player reads its title, its body and its action in that language.
TEST_F(NotifyBusTest, ARemindersTextsAreInThePlayersLanguage) {
  engine::language::SetCatalogFolder(TARNWICK_TEST_CATALOGS);
  engine::language::Use("de");
  options.offerPlay = true;
  DesktopNotifier notifier(options);
  Reminder r;
  r.title = "Tarnwick";
  r.message = LocalNotificationController::kBody;
  const bool sent = notifier.Send(r);
  engine::language::Use("en");
  ASSERT_TRUE(sent);
  auto taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].summary, "Tarnwick");
  EXPECT_EQ(taken[0].body, "Deine t\u00e4gliche Belohnung ist bereit! Hol dir JETZT deine Bonus-Chips \U0001F381");
  EXPECT_EQ(taken[0].actions, (std::vector<std::string>{"default", "Spielen"}));
}

TEST_F(NotifyBusTest, OnlyAClickOnTheDefaultActionOfItsOwnNotificationStartsTheGame) {
  options.offerPlay = true;
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> signals;
    bool plays;
    bool waitsItsTime;
  } cases[] = {
      {"clicked", {{"ActionInvoked", "default"}, {"NotificationClosed", ""}}, true, false},
      {"dismissed", {{"NotificationClosed", ""}}, false, false},
      {"another action", {{"ActionInvoked", "settings"}, {"NotificationClosed", ""}}, false, false},
      {"another's notification clicked", {{"ActionInvoked", "foreign"}}, false, true},
      {"left alone", {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    after = c.signals;
    DesktopNotifier notifier(options);
    Reminder r;
    tick = 0.01;
    ASSERT_TRUE(notifier.Send(r));
    tick = 0.1;
    const double start = now;
    EXPECT_EQ(notifier.AwaitPlay(3), c.plays);
    if (c.waitsItsTime) {
      EXPECT_GE(now - start, 3.0);
    } else {
      EXPECT_LT(now - start, 3.0) << "the answer ends the wait";
    }
    EXPECT_LT(now - start, 3.5) << "never past its time";
    Taken();
  }

  // A stop ends the wait at once.
  after.clear();
  bool stopping = false;
  options.stop = [&] { return stopping; };
  DesktopNotifier notifier(options);
  Reminder r;
  tick = 0.01;
  ASSERT_TRUE(notifier.Send(r));
  tick = 0.1;
  stopping = true;
  const double start = now;
  EXPECT_FALSE(notifier.AwaitPlay(3));
  EXPECT_LT(now - start, 1.0);
}

TEST_F(NotifyBusTest, WithoutADaemonNothingIsShownOfferedOrWaitedFor) {
  daemon.reset();  // nobody owns the name: the bus says so at once
  options.offerPlay = true;
  DesktopNotifier notifier(options);
  Reminder r;
  EXPECT_FALSE(notifier.Send(r));
  EXPECT_FALSE(notifier.BusStuck()) << "an answer, if a refusal";
  EXPECT_TRUE(engine::Log::Contains("org.freedesktop.DBus.Error.ServiceUnknown"));
  EXPECT_FALSE(notifier.Offering());
  const double start = now;
  EXPECT_FALSE(notifier.AwaitPlay(3));
  EXPECT_LT(now - start, 0.5);
  EXPECT_EQ(r.shownAs, 0u);
}

}  // namespace
