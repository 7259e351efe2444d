#pragma once
// The desktop's picture sources. "gallery" asks the XDG desktop portal's file chooser over the
// session bus (org.freedesktop.portal.FileChooser.OpenFile) and answers Unavailable - so the
// game offers a chooser of its own - when no portal answers: no session bus, nobody owning the
// portal's name, an error reply, or no answer in time. "camera" grabs one frame on a worker
// thread. Both answer from Poll, on the main thread, and nothing here waits within a frame.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/camera.hpp"
#include "platform/desktop/dbus.hpp"
#include "platform/image_picker.hpp"

namespace platform::desktop {

// The local path a file:// URI names, percent-decoded ("file:///a%20b.png" -> "/a b.png"); nullopt
// for another scheme, another host, a relative path, a broken escape or an escaped NUL.
std::optional<std::string> FilePathFromUri(const std::string& uri);

// The object path on which the portal answers a request with `token` from the connection
// named `uniqueName` (":1.42" -> .../request/1_42/TOKEN).
std::string PortalRequestPath(const std::string& uniqueName, const std::string& token);

struct PortalOptions {
  std::string busAddress;    // "" asks the environment (dbus::SessionBusAddress)
  dbus::Connection::Clock clock;  // seconds; the engine's real-time clock by default
  // For the bus's Hello and the portal's reply to OpenFile, which come at once when they come.
  double replySeconds = 5;
  // For the user's choice once the portal's dialog is up: a dialog nobody answers for this
  // long is closed and the game's own chooser offered instead.
  double responseSeconds = 300;
};

class DesktopPicker : public ImagePicker {
 public:
  explicit DesktopPicker(PortalOptions portal = {}, CameraOptions camera = {});
  ~DesktopPicker() override;

  void TakePicture(int maxSize, Done done) override;
  void GetImageFromGallery(const GalleryRequest& request, Done done) override;
  void Poll() override;

  // A portal request is under way (its answer not yet given).
  bool Asking() const { return portal_ != nullptr; }

 private:
  struct PortalRequest;
  void StartPortal(const GalleryRequest& request, Done done);
  void PollPortal();
  void PollCamera();

  PortalOptions portalOptions_;
  CameraOptions cameraOptions_;
  std::unique_ptr<PortalRequest> portal_;
  std::unique_ptr<CameraGrab> camera_;
  Done cameraDone_;
  int tokens_ = 0;
  struct Answer {
    Done done;
    PickAnswer answer;
  };
  std::vector<Answer> answers_;  // given at the next Poll
};

}  // namespace platform::desktop
