// The camera's frame formats and what it does without a camera (this machine has none; the
// device folder is a seam pointed at a folder of the test's own).
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/camera.hpp"
#include "platform/desktop/picker.hpp"

namespace {

namespace fs = std::filesystem;
using platform::desktop::CameraOptions;

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string t = (fs::temp_directory_path() / "tarnwick-camera-test-XXXXXX").string();
    path = mkdtemp(t.data()) ? fs::path(t) : fs::path();
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void Touch(const std::string& name) const { std::ofstream(path / name) << "not a device"; }
};

TEST(CameraTest, YuyvBecomesRgbByTheLimitedRangeMatrix) {
  // Two pixels a macropixel, sharing U and V; row 1 starts after the stride's padding.
  const struct {
    uint8_t y0, u, y1, v;
    uint8_t rgb0[3], rgb1[3];
  } cases[] = {
      {16, 128, 235, 128, {0, 0, 0}, {255, 255, 255}},   // black and white
      {81, 90, 81, 240, {255, 0, 0}, {255, 0, 0}},       // red
      {145, 54, 145, 34, {0, 255, 0}, {0, 255, 0}},      // green
      {41, 240, 41, 110, {0, 0, 255}, {0, 0, 255}},      // blue
      {0, 128, 255, 128, {0, 0, 0}, {255, 255, 255}},    // beyond the range: clamped
  };
  for (const auto& c : cases) {
    const int stride = 8;  // one macropixel (4 bytes) plus 4 bytes of padding
    std::vector<uint8_t> frame = {c.y0, c.u, c.y1, c.v, 9, 9, 9, 9, c.y1, c.u, c.y0, c.v};
    engine::Image img = platform::desktop::YuyvToRgba(frame.data(), frame.size(), 2, 2, stride);
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 2);
    for (int k = 0; k < 3; ++k) {
      // Within 2 of the exact colour: the standard matrix in integers.
      EXPECT_NEAR(img.At(0, 0)[k], c.rgb0[k], 2) << int(c.y0) << " channel " << k;
      EXPECT_NEAR(img.At(1, 0)[k], c.rgb1[k], 2) << int(c.y1) << " channel " << k;
      EXPECT_NEAR(img.At(0, 1)[k], c.rgb1[k], 2) << "second row, after the padding";
      EXPECT_NEAR(img.At(1, 1)[k], c.rgb0[k], 2);
    }
    EXPECT_EQ(img.At(0, 0)[3], 255);
  }
}

TEST(CameraTest, AShortOrBadlySizedFrameGivesNoPicture) {
  std::vector<uint8_t> frame(4 * 2 * 3, 128);
  using platform::desktop::YuyvToRgba;
  EXPECT_FALSE(YuyvToRgba(frame.data(), frame.size(), 4, 3, 8).Empty()) << "exactly the size";
  EXPECT_TRUE(YuyvToRgba(frame.data(), frame.size() - 1, 4, 3, 8).Empty());
  EXPECT_TRUE(YuyvToRgba(frame.data(), frame.size(), 4, 3, 6).Empty()) << "a stride shorter than a row";
  EXPECT_TRUE(YuyvToRgba(frame.data(), frame.size(), 0, 3, 8).Empty());
  EXPECT_TRUE(YuyvToRgba(nullptr, 0, 4, 3, 8).Empty());
  EXPECT_TRUE(YuyvToRgba(frame.data(), frame.size(), 100000, 1, 200000).Empty());
  // An odd width: the last pixel is the first of a macropixel.
  EXPECT_EQ(YuyvToRgba(frame.data(), 12, 3, 1, 8).width, 3);
}

TEST(CameraTest, AnMjpegFrameDecodesAsJpegAndGarbageDoesNot) {
  engine::Image src(8, 6);
  for (auto& b : src.pixels) b = 200;
  std::vector<uint8_t> jpeg;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &jpeg, src.width, src.height, 4, src.pixels.data(), 90);
  ASSERT_FALSE(jpeg.empty());
  auto img = platform::desktop::DecodeMjpeg(jpeg.data(), jpeg.size());
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 8);
  EXPECT_EQ(img->height, 6);
  EXPECT_NEAR(img->At(3, 3)[0], 200, 4);
  const std::vector<uint8_t> garbage(64, 0x5a);
  EXPECT_FALSE(platform::desktop::DecodeMjpeg(garbage.data(), garbage.size()));
}

TEST(CameraTest, DevicesAreTriedInNumberOrder) {
  TempFolder dir;
  for (const char* n : {"video10", "video2", "video0", "videox", "vbi0", "video"}) dir.Touch(n);
  std::vector<std::string> names;
  for (const auto& p : platform::desktop::CameraDevices(dir.path.string())) names.push_back(fs::path(p).filename());
  EXPECT_EQ(names, (std::vector<std::string>{"video0", "video2", "video10"}));
  EXPECT_TRUE(platform::desktop::CameraDevices((dir.path / "missing").string()).empty());
}

TEST(CameraTest, WithoutACaptureDeviceThereIsNoPicture) {
  TempFolder dir;
  CameraOptions o;
  o.deviceFolder = dir.path.string();
  std::string why;
  EXPECT_FALSE(platform::desktop::GrabFrame(o, &why));
  EXPECT_EQ(why, "no camera");
  // A file that is no video device is passed over.
  dir.Touch("video0");
  EXPECT_FALSE(platform::desktop::GrabFrame(o, &why));
  EXPECT_NE(why.find("video0"), std::string::npos) << why;
}

TEST(CameraTest, ThePickerAnswersNoPictureWhenThereIsNoCamera) {
  TempFolder dir;
  dir.Touch("video0");
  CameraOptions o;
  o.deviceFolder = dir.path.string();
  platform::desktop::PortalOptions portal;
  portal.busAddress = "unix:path=/nonexistent/bus";
  platform::desktop::DesktopPicker picker(portal, o);
  std::vector<platform::PickAnswer::Kind> answers;
  picker.TakePicture(256, [&](const platform::PickAnswer& a) { answers.push_back(a.kind); });
  // A second tap while the first is under way gets no picture of its own.
  picker.TakePicture(256, [&](const platform::PickAnswer& a) { answers.push_back(a.kind); });
  // The worker ends within moments here (nothing to open); the wall clock only bounds the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answers.size() < 2 && std::chrono::steady_clock::now() < give_up) {
    picker.Poll();
    std::this_thread::yield();
  }
  EXPECT_EQ(answers, (std::vector<platform::PickAnswer::Kind>{platform::PickAnswer::Kind::Cancelled,
                                                              platform::PickAnswer::Kind::Cancelled}));
}

}  // namespace
