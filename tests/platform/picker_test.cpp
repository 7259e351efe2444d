// The desktop's picture sources against a bus of their own: a private dbus-daemon with a stand-in
// portal on a second connection, so the real messages are exchanged.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "platform/desktop/picker.hpp"
#include "support/private_bus.hpp"

namespace {

using platform::PickAnswer;
using platform::desktop::DesktopPicker;
using platform::desktop::FilePathFromUri;
using platform::desktop::PortalOptions;
namespace dbus = platform::desktop::dbus;
using testsupport::FakeService;
using testsupport::PrivateBus;

// Each row pairs a URI with the path expected, nullopt meaning refused. The scheme matches in any
// case, the host must be empty or exactly "localhost", and a fragment is cut off. Escapes are
// decoded once, so "100%25.png" gives "100%.png"; a cut-off or non-hex escape, or one that yields
// a NUL byte, refuses the whole URI.
TEST(FileUriTest, LocalFileUrisBecomePathsAndEverythingElseIsRefused) {
  const struct {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/ann/me.png", "/home/ann/me.png"},
      {"file:///home/ann/My%20Pictures/%C3%A9t%C3%A9.jpg", "/home/ann/My Pictures/\xC3\xA9t\xC3\xA9.jpg"},
      {"FILE:///tmp/a.png", "/tmp/a.png"},
      {"file://localhost/tmp/a.png", "/tmp/a.png"},
      {"file:///tmp/100%25.png", "/tmp/100%.png"},
      {"file:///tmp/a.png#frag", "/tmp/a.png"},
      {"file://otherhost/tmp/a.png", std::nullopt},
      {"file://localhostile/tmp/a.png", std::nullopt},
      {"https://example.com/a.png", std::nullopt},
      {"/tmp/a.png", std::nullopt},
      {"file:", std::nullopt},
      {"file://", std::nullopt},
      {"file:///tmp/bad%2", std::nullopt},
      {"file:///tmp/bad%zz.png", std::nullopt},
      {"file:///tmp/nul%00.png", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePathFromUri(c.uri), c.path) << c.uri;
}

TEST(FileUriTest, TheRequestPathFollowsTheSendersName) {
  // An object path element may hold only letters, digits and underscores, so the unique name
  // ":1.42" loses its colon and its dot turns into an underscore: "1_42".
  EXPECT_EQ(platform::desktop::PortalRequestPath(":1.42", "tok7"),
            "/org/freedesktop/portal/desktop/request/1_42/tok7");
}

// What OpenFile was asked, read back from its options.
struct OpenFileArgs {
  std::string parent, title, token;
  bool modal = false;
  std::vector<std::string> mimes;
};

// The reads follow the order of the call's arguments (parent, title, options), since each read
// steps past what it took; swapping two would misread both. A reference is added for the wrapper,
// so the caller's own hold on the message is left as it was.
OpenFileArgs ReadOpenFile(DBusMessage* m) {
  OpenFileArgs a;
  dbus::Message msg(dbus_message_ref(m));
  dbus::Reader r(msg);
  // The fallback "?" keeps a parent that could not be read apart from the empty one sent when
  // there is no window.
  a.parent = r.String().value_or("?");
  a.title = r.String().value_or("");
  auto options = r.Recurse();
  while (options && !options->AtEnd()) {
    auto entry = options->Recurse();
    const std::string key = entry->String().value_or("");
    auto v = entry->Recurse();
    if (key == "handle_token") a.token = v->String().value_or("");
    if (key == "modal") a.modal = v->Bool().value_or(false);
    if (key == "filters") {
      auto filters = v->Recurse();
      while (filters && !filters->AtEnd()) {
        auto filter = filters->Recurse();
        // The filter's name is read only to step past it to its patterns, as is the number that
        // opens each pattern below. The strings of all filters end up in one flat list, in the
        // order sent.
        filter->String();
        auto patterns = filter->Recurse();
        while (patterns && !patterns->AtEnd()) {
          auto pattern = patterns->Recurse();
          pattern->Uint32();
          a.mimes.push_back(pattern->String().value_or(""));
        }
      }
    }
  }
  return a;
}

// Picker and portal take turns on the test's own thread, so nothing here needs a lock. The
// picker's clock reads `now`, which stands still until a test moves it: time limits are reached
// without waiting for them.
class PickerBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Clear();
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    options.busAddress = bus.address();
    options.clock = [this] { return now; };
  }

  // Polls the picker and serves the fake until the answer comes or `rounds` pass.
  void Run(DesktopPicker& picker, FakeService* service, int rounds = 1000) {
    // An answer already held ends the loop before the first poll, so a test that asks again must
    // reset `answer` first.
    for (int i = 0; i < rounds && !answer; ++i) {
      picker.Poll();
      if (service) service->Serve(5);
    }
  }

  // Polls and serves until `done` holds (at most about five seconds).
  template <class Pred>
  bool RunUntil(DesktopPicker& picker, FakeService& service, Pred done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      picker.Poll();
      service.Serve(5);
    }
    // Asked once more, so that what the last round brought still counts.
    return done();
  }

  void Ask(DesktopPicker& picker) {
    picker.GetImageFromGallery({"Select profile picture", "image/png", 256},
                               [this](const PickAnswer& a) { answer = a; });
  }

  // Replies to OpenFile with the request's path, then (when `code` is set) sends its Response.
  void AnswerOpenFile(FakeService& portal, std::optional<uint32_t> code, std::vector<std::string> uris) {
    // The code and URIs are captured by copy because the handler runs long after this function has
    // returned. Assigning it replaces the previous handler, so a test can change the portal's
    // behaviour between requests.
    portal.onCall = [this, &portal, code, uris](DBusMessage* m) {
      if (!dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) return;
      asked = ReadOpenFile(m);
      std::string sender = dbus_message_get_sender(m);
      // The handle is built from the caller's bus name and the token it sent, so the asker can
      // work out the same path for itself.
      const std::string handle = platform::desktop::PortalRequestPath(sender, asked.token);
      DBusMessage* reply = dbus_message_new_method_return(m);
      // libdbus wants the address of a string pointer, hence the named variable.
      const char* h = handle.c_str();
      dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &h, DBUS_TYPE_INVALID);
      dbus_connection_send(portal.conn(), reply, nullptr);
      // Sending took a reference of its own; this drops the one from creating the reply.
      dbus_message_unref(reply);
      // Without a code the request stays open: replied to, but with no Response, like a dialog the
      // user has not finished with.
      if (!code) return;
      dbus::Message signal(dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response"));
      dbus_message_set_destination(signal.get(), sender.c_str());
      dbus::Writer w(signal);
      // A Response carries a code (0 for success) and a dictionary of results. "uris" is written
      // whatever the code, possibly as an empty list.
      w.Uint32(*code).OpenArray("{sv}");
      w.Entry("uris", "as", [&](dbus::Writer& v) {
        v.OpenArray("s");
        for (const auto& u : uris) v.String(u);
        v.Close();
      });
      w.Close();
      dbus_connection_send(portal.conn(), signal.get(), nullptr);
    };
  }

  PrivateBus bus;
  PortalOptions options;
  double now = 0;
  std::optional<PickAnswer> answer;
  OpenFileArgs asked;
};

TEST_F(PickerBusTest, AChosenFileComesBackAsItsDecodedPath) {
  FakeService portal(bus.address(), "org.freedesktop.portal.Desktop");
  ASSERT_TRUE(portal.ok());
  // Two files are offered although one picture is wanted: the first is the one taken.
  AnswerOpenFile(portal, 0u, {"file:///home/ann/My%20Pictures/me.jpg", "file:///second.png"});
  DesktopPicker picker(options);
  Ask(picker);
  Run(picker, &portal);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, PickAnswer::Kind::Picked);
  EXPECT_EQ(answer->path, "/home/ann/My Pictures/me.jpg");
  EXPECT_EQ(asked.title, "Select profile picture");
  EXPECT_FALSE(asked.token.empty());
  EXPECT_TRUE(asked.modal);
  // Ask names only image/png; the JPEG type is added by the picker.
  EXPECT_EQ(asked.mimes, (std::vector<std::string>{"image/png", "image/jpeg"}));
  EXPECT_FALSE(picker.Asking());
}

TEST_F(PickerBusTest, TheDialogBelongsToTheGamesWindow) {
  FakeService portal(bus.address(), "org.freedesktop.portal.Desktop");
  ASSERT_TRUE(portal.ok());
  AnswerOpenFile(portal, 1u, {});
  // Under X11 the window's host names it by its id; without a window (or under Wayland) the
  // dialog has no parent.
  for (const char* parent : {"x11:3a00007", ""}) {
    SCOPED_TRACE(parent);
    platform::SetParentWindow(parent);
    DesktopPicker picker(options);
    answer.reset();
    // Cleared so that a parent left from the previous round cannot satisfy the check.
    asked = {};
    Ask(picker);
    Run(picker, &portal);
    ASSERT_TRUE(answer);
    EXPECT_EQ(asked.parent, parent);
  }
}

TEST_F(PickerBusTest, ACancelledOrFailedDialogOrAForeignUriGivesNoPicture) {
  const struct {
    uint32_t code;
    // Code 0 alone is not enough: the last three cases report success but bring no URI, a web
    // address and a broken escape.
    std::vector<std::string> uris;
  } cases[] = {{1, {}}, {2, {}}, {0, {}}, {0, {"https://example.com/me.png"}}, {0, {"file:///bad%zz"}}};
  FakeService portal(bus.address(), "org.freedesktop.portal.Desktop");
  ASSERT_TRUE(portal.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    AnswerOpenFile(portal, c.code, c.uris);
    DesktopPicker picker(options);
    answer.reset();
    Ask(picker);
    Run(picker, &portal);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, PickAnswer::Kind::Cancelled);
  }
}

TEST_F(PickerBusTest, WithoutAPortalTheGamesOwnChooserIsOffered) {
  // Nobody owns the portal's name: the bus answers the call with an error. Another client
  // reading the bus paces the polls, as the frames would.
  FakeService bystander(bus.address(), "org.tarnwick.Bystander");
  ASSERT_TRUE(bystander.ok());
  DesktopPicker picker(options);
  Ask(picker);
  Run(picker, &bystander);
  ASSERT_TRUE(answer);
  // Unavailable is kept apart from Cancelled: the user has not declined, so another chooser may
  // still be offered.
  EXPECT_EQ(answer->kind, PickAnswer::Kind::Unavailable);

  // No bus at that address at all: answered at the next poll.
  PortalOptions nowhere = options;
  nowhere.busAddress = "unix:path=/nonexistent/tarnwick-bus";
  DesktopPicker lost(nowhere);
  answer.reset();
  Ask(lost);
  EXPECT_FALSE(answer) << "answers come from Poll only";
  lost.Poll();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, PickAnswer::Kind::Unavailable);
}

TEST_F(PickerBusTest, APortalThatNeverRepliesIsGivenUpAfterItsTime) {
  FakeService portal(bus.address(), "org.freedesktop.portal.Desktop");
  ASSERT_TRUE(portal.ok());
  // No handler is set on the portal, so the call is recorded but gets no reply.
  DesktopPicker picker(options);
  Ask(picker);
  ASSERT_TRUE(RunUntil(picker, portal, [&] { return !portal.Calls().empty(); }));
  // The clock stands still here, showing that polling alone does not use up the time.
  Run(picker, &portal, 20);
  EXPECT_FALSE(answer) << "still waiting within the time";
  ASSERT_EQ(portal.Calls(), std::vector<std::string>{"org.freedesktop.portal.FileChooser.OpenFile"});
  now += options.replySeconds + 0.1;
  picker.Poll();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, PickAnswer::Kind::Unavailable);
}

TEST_F(PickerBusTest, ADialogLeftOpenTooLongIsClosedAndTheGamesChooserOffered) {
  FakeService portal(bus.address(), "org.freedesktop.portal.Desktop");
  ASSERT_TRUE(portal.ok());
  AnswerOpenFile(portal, std::nullopt, {});
  DesktopPicker picker(options);
  Ask(picker);
  // The token is set while OpenFile is being handled, so the dialog counts as open from here. The
  // rounds that follow let the picker read the reply before the clock passes replySeconds.
  ASSERT_TRUE(RunUntil(picker, portal, [&] { return !asked.token.empty(); }));
  Run(picker, &portal, 20);
  EXPECT_FALSE(answer);
  now += options.replySeconds + 1;
  Run(picker, &portal, 20);
  EXPECT_FALSE(answer) << "the reply came: the user has the dialog's own time";
  // The clock now stands at replySeconds + 1 + responseSeconds, past the dialog's limit even when
  // counted from the reply.
  now += options.responseSeconds;
  picker.Poll();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, PickAnswer::Kind::Unavailable);
  // The picker has already answered; only the portal still has to take the Close call from the
  // bus.
  for (int i = 0; i < 1000 && portal.Calls().size() < 2; ++i) portal.Serve(5);
  EXPECT_EQ(portal.Calls(), (std::vector<std::string>{"org.freedesktop.portal.FileChooser.OpenFile",
                                                     "org.freedesktop.portal.Request.Close"}));
}

TEST_F(PickerBusTest, ASecondRequestReplacesOneStillOpen) {
  FakeService portal(bus.address(), "org.freedesktop.portal.Desktop");
  ASSERT_TRUE(portal.ok());
  DesktopPicker picker(options);
  std::vector<PickAnswer::Kind> first;
  picker.GetImageFromGallery({"t", "image/png", 256}, [&](const PickAnswer& a) { first.push_back(a.kind); });
  ASSERT_TRUE(RunUntil(picker, portal, [&] { return !portal.Calls().empty(); }));
  // Set only once the first OpenFile has arrived, so that one stays unanswered and just the second
  // gets a file.
  AnswerOpenFile(portal, 0u, {"file:///b.png"});
  Ask(picker);
  Run(picker, &portal);
  // One entry in the list shows the replaced request is told exactly once.
  EXPECT_EQ(first, std::vector<PickAnswer::Kind>{PickAnswer::Kind::Cancelled});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->path, "/b.png");
}

}  // namespace
