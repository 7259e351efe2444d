/*
 * Keeps the process-wide picker, the parent window's name and the listeners for dropped files,
 * each made on first use. Until a host installs a picker, a silent one queues requests and answers
 * them at its next Poll, so callers get their answer later here too.
 */
#include "platform/image_picker.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {
// No camera and no chooser: every request is answered Unavailable, at the next Poll.
class SilentPicker : public ImagePicker {
 public:
  void TakePicture(int, Done done) override { pending_.push_back(std::move(done)); }
  void GetImageFromGallery(const GalleryRequest&, Done done) override { pending_.push_back(std::move(done)); }
  void Poll() override {
    // The list is emptied before the calls, so a callback that asks again is queued for the next
    // Poll and does not disturb this loop.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& done : due)
      if (done) done(PickAnswer::Unavailable());
  }

 private:
  std::vector<Done> pending_;
};

std::shared_ptr<ImagePicker>& Installed() {
  static std::shared_ptr<ImagePicker> picker = std::make_shared<SilentPicker>();
  return picker;
}

struct Drops {
  int next = 1;
  std::map<int, DropListener> listeners;
};
Drops& DropListeners() {
  static Drops d;
  return d;
}
}  // namespace

ImagePicker& Picker() { return *Installed(); }

namespace {
std::string& Parent() {
  static std::string parent;
  return parent;
}
}  // namespace

void SetParentWindow(std::string id) { Parent() = std::move(id); }

const std::string& ParentWindow() { return Parent(); }

void InstallPicker(std::shared_ptr<ImagePicker> picker) {
  // Null brings the silent picker back, so Picker() always has an object to refer to.
  Installed() = picker ? std::move(picker) : std::make_shared<SilentPicker>();
}

int AddDropListener(DropListener listener) {
  Drops& d = DropListeners();
  // Ids only count up, so a removed listener's id is not handed out again.
  const int id = d.next++;
  d.listeners[id] = std::move(listener);
  return id;
}

void RemoveDropListener(int id) { DropListeners().listeners.erase(id); }

bool DropFile(const std::string& path) {
  // A listener may add or remove listeners while it runs: ask a copy.
  auto listeners = DropListeners().listeners;
  // The map is sorted by id, so walking it backwards asks the newest first.
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    if (it->second && it->second(path)) return true;
  return false;
}

}  // namespace platform
