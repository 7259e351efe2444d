#pragma once
// One still frame from the first V4L2 capture device, through the kernel's own interface and
// nothing more: YUYV frames are converted here, MJPEG ones decoded as JPEG. Grabbing may take
// up to its time-out (a camera warms up), so it runs on a worker thread (CameraGrab) and the
// main thread only asks whether it is done.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/image.hpp"

namespace platform::desktop {

struct CameraOptions {
  std::string deviceFolder = "/dev";  // holds video0, video1, ... tried in that order
  double timeoutSeconds = 2;          // for the first frame of each device
  int width = 640, height = 480;      // asked for; the device may give another size
};

// Paths of the entries named video<N> in `folder`, by N ascending ("video10" after "video9").
std::vector<std::string> CameraDevices(const std::string& folder);

// Packed 4:2:2 (Y0 U Y1 V per two pixels, `stride` bytes a row) to opaque RGBA with the BT.601
// limited-range matrix. Empty when the buffer is smaller than the size says.
engine::Image YuyvToRgba(const uint8_t* data, size_t size, int width, int height, int stride);
// An MJPEG frame is a JPEG picture; nullopt when it does not decode (a camera that leaves out
// the Huffman tables gives no picture) or is larger than engine::kMaxPngSide.
std::optional<engine::Image> DecodeMjpeg(const uint8_t* data, size_t size);

// The frame of the first device that is a capture device and gives one within the time-out;
// nullopt, with the reason in `why`, when none does. Blocks: call it off the main thread.
std::optional<engine::Image> GrabFrame(const CameraOptions& options, std::string* why = nullptr);

// GrabFrame on a thread of its own, the frame written as a PNG to a temporary file.
class CameraGrab {
 public:
  explicit CameraGrab(CameraOptions options);
  ~CameraGrab();  // waits for the worker, which ends within the time-out
  CameraGrab(const CameraGrab&) = delete;
  CameraGrab& operator=(const CameraGrab&) = delete;

  bool Done() const { return done_.load(std::memory_order_acquire); }
  void Wait();
  // Once Done: the picture file's path ("" when there is no picture). The caller removes it.
  const std::string& Path() const { return path_; }
  // Once Done without a picture: why not.
  const std::string& Why() const { return why_; }

 private:
  std::string path_, why_;
  std::atomic<bool> done_{false};
  std::thread worker_;
};

}  // namespace platform::desktop
