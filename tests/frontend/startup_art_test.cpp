// The wheel's pictures are drawn on a worker while the splash shows: they must come out as
// drawing them at once would, and reading one must wait for it rather than see it half made.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "assets/library.hpp"
#include "assets/wheel_art.hpp"
#include "engine/image.hpp"

namespace {

using assets::PendingSprite;
using assets::WheelArt;

struct Picture {
  const char* name;
  PendingSprite WheelArt::*member;
};
const Picture kPictures[] = {
    {"disc", &WheelArt::disc},       {"rim", &WheelArt::rim},
    {"lightsA", &WheelArt::lightsA}, {"lightsB", &WheelArt::lightsB},
    {"gloss", &WheelArt::gloss},     {"shine", &WheelArt::shine},
    {"pointer", &WheelArt::pointer}, {"hub", &WheelArt::hub},
    {"freeButton", &WheelArt::freeButton}, {"videoButton", &WheelArt::videoButton},
    {"ribbon", &WheelArt::ribbon},   {"panel", &WheelArt::panel},
    {"rays", &WheelArt::rays},       {"halo", &WheelArt::halo},
};

void ExpectSameSprite(const engine::SpritePtr& want, const engine::SpritePtr& got, const std::string& what) {
  ASSERT_TRUE(want && want->texture) << what;
  ASSERT_TRUE(got && got->texture) << what;
  EXPECT_EQ(got->name, want->name) << what;
  EXPECT_EQ(got->rect.w, want->rect.w) << what;
  EXPECT_EQ(got->rect.h, want->rect.h) << what;
  EXPECT_EQ(got->pivot.x, want->pivot.x) << what;
  EXPECT_EQ(got->pivot.y, want->pivot.y) << what;
  EXPECT_EQ(got->texture->width, want->texture->width) << what;
  EXPECT_EQ(got->texture->height, want->texture->height) << what;
  // Byte for byte: a worker sharing the font cache with the main thread draws the same text.
  EXPECT_TRUE(got->texture->pixels == want->texture->pixels) << what << ": the pixels differ";
}

TEST(StartWheelArt, DrawsEveryPictureAsDrawingItAtOnceDoes) {
  const std::vector<std::vector<int32_t>> prizeLists = {
      assets::kWheelPrizes,
      {100, 250, 5000},  // fewer, wider segments with other labels
      {},                // no prizes at all: one blank segment
  };
  for (const auto& prizes : prizeLists) {
    SCOPED_TRACE(std::to_string(prizes.size()) + " prizes");
    WheelArt later = assets::StartWheelArt(prizes);
    WheelArt now = assets::DrawWheelArt(prizes);
    for (const Picture& p : kPictures) ExpectSameSprite((now.*p.member).get(), (later.*p.member).get(), p.name);
  }
}

TEST(StartWheelArt, EachPicturesSizeIsKnownBeforeItIsDrawn) {
  WheelArt later = assets::StartWheelArt();
  WheelArt now = assets::DrawWheelArt();
  for (const Picture& p : kPictures) {
    const PendingSprite& pending = later.*p.member;
    const bool inTheLobby = p.member == &WheelArt::disc || p.member == &WheelArt::rim;
    // Its size is known before it is drawn, and is the drawn one's.
    const int width = pending.width(), height = pending.height();
    if (!inTheLobby) {
      EXPECT_FALSE(pending.ready()) << p.name << " was drawn to tell its size";
    }
    EXPECT_EQ(width, (now.*p.member)->texture->width) << p.name;
    EXPECT_EQ(height, (now.*p.member)->texture->height) << p.name;
    ASSERT_TRUE(pending) << p.name;
    EXPECT_TRUE(pending.ready()) << p.name;
  }
}

TEST(StartWheelArt, TheShippedLibraryHoldsTheWheelDrawnAtOnce) {
  auto lib = assets::Default();
  WheelArt now = assets::DrawWheelArt();
  for (const Picture& p : kPictures) ExpectSameSprite((now.*p.member).get(), (lib->wheel.*p.member).get(), p.name);
  // A copy of the library, as tests and tools make, reads the same pictures.
  assets::Library copy = *lib;
  EXPECT_EQ(copy.wheel.disc.get(), lib->wheel.disc.get());
}

TEST(PendingSprite, ReadsAsTheSpriteItHoldsAndWaitsForOneStillBeingDrawn) {
  PendingSprite none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.ready());
  EXPECT_EQ(none.get(), nullptr);

  auto image = std::make_shared<const engine::Image>(4, 2);
  engine::SpritePtr sprite = engine::Sprite::Create("Drawn", image);
  PendingSprite drawn(sprite);
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(drawn.ready());
  EXPECT_EQ(drawn->name, "Drawn");
  const engine::SpritePtr& asSprite = drawn;
  EXPECT_EQ(asSprite, sprite);

  std::promise<engine::SpritePtr> worker;
  PendingSprite pending(worker.get_future().share());
  PendingSprite copy = pending;
  EXPECT_FALSE(pending.ready());
  EXPECT_FALSE(copy.ready());
  worker.set_value(sprite);
  EXPECT_TRUE(copy.ready());
  EXPECT_EQ(copy.get(), sprite);
  EXPECT_EQ(pending->rect.w, 4);
  EXPECT_EQ(pending->rect.h, 2);

  // One its first read draws is not there before that read.
  int draws = 0;
  PendingSprite onRead(std::async(std::launch::deferred, [&] {
                         ++draws;
                         return sprite;
                       }).share(),
                       4, 2);
  EXPECT_FALSE(onRead.ready());
  EXPECT_EQ(onRead.width(), 4);
  EXPECT_EQ(onRead.height(), 2);
  EXPECT_EQ(draws, 0) << "its size was drawn to be told";
  EXPECT_EQ(onRead.get(), sprite);
  EXPECT_TRUE(onRead.ready());
  EXPECT_EQ(draws, 1);
}

}  // namespace
