#include "platform/image_picker.hpp"

#include <map>
#include <string>
#include <utility>

namespace platform {

namespace {
std::shared_ptr<ImagePicker>& Installed() {
  static std::shared_ptr<ImagePicker> picker = std::make_shared<RecordingPicker>();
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

PickAnswer TakeFront(std::vector<PickAnswer>& queue) {
  if (queue.empty()) return PickAnswer::Unavailable();
  PickAnswer a = std::move(queue.front());
  queue.erase(queue.begin());
  return a;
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
  Installed() = picker ? std::move(picker) : std::make_shared<RecordingPicker>();
}

int AddDropListener(DropListener listener) {
  Drops& d = DropListeners();
  const int id = d.next++;
  d.listeners[id] = std::move(listener);
  return id;
}

void RemoveDropListener(int id) { DropListeners().listeners.erase(id); }

bool DropFile(const std::string& path) {
  // A listener may add or remove listeners while it runs: ask a copy.
  auto listeners = DropListeners().listeners;
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    if (it->second && it->second(path)) return true;
  return false;
}

void RecordingPicker::TakePicture(int maxSize, Done done) {
  cameraRequests.push_back(maxSize);
  pending_.push_back({std::move(done), TakeFront(cameraAnswers)});
}

void RecordingPicker::GetImageFromGallery(const GalleryRequest& request, Done done) {
  galleryRequests.push_back(request);
  pending_.push_back({std::move(done), TakeFront(galleryAnswers)});
}

void RecordingPicker::Poll() {
  auto due = std::move(pending_);
  pending_.clear();
  for (auto& p : due)
    if (p.done) p.done(p.answer);
}

}  // namespace platform
