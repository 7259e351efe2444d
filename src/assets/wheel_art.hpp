#pragma once
// The daily bonus wheel's pictures: the prize disc, its rim with two sets of lights, the pointer, the hub, the
// gloss and shine, the spin buttons, ribbons and a sunburst. The lobby's are drawn at start-up (off the main
// thread), the others when first read.
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "engine/image.hpp"

namespace assets {

// The wheel's prizes in chips, segment 0 first. Segment i is centred i x 45 degrees clockwise
// from the top of the disc, so a disc turned anticlockwise by 45 i degrees shows it under the
// pointer: the angle-to-segment table the wheel reads its prize from.
inline const std::vector<int32_t> kWheelPrizes{500, 1000, 1500, 2000, 2500, 5000, 7500, 10000};

// Pixels per canvas unit in the wheel's pictures: they are shown at about this reduction.
inline constexpr float kWheelPixelsPerUnit = 1.6f;
// Canvas sizes the pictures are drawn for.
inline constexpr float kWheelDiscRadius = 200;  // the prize disc
inline constexpr float kWheelRimRadius = 224;   // outer edge of the rim
inline constexpr int kWheelBulbs = 16;

// A sprite that may still be being drawn on another thread. It reads as the sprite itself
// (a SpritePtr, `->`, a test for null); the first read waits for the drawing to finish.
class PendingSprite {
 public:
  PendingSprite() = default;
  PendingSprite(engine::SpritePtr drawn) : drawn_(std::move(drawn)) {}
  // `width` x `height`: the picture's size in pixels, when it is known before it is drawn.
  explicit PendingSprite(std::shared_future<engine::SpritePtr> pending, int width = -1, int height = -1)
      : pending_(std::move(pending)), width_(width), height_(height) {}

  const engine::SpritePtr& get() const { return pending_.valid() ? pending_.get() : drawn_; }
  operator const engine::SpritePtr&() const { return get(); }
  const engine::Sprite* operator->() const { return get().get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Reading it now would not wait: it is drawn (one drawn by its first read is not, until then).
  bool ready() const {
    return !pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // The picture's size in pixels (0 for none): a screen can be laid out around it without
  // drawing it. Waits only where the size was not given.
  int width() const { return width_ >= 0 ? width_ : DrawnSize().first; }
  int height() const { return height_ >= 0 ? height_ : DrawnSize().second; }

 private:
  std::pair<int, int> DrawnSize() const {
    const engine::SpritePtr& s = get();
    if (!s || !s->texture) return {0, 0};
    return {s->texture->width, s->texture->height};
  }
  std::shared_future<engine::SpritePtr> pending_;
  engine::SpritePtr drawn_;
  int width_ = -1, height_ = -1;
};

struct WheelArt {
  PendingSprite disc;     // the turning prize disc
  PendingSprite rim;      // the static rim with unlit bulbs
  PendingSprite lightsA;  // every other bulb lit, starting with the one at the top
  PendingSprite lightsB;  // the others
  PendingSprite gloss;    // a static highlight over the disc
  PendingSprite shine;    // the glint the shine effect flashes
  PendingSprite pointer;  // points down at the segment under it
  PendingSprite hub;
  PendingSprite freeButton;   // the round gold spin button
  PendingSprite videoButton;  // the round purple one, with a play mark
  PendingSprite ribbon;       // a red banner with folded ends
  PendingSprite panel;        // the options panel
  PendingSprite rays;         // a gold sunburst
  PendingSprite halo;         // a soft round glow
};

// One segment's label as it reads on the disc: "10,000" for 10000.
std::string WheelPrizeLabel(int32_t chips);
// The disc for any list of prizes (one segment each, equal shares).
engine::SpritePtr DrawWheelDisc(const std::vector<int32_t>& prizes);
// Every picture drawn now, on the calling thread.
WheelArt DrawWheelArt(const std::vector<int32_t>& prizes = kWheelPrizes);
// The same pictures, none drawn yet on the calling thread. The disc and the rim, which the
// lobby shows, are drawn on a worker thread that starts at once: the first frames (the splash)
// need neither. Reading one waits for the worker; so does dropping the last copy, so the worker
// never outlives its readers. Without a thread to spare they are drawn before this returns.
// Every other picture is drawn by its first read, on the reader's thread: only the open wheel
// and the offers show them, and they are most of the wheel's memory.
WheelArt StartWheelArt(const std::vector<int32_t>& prizes = kWheelPrizes);

}  // namespace assets
