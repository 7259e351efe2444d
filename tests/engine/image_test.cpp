#include "engine/image.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Front ends cache uploaded textures by an image's id and version: a move must hand the pixels
// over without two live images sharing an id, and without the target looking unchanged.
TEST(Image, MovingHandsThePixelsOverAndKeepsIdentitiesApart) {
  engine::Image source(3, 2);
  source.At(2, 1)[0] = 200;
  const uint64_t sourceId = source.id();

  engine::Image moved(std::move(source));
  EXPECT_EQ(moved.width, 3);
  EXPECT_EQ(moved.height, 2);
  EXPECT_EQ(moved.At(2, 1)[0], 200);
  EXPECT_NE(moved.id(), sourceId);
  EXPECT_TRUE(source.Empty()) << "the moved-from image says it has nothing";  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(source.pixels.empty());                                          // NOLINT(bugprone-use-after-move)

  engine::Image target(1, 1);
  const uint64_t targetId = target.id(), targetVersion = target.version();
  target = std::move(moved);
  EXPECT_EQ(target.id(), targetId) << "assignment keeps the target's identity";
  EXPECT_GT(target.version(), targetVersion) << "and tells the cache its pixels changed";
  EXPECT_EQ(target.At(2, 1)[0], 200);
  EXPECT_TRUE(moved.Empty());  // NOLINT(bugprone-use-after-move)

  engine::Image copy = target;
  EXPECT_NE(copy.id(), target.id());
  EXPECT_EQ(copy.pixels, target.pixels);
}

}  // namespace
