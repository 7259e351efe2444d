#include "platform/desktop/picker.hpp"

#include <unistd.h>

#include <cctype>
#include <utility>

#include "engine/log.hpp"
#include "engine/time.hpp"

namespace platform::desktop {

namespace {
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only `s` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The first of the "uris" the portal's results carry; "" when there is none.
std::string FirstUri(dbus::Reader& results) {
  while (!results.AtEnd()) {
    auto entry = results.Recurse();
    if (!entry) return "";
    auto key = entry->String();
    if (!key || *key != "uris") continue;
    // The value is a variant holding an array of strings, so two steps down lead to the first URI.
    auto variant = entry->Recurse();
    auto list = variant ? variant->Recurse() : std::nullopt;
    auto first = list ? list->String() : std::nullopt;
    return first.value_or("");
  }
  return "";
}
}  // namespace

std::optional<std::string> FilePathFromUri(const std::string& uri) {
  if (!StartsWithNoCase(uri, "file://")) return std::nullopt;
  std::string rest = uri.substr(7);
  // Whatever follows a '?' or '#' is not part of the path (a path's own are escaped).
  if (const size_t cut = rest.find_first_of("?#"); cut != std::string::npos) rest.resize(cut);
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string host = rest.substr(0, slash);
  if (!host.empty() && !StartsWithNoCase(host, "localhost")) return std::nullopt;
  // Together with the prefix test this admits only "localhost" itself, in any case:
  // "localhost.example" starts the same way but is 17 characters long.
  if (!host.empty() && host.size() != 9) return std::nullopt;
  std::string path;
  for (size_t i = slash; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Two digits must follow the '%': in "/%41" i is 1 and 3 < 4 passes, while in "/%4" 3 >= 3 is
    // refused.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hi = HexDigit(rest[i + 1]), lo = HexDigit(rest[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const char c = static_cast<char>(hi * 16 + lo);
    // A NUL inside the path would cut it short wherever it is passed on as a C string.
    if (c == '\0') return std::nullopt;
    path += c;
    i += 2;
  }
  return path;
}

std::string PortalRequestPath(const std::string& uniqueName, const std::string& token) {
  std::string sender = uniqueName.empty() || uniqueName[0] != ':' ? uniqueName : uniqueName.substr(1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// One open request. It waits in Hello for the bus to name the connection, in Reply for the answer
// to OpenFile and in Response for the user's choice. Setting `answer` ends it from whichever stage
// it is in, and the next check in PollPortal queues that answer and destroys the request.
struct DesktopPicker::PortalRequest {
  enum class Stage { Hello, Reply, Response };
  std::unique_ptr<dbus::Connection> bus;
  Done done;
  GalleryRequest request;
  std::string token, handle;
  Stage stage = Stage::Hello;
  double deadline = 0;
  std::optional<PickAnswer> answer;

  void Responded(const dbus::Message& signal) {
    // The first answer stands; a later signal cannot replace it.
    if (answer) return;
    dbus::Reader r(signal);
    const auto code = r.Uint32();
    if (!code || *code != 0) {
      // 1: the user cancelled; 2: the dialog ended some other way. Either way, no picture.
      answer = PickAnswer::Cancelled();
      return;
    }
    auto results = r.Recurse();
    const std::string uri = results ? FirstUri(*results) : "";
    auto path = FilePathFromUri(uri);
    if (!path) {
      engine::Log::Info("the file chooser answered with no local file: " + uri);
      answer = PickAnswer::Cancelled();
      return;
    }
    answer = PickAnswer::Picked(*path);
  }
};

DesktopPicker::DesktopPicker(PortalOptions portal, CameraOptions camera)
    : portalOptions_(std::move(portal)), cameraOptions_(std::move(camera)) {
  if (!portalOptions_.clock) portalOptions_.clock = [] { return engine::Time::realtimeSinceStartup; };
}

// Callbacks still waiting are dropped without being called.
DesktopPicker::~DesktopPicker() {
  if (!camera_) return;
  // A frame that arrives with nobody left to take it is not left behind in the temporary folder.
  camera_->Wait();
  if (!camera_->Path().empty()) unlink(camera_->Path().c_str());
}

// One grab at a time: while the camera is busy the newcomer is cancelled at the next Poll and the
// first goes on, the opposite of what the gallery does.
void DesktopPicker::TakePicture(int, Done done) {
  // The frame is reduced by whoever decodes the file, as every other picture is.
  if (camera_) {
    answers_.push_back({std::move(done), PickAnswer::Cancelled()});
    return;
  }
  cameraDone_ = std::move(done);
  camera_ = std::make_unique<CameraGrab>(cameraOptions_);
}

void DesktopPicker::GetImageFromGallery(const GalleryRequest& request, Done done) {
  // A second request takes the place of one still open; the first gets no picture.
  if (portal_) {
    answers_.push_back({std::move(portal_->done), PickAnswer::Cancelled()});
    portal_.reset();
  }
  StartPortal(request, std::move(done));
}

void DesktopPicker::StartPortal(const GalleryRequest& request, Done done) {
  const std::string address =
      portalOptions_.busAddress.empty() ? dbus::SessionBusAddress() : portalOptions_.busAddress;
  auto bus = dbus::Connection::Open(address, portalOptions_.clock);
  if (!bus) {
    answers_.push_back({std::move(done), PickAnswer::Unavailable()});
    return;
  }
  portal_ = std::make_unique<PortalRequest>();
  portal_->bus = std::move(bus);
  portal_->done = std::move(done);
  portal_->request = request;
  // The process id and a counter give each request its own path, such as tarnwick4242_1 and then
  // tarnwick4242_2, so a late signal for an earlier one is not taken for this one's.
  portal_->token = "tarnwick" + std::to_string(getpid()) + "_" + std::to_string(++tokens_);
  // This one deadline covers both Hello and Reply; it is not renewed between them.
  portal_->deadline = portalOptions_.clock() + portalOptions_.replySeconds;
}

void DesktopPicker::PollPortal() {
  if (!portal_) return;
  PortalRequest& p = *portal_;
  dbus::Connection& bus = *p.bus;
  bus.Dispatch();
  const double now = portalOptions_.clock();
  using Stage = PortalRequest::Stage;
  if (!p.answer && p.stage == Stage::Hello && !bus.UniqueName().empty()) {
    // Listen where the answer will come before asking, so it cannot come first.
    PortalRequest* self = &p;
    auto responded = [self](const dbus::Message& m) { self->Responded(m); };
    bus.Subscribe(PortalRequestPath(bus.UniqueName(), p.token), kRequestInterface, "Response", responded);
    dbus::Message call = dbus::Message::MethodCall(kPortalName, kPortalPath, "org.freedesktop.portal.FileChooser",
                                                   "OpenFile");
    dbus::Writer w(call);
    // The dialog belongs to the game's window: the desktop keeps it above and centred on it.
    w.String(ParentWindow()).String(p.request.title.empty() ? "Open" : p.request.title);
    w.OpenArray("{sv}");
    w.Entry("handle_token", DBUS_TYPE_STRING_AS_STRING, [&](dbus::Writer& v) { v.String(p.token); });
    w.Entry("modal", DBUS_TYPE_BOOLEAN_AS_STRING, [](dbus::Writer& v) { v.Bool(true); });
    w.Entry("filters", "a(sa(us))", [](dbus::Writer& v) {
      v.OpenArray("(sa(us))").OpenStruct().String("PNG or JPEG pictures").OpenArray("(us)");
      for (const char* mime : {"image/png", "image/jpeg"}) v.OpenStruct().Uint32(1).String(mime).Close();
      v.Close().Close().Close();
    });
    w.Close();
    const bool sent = w.ok() && bus.Call(std::move(call), portalOptions_.replySeconds,
                                         [self, responded, this](const dbus::Message& reply) {
                                           if (self->answer) return;
                                           if (!reply || reply.IsError()) {
                                             engine::Log::Info("no desktop file chooser: " +
                                                               (reply ? reply.ErrorName() : "no answer"));
                                             self->answer = PickAnswer::Unavailable();
                                             return;
                                           }
                                           dbus::Reader r(reply);
                                           self->handle = r.String().value_or("");
                                           if (self->handle.empty()) {
                                             self->answer = PickAnswer::Unavailable();
                                             return;
                                           }
                                           // An older portal names the request its own way.
                                           if (self->handle != PortalRequestPath(self->bus->UniqueName(), self->token))
                                             self->bus->Subscribe(self->handle, kRequestInterface, "Response",
                                                                  responded);
                                           self->stage = Stage::Response;
                                           self->deadline = portalOptions_.clock() + portalOptions_.responseSeconds;
                                         });
    if (!sent) p.answer = PickAnswer::Unavailable();
    p.stage = Stage::Reply;
  }
  if (!p.answer && (bus.Broken() || now >= p.deadline)) {
    if (p.stage == Stage::Response && !bus.Broken() && !p.handle.empty()) {
      // Nobody chose for too long: close the portal's dialog before offering ours.
      // Written out as far as the socket takes it now, before the connection goes: the bus has
      // answered on it, so it takes it all, and one gone quiet since does not hold the frame.
      bus.Send(dbus::Message::MethodCall(kPortalName, p.handle.c_str(), kRequestInterface, "Close"));
      bus.Flush(0);
    }
    engine::Log::Info("the desktop file chooser did not answer in time");
    p.answer = PickAnswer::Unavailable();
  }
  if (p.answer) {
    answers_.push_back({std::move(p.done), *p.answer});
    portal_.reset();
  }
}

void DesktopPicker::PollCamera() {
  if (!camera_ || !camera_->Done()) return;
  const std::string path = camera_->Path();
  const std::string why = camera_->Why();
  // The path and reason are copied out first, as they go with the grab. Clearing camera_ and
  // cameraDone_ before the callback lets the taker start another picture from inside it.
  camera_.reset();
  Done done = std::move(cameraDone_);
  cameraDone_ = nullptr;
  if (path.empty()) {
    engine::Log::Info("no picture from the camera: " + why);
    if (done) done(PickAnswer::Cancelled());
    return;
  }
  // The file lasts only until this call returns, so the taker must read it there and not keep the
  // path for later.
  if (done) done(PickAnswer::Picked(path));
  // The taker has decoded what it wanted by now.
  unlink(path.c_str());
}

void DesktopPicker::Poll() {
  PollPortal();
  PollCamera();
  // The queue is emptied before the callbacks run: one that makes a new request may add to
  // answers_, which would upset a loop over it. What it adds waits for the next Poll.
  auto due = std::move(answers_);
  answers_.clear();
  for (auto& a : due)
    if (a.done) a.done(a.answer);
}

}  // namespace platform::desktop
