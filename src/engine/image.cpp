/*
 * Turns images into PNG bytes and back through stb, and makes sprites and image ids. Encoding
 * gathers stb's output in a vector through a callback. Decoding checks the signature, chunk
 * lengths and header size in turn, so an unfit file is refused before its pixels are decoded.
 */
#include "engine/image.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <cstring>

namespace engine {

uint64_t Image::NextId() {
  // Atomic, so images made on different threads get different ids; the first is 1.
  static std::atomic<uint64_t> next{1};
  return next++;
}

SpritePtr Sprite::Create(std::string name, std::shared_ptr<const Image> image, Vec2 pivot) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  // Must come before the move below empties `image`; a null image gives a 0 by 0 rect.
  s->rect = RectI{0, 0, image ? image->width : 0, image ? image->height : 0};
  s->texture = std::move(image);
  s->pivot = pivot;
  return s;
}

namespace {
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::vector<uint8_t> EncodePNG(const Image& image) {
  std::vector<uint8_t> out;
  if (image.Empty()) return out;
  stbi_write_png_to_func(AppendBytes, &out, image.width, image.height, 4, image.pixels.data(),
                         image.width * 4);
  return out;
}

namespace {
// Whether every chunk fits in the bytes there are. The decoder trusts a chunk's stated length and
// grows its buffer to it before it looks for the bytes: 81 bytes could ask for 2 GiB.
bool ChunksFit(const std::vector<uint8_t>& bytes) {
  size_t at = 8;
  while (at < bytes.size()) {
    // Length, type and CRC take 12 bytes besides the data. In an 81-byte file, a first chunk of
    // length 13 moves `at` from 8 to 33; the next may claim at most 81 - 33 - 12 = 36.
    if (bytes.size() - at < 12) return false;
    const uint64_t length = (uint64_t{bytes[at]} << 24) | (uint64_t{bytes[at + 1]} << 16) |
                            (uint64_t{bytes[at + 2]} << 8) | uint64_t{bytes[at + 3]};
    if (length > bytes.size() - at - 12) return false;
    const bool end = std::memcmp(&bytes[at + 4], "IEND", 4) == 0;
    at += 12 + static_cast<size_t>(length);
    if (end) return true;
  }
  return false;
}
}  // namespace

std::optional<Image> DecodePNG(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return std::nullopt;
  if (bytes.size() > static_cast<size_t>(INT32_MAX) || !ChunksFit(bytes)) return std::nullopt;
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > kMaxPngSide || h > kMaxPngSide) return std::nullopt;
  // The final 4 asks for RGBA whatever the file holds, which the copy's size below relies on.
  unsigned char* data =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!data) return std::nullopt;
  Image img(w, h);
  std::memcpy(img.pixels.data(), data, static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return img;
}

}  // namespace engine
