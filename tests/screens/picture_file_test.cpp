// Outside pictures: PNG and JPEG told by their bytes, bounded, and reduced to fit.
#include "screens/picture_file.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

engine::Image Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  engine::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.At(x, y);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = 255;
    }
  return img;
}

std::vector<uint8_t> Jpeg(const engine::Image& img) {
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, img.width, img.height, 4, img.pixels.data(), 95);
  return out;
}

// The longer side is brought to the limit and the other follows: 640 x 480 scales by 0.4 to 256 x
// 192, and 100 x 1000 gives 25.6, rounded to 26. A picture that already fits is not enlarged, and
// 5000 x 1 keeps a height of 1 where the scaled value would round to 0.
TEST(PictureFile, ReducesToTheLongerSideKeepingProportionsAndColours) {
  struct Case {
    int w, h, maxSide, outW, outH;
  } cases[] = {{640, 480, 256, 256, 192}, {100, 1000, 256, 26, 256}, {200, 100, 256, 200, 100},
               {256, 256, 256, 256, 256}, {5000, 1, 256, 256, 1}};
  for (const Case& c : cases) {
    engine::Image out = picture::ReduceToFit(Solid(c.w, c.h, 200, 100, 50), c.maxSide);
    EXPECT_EQ(out.width, c.outW) << c.w << "x" << c.h;
    EXPECT_EQ(out.height, c.outH) << c.w << "x" << c.h;
    const uint8_t* p = out.At(out.width / 2, out.height / 2);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[3], 255);
  }
  // A checkerboard averages to grey rather than picking one colour.
  engine::Image board(512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      uint8_t* p = board.At(x, y);
      p[0] = p[1] = p[2] = ((x + y) % 2) ? 255 : 0;
      p[3] = 255;
    }
  // Halving merges blocks of 2 x 2, each with two white and two black pixels, so the mean is
  // 127.5.
  engine::Image grey = picture::ReduceToFit(board, 256);
  EXPECT_NEAR(grey.At(100, 100)[0], 128, 1);
}

// The wide case tells an ellipse from a circle: at 80 x 40 the half axes are 40 and 20, so the
// edge touches all four sides.
TEST(PictureFile, APortraitIsRoundWithinItsOwnProportions) {
  for (auto [w, h] : {std::pair{64, 64}, std::pair{80, 40}}) {
    SCOPED_TRACE(w);
    engine::Image round = picture::RoundPortrait(Solid(w, h, 200, 100, 50));
    ASSERT_EQ(round.width, w);
    ASSERT_EQ(round.height, h);
    EXPECT_EQ(round.At(0, 0)[3], 0) << "the corners are clear";
    EXPECT_EQ(round.At(w - 1, h - 1)[3], 0);
    EXPECT_EQ(round.At(w / 2, h / 2)[3], 255) << "the middle is whole";
    EXPECT_EQ(round.At(1, h / 2)[3], 255) << "the ellipse touches each side";
    EXPECT_EQ(round.At(w / 2, 1)[3], 255);
    EXPECT_EQ(round.At(w / 2, h / 2)[0], 200) << "colours are kept";
    // Along the diagonal the edge passes from opaque to clear over about a pixel.
    const int inside = static_cast<int>(w * 0.5 * (1 - 0.62)), outside = static_cast<int>(w * 0.5 * (1 - 0.78));
    // The ellipse crosses the diagonal at about 0.71 of each half axis, and the two points lie at
    // roughly 0.62 and 0.78. For 64 x 64 they are pixels 12 and 7; for 80 x 40 they are (15, 7)
    // and (8, 4).
    EXPECT_EQ(round.At(inside, inside * h / w)[3], 255);
    EXPECT_EQ(round.At(outside, outside * h / w)[3], 0);
  }
  EXPECT_TRUE(picture::RoundPortrait(engine::Image()).Empty());
}

TEST(PictureFile, DecodesPngAndJpegAndRefusesTheRest) {
  auto png = engine::EncodePNG(Solid(30, 20, 10, 220, 30));
  auto fromPng = picture::Decode(png);
  ASSERT_TRUE(fromPng);
  EXPECT_EQ(fromPng->width, 30);
  auto jpeg = Jpeg(Solid(48, 32, 220, 40, 40));
  auto fromJpeg = picture::Decode(jpeg);
  ASSERT_TRUE(fromJpeg);
  EXPECT_EQ(fromJpeg->width, 48);
  EXPECT_EQ(fromJpeg->height, 32);
  // JPEG is lossy, so the colour is only compared to within 8.
  EXPECT_NEAR(fromJpeg->At(20, 20)[0], 220, 8);

  // Forty bytes still begin as a JPEG but hold no picture data, so the refusal must come from the
  // decoding and not from the signature.
  std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + 40);
  EXPECT_FALSE(picture::Decode(truncated));
  EXPECT_FALSE(picture::Decode({}));
  EXPECT_FALSE(picture::Decode({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}));
  // A JPEG header asking for 60000 x 60000 pixels is refused before any pixel is decoded.
  std::vector<uint8_t> huge = Jpeg(Solid(8, 8, 1, 2, 3));
  // Looks for the frame header, marker FF C0. After the marker come two bytes of length and one of
  // precision, then height and width in two bytes each, high byte first; EA 60 is 60000. Without
  // the marker the small picture would stay intact and decode, and the test would fail.
  for (size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
      break;
    }
  EXPECT_FALSE(picture::Decode(huge));
}

TEST(PictureFile, LoadsOnlyBoundedRegularFiles) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/tarnwick-pic-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string good = dir + "/good.jpg", link = dir + "/link.jpg";
  auto bytes = Jpeg(Solid(600, 300, 10, 20, 30));
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  std::filesystem::create_symlink(good, link);
  auto img = picture::Load(good, 256);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 256);
  EXPECT_EQ(img->height, 128);
  // The link leads to the file that has just loaded, so only its being a link can be the reason
  // for the refusal.
  EXPECT_FALSE(picture::Load(link, 256)) << "a link is not followed";
  EXPECT_FALSE(picture::Load(dir, 256)) << "a folder is no picture";
  EXPECT_FALSE(picture::Load(dir + "/none.png", 256));
  std::filesystem::remove_all(dir);
}

}  // namespace
