#pragma once
// A picture picker that remembers every request, for a test to read and answer.
#include <utility>
#include <vector>

#include "platform/image_picker.hpp"

namespace platform {

// Remembers requests and answers each at the next Poll with what a test queued (Unavailable
// when nothing was queued).
class RecordingPicker : public ImagePicker {
 public:
  void TakePicture(int maxSize, Done done) override {
    cameraRequests.push_back(maxSize);
    pending_.push_back({std::move(done), TakeFront(cameraAnswers)});
  }
  void GetImageFromGallery(const GalleryRequest& request, Done done) override {
    galleryRequests.push_back(request);
    pending_.push_back({std::move(done), TakeFront(galleryAnswers)});
  }
  void Poll() override {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& p : due)
      if (p.done) p.done(p.answer);
  }

  std::vector<int> cameraRequests;  // their maximum sizes
  std::vector<GalleryRequest> galleryRequests;
  std::vector<PickAnswer> cameraAnswers, galleryAnswers;  // taken front first

 private:
  struct Pending {
    Done done;
    PickAnswer answer;
  };
  static PickAnswer TakeFront(std::vector<PickAnswer>& queue) {
    if (queue.empty()) return PickAnswer::Unavailable();
    PickAnswer a = std::move(queue.front());
    queue.erase(queue.begin());
    return a;
  }
  std::vector<Pending> pending_;
};

}  // namespace platform
