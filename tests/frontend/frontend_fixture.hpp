#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "engine/image.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "frontend/sdl/shake.hpp"
#include "frontend/sdl/toast.hpp"

namespace fetest {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

inline bool Near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The pixel of a picture at (x, y), rows from the top; off the picture reads as (-1, -1, -1).
inline Rgb PixelAt(const engine::Image& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return {-1, -1, -1};
  const uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2]};
}

// The pixel under a canvas point in a 1280 x 720 picture (canvas origin at the centre, y up).
inline Rgb CanvasPixel(const engine::Image& img, float x, float y) {
  return PixelAt(img, static_cast<int>(std::floor(x + 640)), static_cast<int>(std::floor(360 - y)));
}

// A clean runtime and no leftover toasts or shakes for every test.
class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoEnabled(false);
    engine::Log::Clear();
    engine::Engine::Reset();
    frontend::Toasts().Clear();
    frontend::StopShake();
  }
  void TearDown() override {
    frontend::Toasts().Clear();
    frontend::StopShake();
    engine::Engine::Reset();
  }

  static engine::Node* Rect(engine::Node* parent, const std::string& name, engine::Vec2 size,
                            engine::Color color, engine::Vec3 position = {}) {
    engine::Node* n = (parent ? parent : &engine::Engine::SceneRoot())->AddChild(name);
    n->size = size;
    n->localPosition = position;
    n->AddImage().color = color;
    return n;
  }
  // A full-canvas backdrop, so "nothing drawn" reads as this colour rather than black bars.
  static engine::Node* Backdrop(engine::Color color) { return Rect(nullptr, "Backdrop", {1280, 720}, color); }
};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace fetest
