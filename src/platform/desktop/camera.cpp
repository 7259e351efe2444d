/*
 * Finds capture devices by number, takes one frame from the first that delivers, turns it into
 * RGBA and, on a worker thread, stores it as a temporary PNG. GrabFrame walks the device list, and
 * GrabFrom opens a device, checks what it can do, settles a pixel format and then streams through
 * mapped buffers or falls back to plain reads. Both ways end in ToImage, and failures travel back
 * as a short reason string. The fields of CameraGrab belong to the worker until done_ is set;
 * after that the other thread may read them.
 */
#include "platform/desktop/camera.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <stb_image.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>


namespace platform::desktop {

namespace {
using Clock = std::chrono::steady_clock;

// A signal can interrupt an ioctl before it has done its work; repeating the call then means
// callers see -1 for real errors alone.
int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Closes the device however the grab ends.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Waits for a frame until `deadline`; false when none came.
bool WaitReadable(int fd, Clock::time_point deadline) {
  // The remaining time is worked out afresh on each pass, so an interrupted poll resumes with what
  // is left, not with the full wait. Less than a millisecond left counts as none.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    // An error or hang-up wakes poll too; without POLLIN there is no frame to fetch.
    if (r > 0) return (p.revents & POLLIN) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

struct Format {
  uint32_t pixelformat = 0;
  int width = 0, height = 0, stride = 0;
  size_t sizeimage = 0;
};

std::optional<Format> ChooseFormat(int fd, const CameraOptions& o) {
  for (uint32_t want : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<uint32_t>(o.width);
    fmt.fmt.pix.height = static_cast<uint32_t>(o.height);
    fmt.fmt.pix.pixelformat = want;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    // The driver may accept the call yet put another pixel format in the struct, so the answer is
    // compared as well. Its width and height are taken as they come, within the PNG limit.
    if (Ioctl(fd, VIDIOC_S_FMT, &fmt) != 0 || fmt.fmt.pix.pixelformat != want) continue;
    const auto& pix = fmt.fmt.pix;
    if (pix.width == 0 || pix.height == 0 || pix.width > uint32_t(engine::kMaxPngSide) ||
        pix.height > uint32_t(engine::kMaxPngSide))
      continue;
    Format f;
    f.pixelformat = want;
    f.width = static_cast<int>(pix.width);
    f.height = static_cast<int>(pix.height);
    // A YUYV row takes two bytes a pixel, so a driver that reports 0 bytes per line at 640 pixels
    // still gets a stride of 1280.
    f.stride = static_cast<int>(std::max<uint32_t>(pix.bytesperline, pix.width * 2));
    f.sizeimage = pix.sizeimage;
    return f;
  }
  return std::nullopt;
}

std::optional<engine::Image> ToImage(const Format& f, const uint8_t* data, size_t size) {
  // A JPEG carries its own size, so the negotiated width, height and stride matter to YUYV alone.
  if (f.pixelformat == V4L2_PIX_FMT_MJPEG) return DecodeMjpeg(data, size);
  engine::Image img = YuyvToRgba(data, size, f.width, f.height, f.stride);
  if (img.Empty()) return std::nullopt;
  return img;
}

// Memory-mapped streaming, the way most cameras work.
std::optional<engine::Image> GrabStreaming(int fd, const Format& f, Clock::time_point deadline, std::string& why) {
  v4l2_requestbuffers req{};
  req.count = 2;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (Ioctl(fd, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) {
    why = "no capture buffers";
    return std::nullopt;
  }
  struct Mapped {
    void* at = MAP_FAILED;
    size_t length = 0;
  };
  std::vector<Mapped> maps(req.count);
  // Unmapping comes before the request for zero buffers, because a driver may refuse to free
  // buffers that are still mapped. Entries that were not mapped yet still hold MAP_FAILED and are
  // skipped.
  auto release = [&] {
    for (auto& m : maps)
      if (m.at != MAP_FAILED) munmap(m.at, m.length);
    v4l2_requestbuffers none{};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    Ioctl(fd, VIDIOC_REQBUFS, &none);
  };
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (Ioctl(fd, VIDIOC_QUERYBUF, &buf) != 0) {
      release();
      why = "a capture buffer cannot be queried";
      return std::nullopt;
    }
    maps[i].length = buf.length;
    maps[i].at = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buf.m.offset);
    // The buffers are queued before the stream starts, or the driver would have nowhere to put its
    // first frame.
    if (maps[i].at == MAP_FAILED || Ioctl(fd, VIDIOC_QBUF, &buf) != 0) {
      release();
      why = "a capture buffer cannot be mapped";
      return std::nullopt;
    }
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd, VIDIOC_STREAMON, &type) != 0) {
    release();
    why = "the camera does not start";
    return std::nullopt;
  }
  std::optional<engine::Image> frame;
  while (!frame && WaitReadable(fd, deadline)) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd, VIDIOC_DQBUF, &buf) != 0) {
      // The device is non-blocking, so EAGAIN means no filled buffer after all; the deadline still
      // bounds the next wait.
      if (errno == EAGAIN) continue;
      break;
    }
    if (buf.index < maps.size() && (buf.flags & V4L2_BUF_FLAG_ERROR) == 0) {
      // The driver's byte count is capped at the mapped length, so the conversion cannot read past
      // the mapping. The image gets pixels of its own and outlives the unmapping below.
      const size_t used = std::min<size_t>(buf.bytesused, maps[buf.index].length);
      frame = ToImage(f, static_cast<const uint8_t*>(maps[buf.index].at), used);
    }
    // A damaged frame is followed by another: hand the buffer back and wait on.
    if (!frame) Ioctl(fd, VIDIOC_QBUF, &buf);
  }
  Ioctl(fd, VIDIOC_STREAMOFF, &type);
  release();
  if (!frame) why = "no usable frame within the time-out";
  return frame;
}

std::optional<engine::Image> GrabRead(int fd, const Format& f, Clock::time_point deadline, std::string& why) {
  // Without an image size from the driver, a frame is stride times height: 1280 * 480 gives 614400
  // bytes.
  const size_t size = f.sizeimage ? f.sizeimage : static_cast<size_t>(f.stride) * f.height;
  std::vector<uint8_t> bytes(size);
  while (WaitReadable(fd, deadline)) {
    const ssize_t n = read(fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    // One read is taken as one frame; if it does not convert, the next one is awaited.
    if (auto img = ToImage(f, bytes.data(), static_cast<size_t>(n))) return img;
  }
  why = "no usable frame within the time-out";
  return std::nullopt;
}

std::optional<engine::Image> GrabFrom(const std::string& path, const CameraOptions& o, std::string& why) {
  Fd dev;
  // O_NONBLOCK keeps the dequeue and the read from blocking, so the waiting happens in
  // WaitReadable, where the deadline is kept.
  dev.fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (dev.fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  v4l2_capability cap{};
  if (Ioctl(dev.fd, VIDIOC_QUERYCAP, &cap) != 0) {
    why = "not a video device";
    return std::nullopt;
  }
  // One camera can offer several nodes: device_caps describes this node, while capabilities covers
  // the whole device.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) {
    why = "not a capture device";
    return std::nullopt;
  }
  auto format = ChooseFormat(dev.fd, o);
  if (!format) {
    why = "neither YUYV nor MJPEG";
    return std::nullopt;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(o.timeoutSeconds * 1000));
  if (caps & V4L2_CAP_STREAMING) return GrabStreaming(dev.fd, *format, deadline, why);
  if (caps & V4L2_CAP_READWRITE) return GrabRead(dev.fd, *format, deadline, why);
  why = "no way to read frames";
  return std::nullopt;
}

std::string WriteTemporaryPng(const engine::Image& img) {
  const auto png = engine::EncodePNG(img);
  if (png.empty()) return "";
  std::error_code ec;
  const auto folder = std::filesystem::temp_directory_path(ec);
  if (ec) return "";
  std::string name = (folder / "tarnwick-camera-XXXXXX.png").string();
  // mkstemps fills in the X's inside `name` and creates the file; 4 is the length of ".png", which
  // has to stay behind them.
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return "";
  size_t done = 0;
  while (done < png.size()) {
    const ssize_t n = write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  // A file cut short, say by a full disk, is removed, so a returned path names a completely
  // written picture.
  if (done != png.size()) {
    unlink(name.c_str());
    return "";
  }
  return name;
}
}  // namespace

std::vector<std::string> CameraDevices(const std::string& folder) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // One to seven digits may follow "video", which keeps std::stol below within range.
    if (name.size() <= 5 || name.compare(0, 5, "video") != 0 || name.size() > 12) continue;
    if (!std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    found.emplace_back(std::stol(name.substr(5)), it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

engine::Image YuyvToRgba(const uint8_t* data, size_t size, int width, int height, int stride) {
  if (!data || width <= 0 || height <= 0 || width > engine::kMaxPngSide || height > engine::kMaxPngSide) return {};
  // An odd width still needs a whole last pair: 5 pixels take 3 pairs, or 12 bytes.
  const size_t rowBytes = static_cast<size_t>((width + 1) / 2) * 4;
  if (stride < 0 || static_cast<size_t>(stride) < rowBytes) return {};
  // The last row may come without its padding, so it counts with rowBytes and the rows before it
  // with the full stride.
  if (size < static_cast<size_t>(stride) * static_cast<size_t>(height - 1) + rowBytes) return {};
  engine::Image img(width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + static_cast<size_t>(stride) * y;
    for (int x = 0; x < width; ++x) {
      // Two neighbours share one U and V: x = 3 reads the pair at byte 4 and takes its second Y,
      // pair[2].
      const uint8_t* pair = row + static_cast<size_t>(x / 2) * 4;
      const int c = (x % 2 == 0 ? pair[0] : pair[2]) - 16;
      const int d = pair[1] - 128, e = pair[3] - 128;
      uint8_t* px = img.At(x, y);
      // The factors are scaled by 256, and 128 rounds before the shift. White, Y = 235 with U = V
      // = 128, gives c = 219 and (65262 + 128) >> 8 = 255.
      px[0] = Clamp8((298 * c + 409 * e + 128) >> 8);
      px[1] = Clamp8((298 * c - 100 * d - 208 * e + 128) >> 8);
      px[2] = Clamp8((298 * c + 516 * d + 128) >> 8);
      px[3] = 255;
    }
  }
  return img;
}

std::optional<engine::Image> DecodeMjpeg(const uint8_t* data, size_t size) {
  // The 64 MiB cap also makes the size fit the int that stb_image takes.
  if (!data || size < 4 || size > (size_t{64} << 20)) return std::nullopt;
  const int len = static_cast<int>(size);
  int w = 0, h = 0, n = 0;
  // The header is read first, so an oversized picture is turned down before its pixels are
  // decoded.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > engine::kMaxPngSide || h > engine::kMaxPngSide) return std::nullopt;
  unsigned char* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (!px) return std::nullopt;
  engine::Image img(w, h);
  std::memcpy(img.pixels.data(), px, img.pixels.size());
  stbi_image_free(px);
  return img;
}

std::optional<engine::Image> GrabFrame(const CameraOptions& options, std::string* why) {
  // This stays the answer when the folder holds no video entries; otherwise the last device's
  // failure replaces it. The time-out applies to each device in turn, so two silent cameras at 2
  // seconds take about 4.
  std::string reason = "no camera";
  for (const std::string& dev : CameraDevices(options.deviceFolder)) {
    std::string failed;
    if (auto img = GrabFrom(dev, options, failed)) return img;
    reason = dev + ": " + failed;
  }
  if (why) *why = reason;
  return std::nullopt;
}

CameraGrab::CameraGrab(CameraOptions options) {
  // The log is the main thread's: the worker keeps its reason for it (Why).
  worker_ = std::thread([this, options = std::move(options)] {
    if (auto img = GrabFrame(options, &why_)) {
      path_ = WriteTemporaryPng(*img);
      if (path_.empty()) why_ = "the frame could not be stored";
    }
    // The release store pairs with the acquire load in Done: whoever sees true also sees the
    // finished path_ and why_. Nothing may write them after this line.
    done_.store(true, std::memory_order_release);
  });
}

// The worker uses this object's fields, so they must not go away before it has ended.
CameraGrab::~CameraGrab() { Wait(); }

void CameraGrab::Wait() {
  if (worker_.joinable()) worker_.join();
}

}  // namespace platform::desktop
