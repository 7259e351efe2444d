// A session bus that takes connections and never answers (not even the authentication): every
// wait on it ends at its deadline, or sooner on a stop, and the notifier asks it only once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/log.hpp"
#include "platform/desktop/dbus.hpp"
#include "platform/desktop/desktop_notify.hpp"

namespace {

namespace dbus = platform::desktop::dbus;
using platform::desktop::DesktopNotifier;
using platform::desktop::NotifierOptions;

// A listening socket nobody reads: connections wait in its backlog, which is all a client sees
// of a bus that accepts and then stays silent.
class QuietBus {
 public:
  QuietBus() {
    char tmpl[] = "/tmp/tarnwick-quiet-bus-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    const std::string path = dir_ + "/bus";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) return;
    address_ = "unix:path=" + path;
  }
  ~QuietBus() {
    if (fd_ >= 0) close(fd_);
    if (!dir_.empty()) {
      unlink((dir_ + "/bus").c_str());
      rmdir(dir_.c_str());
    }
  }
  const std::string& address() const { return address_; }
  // The connections made to it so far (taken off the backlog as they are counted).
  int Connections() {
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0; ++taken_) close(c);
    return taken_;
  }

 private:
  std::string dir_, address_;
  int fd_ = -1;
  int taken_ = 0;
};

class QuietBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Clear();
    ASSERT_FALSE(bus.address().empty());
  }
  // Virtual time: every look at the clock is a tenth of a second later.
  dbus::Connection::Clock Ticking() {
    return [this] { return now += 0.1; };
  }

  QuietBus bus;
  double now = 0;
};

TEST_F(QuietBusTest, WaitsEndAtTheirDeadline) {
  auto c = dbus::Connection::Open(bus.address(), Ticking());
  ASSERT_TRUE(c) << "the connection is taken";
  EXPECT_FALSE(c->AwaitHello(1));
  EXPECT_TRUE(c->Send(dbus::Message::MethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                "org.freedesktop.Notifications", "Notify")));
  const double before = now;
  EXPECT_FALSE(c->Flush(2));
  EXPECT_GE(now - before, 2.0);
  EXPECT_LT(now - before, 2.5) << "no longer than the deadline";
  EXPECT_FALSE(c->Broken()) << "a silent bus is not a closed one";
  EXPECT_FALSE(c->Flush(0)) << "Flush(0) does not wait at all";
}

TEST_F(QuietBusTest, AStopEndsAWaitWhoseClockStandsStill) {
  // The frame loop's clock does not move while a wait holds the frame: only the stop ends it.
  auto c = dbus::Connection::Open(bus.address(), [] { return 5.0; });
  ASSERT_TRUE(c);
  int asked = 0;
  EXPECT_FALSE(c->AwaitHello(1, [&] { return ++asked > 3; }));
  EXPECT_EQ(asked, 4);
}

TEST_F(QuietBusTest, TheNotifierAsksASilentBusOnceAndSaysSo) {
  NotifierOptions o;
  o.busAddress = bus.address();
  o.clock = Ticking();
  o.writeSeconds = 1;
  DesktopNotifier notifier(o);
  platform::desktop::Reminder r;
  r.title = "Daily bonus";
  r.message = "ready";
  EXPECT_FALSE(notifier.Send(r));
  EXPECT_TRUE(notifier.BusStuck());
  EXPECT_LT(now, 1.5) << "one deadline";
  EXPECT_TRUE(engine::Log::Contains("took nothing in 1 s")) << ::testing::PrintToString(engine::Log::Lines());
  EXPECT_FALSE(notifier.Send(r));
  EXPECT_LT(now, 1.5) << "the second reminder does not wait again";
  EXPECT_EQ(bus.Connections(), 1);
}

TEST_F(QuietBusTest, AStoppedNotifierDoesNotBlameTheBus) {
  NotifierOptions o;
  o.busAddress = bus.address();
  o.clock = [] { return 0.0; };
  bool stopping = false;
  o.stop = [&] { return stopping; };
  DesktopNotifier notifier(o);
  stopping = true;
  platform::desktop::Reminder r;
  EXPECT_FALSE(notifier.Send(r));
  EXPECT_FALSE(notifier.BusStuck()) << "the next run may find it answering";
  EXPECT_TRUE(engine::Log::Contains("stopping"));
}

TEST(SessionBusAddressTest, AHiddenBusIsNoBus) {
  const struct {
    const char* address;
    const char* want;
  } cases[] = {{"unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"}, {dbus::kHiddenBus, ""}};
  for (const auto& c : cases) {
    auto env = [&](const char* name) -> const char* {
      return std::string(name) == "DBUS_SESSION_BUS_ADDRESS" ? c.address : nullptr;
    };
    EXPECT_EQ(dbus::SessionBusAddress(env), c.want) << c.address;
  }
}

}  // namespace
