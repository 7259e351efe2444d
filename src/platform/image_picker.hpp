#pragma once
// Where a new profile picture comes from: the camera, the desktop's picture chooser, or a file
// dropped on the window. Each answers later, on the main thread, with the path of a picture
// file.
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct PickAnswer {
  enum class Kind {
    Picked,       // `path` names the picture file
    Cancelled,    // the user closed the chooser or no picture could be taken
    Unavailable,  // this source does not exist here: the game may offer a chooser of its own
  };
  Kind kind = Kind::Cancelled;
  std::string path;
  static PickAnswer Picked(std::string p) { return {Kind::Picked, std::move(p)}; }
  static PickAnswer Cancelled() { return {Kind::Cancelled, {}}; }
  static PickAnswer Unavailable() { return {Kind::Unavailable, {}}; }
};

struct GalleryRequest {
  std::string title;
  std::string mimeType;
  int maxSize = 0;
};

class ImagePicker {
 public:
  using Done = std::function<void(const PickAnswer&)>;
  virtual ~ImagePicker() = default;
  // One frame from the camera, reduced to `maxSize` pixels on its longer side.
  virtual void TakePicture(int maxSize, Done done) = 0;
  virtual void GetImageFromGallery(const GalleryRequest& request, Done done) = 0;
  // Answers reach their callers only from here; the frame loop calls it every frame.
  virtual void Poll() = 0;
};

// The picker in force; a silent one that answers Unavailable until a host installs its own.
ImagePicker& Picker();
void InstallPicker(std::shared_ptr<ImagePicker> picker);

// The game's window as the desktop's dialogs name the window they belong to ("x11:1a00007", the
// X window id in hexadecimal); "" while there is no window, or when its window system gives it
// no name another program can use. The window's host sets it.
void SetParentWindow(std::string id);
const std::string& ParentWindow();

// A file dropped on the game's window. The listeners are asked newest first; the first that
// takes the file ends the search. False when nobody took it.
using DropListener = std::function<bool(const std::string& path)>;
int AddDropListener(DropListener listener);
void RemoveDropListener(int id);
bool DropFile(const std::string& path);

}  // namespace platform
