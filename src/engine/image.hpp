#pragma once
// Pixel images and sprites. The game holds pictures only as these: no front-end types.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/types.hpp"

namespace engine {

// An RGBA8 picture, rows top to bottom, straight (not premultiplied) alpha.
class Image {
 public:
  Image() : id_(NextId()) {}
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0), id_(NextId()) {}
  Image(const Image& o) : width(o.width), height(o.height), pixels(o.pixels), id_(NextId()) {}
  Image& operator=(const Image& o) {
    width = o.width;
    height = o.height;
    pixels = o.pixels;
    Touch();
    return *this;
  }
  // A moved picture keeps no pixels of the big pictures drawn at start-up twice. Identity stays
  // per object (a front end's texture cache keys on it), and the source is left empty.
  Image(Image&& o) noexcept : width(o.width), height(o.height), pixels(std::move(o.pixels)), id_(NextId()) {
    o.Clear();
  }
  Image& operator=(Image&& o) noexcept {
    if (this == &o) return *this;
    width = o.width;
    height = o.height;
    pixels = std::move(o.pixels);
    Touch();
    o.Clear();
    return *this;
  }

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  bool Empty() const { return width <= 0 || height <= 0; }

  // Identity and version let a front end cache an uploaded texture and notice edits.
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }
  void Touch() { ++version_; }

 private:
  void Clear() noexcept {
    width = height = 0;
    pixels.clear();
    Touch();
  }
  static uint64_t NextId();
  uint64_t id_;
  uint64_t version_ = 0;
};

struct Sprite {
  std::string name;
  std::shared_ptr<const Image> texture;
  RectI rect;                // region of the texture, in pixels
  Vec2 pivot{0.5f, 0.5f};    // fraction of the rect

  // A sprite showing the whole image, pivot at the centre.
  static std::shared_ptr<const Sprite> Create(std::string name, std::shared_ptr<const Image> image,
                                              Vec2 pivot = {0.5f, 0.5f});
};
using SpritePtr = std::shared_ptr<const Sprite>;

// PNG through stb; decoding never throws: a file that is not a PNG gives nullopt, and so does
// one wider or taller than kMaxPngSide, refused from its header before any pixel is decoded (a
// small file can ask for gigabytes).
inline constexpr int kMaxPngSide = 4096;
std::vector<uint8_t> EncodePNG(const Image& image);
std::optional<Image> DecodePNG(const std::vector<uint8_t>& bytes);

}  // namespace engine
