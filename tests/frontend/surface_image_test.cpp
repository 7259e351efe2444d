// Reading a drawn frame back as straight RGBA bytes, whatever layout the surface has: the
// screenshots and every pixel test read their pictures this way.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "frontend/sdl/renderer.hpp"

namespace {

struct Pixel {
  int x, y;
  uint8_t r, g, b, a;
};

// Two columns of distinct colours, so a swapped channel, row or column shows.
const std::vector<Pixel> kPixels = {
    {0, 0, 255, 0, 0, 255}, {1, 0, 0, 255, 0, 255}, {0, 1, 0, 0, 255, 255},
    {1, 1, 10, 20, 30, 255}, {0, 2, 200, 100, 50, 128}, {1, 2, 1, 2, 3, 0},
};

void Paint(SDL_Surface* s, bool withAlpha) {
  for (const Pixel& p : kPixels) {
    SDL_Rect r{p.x, p.y, 1, 1};
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, p.r, p.g, p.b, withAlpha ? p.a : 255));
  }
}

TEST(SurfaceToImageTest, ReadsEachLayoutAsStraightRgbaRowByRow) {
  struct Case {
    const char* label;
    Uint32 format;
    int pitch;  // 0: SDL's own; otherwise rows padded to this many bytes
    bool alpha;
  };
  for (const Case& c : {Case{"ARGB, as frames are drawn", SDL_PIXELFORMAT_ARGB8888, 0, true},
                        Case{"ARGB with padded rows", SDL_PIXELFORMAT_ARGB8888, 20, true},
                        Case{"ABGR", SDL_PIXELFORMAT_ABGR8888, 0, true},
                        Case{"RGB without alpha", SDL_PIXELFORMAT_RGB24, 0, false}}) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> memory(static_cast<size_t>(c.pitch) * 3, 0xee);
    SDL_Surface* s = c.pitch ? SDL_CreateRGBSurfaceWithFormatFrom(memory.data(), 2, 3, 32, c.pitch, c.format)
                             : SDL_CreateRGBSurfaceWithFormat(0, 2, 3, 32, c.format);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    Paint(s, c.alpha);
    engine::Image img = frontend::SurfaceToImage(s);
    SDL_FreeSurface(s);
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 3);
    for (const Pixel& p : kPixels) {
      const uint8_t* got = img.At(p.x, p.y);
      EXPECT_EQ(got[0], p.r) << p.x << "," << p.y;
      EXPECT_EQ(got[1], p.g) << p.x << "," << p.y;
      EXPECT_EQ(got[2], p.b) << p.x << "," << p.y;
      EXPECT_EQ(got[3], c.alpha ? p.a : 255) << p.x << "," << p.y;
    }
  }
  EXPECT_TRUE(frontend::SurfaceToImage(nullptr).Empty());
}

}  // namespace
