#pragma once
// The renderer's own compositor for software output: solid (rounded) rects and textured affine
// quads blended straight into a 32-bit pixel buffer, antialiased at their edges.
//
// SDL's software renderer pays every triangle's whole bounding box and has no antialiasing, so
// on the software path the renderer draws here instead and hands SDL one finished picture.
// Nothing here knows SDL: a buffer is just memory, so the maths is testable on plain arrays.
//
// Pixels are premultiplied ARGB in a native 32-bit word (alpha in the top byte), the layout of
// SDL_PIXELFORMAT_ARGB8888, so a finished buffer is what SDL blits without converting.
#include <cstdint>
#include <vector>

#include "engine/types.hpp"

namespace frontend::raster {

using Pixel = uint32_t;

constexpr Pixel Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Where drawing lands. Nothing outside `clip` (itself cut to the buffer) is written.
struct Target {
  Pixel* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // pixels from one row to the next
  engine::RectI clip;
};

// A picture ready to sample: premultiplied, so bilinear filtering never bleeds the colour of
// transparent texels into the edges.
struct Texture {
  // One size of the picture, rows top to bottom. A spare column and row past the edge let a
  // 2 x 2 sample read without a bounds check; their weight is always zero.
  struct Level {
    int width = 0, height = 0, stride = 0;
    std::vector<Pixel> pixels;
    Pixel At(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
  };
  // Full size first, then each half the one before: a quad shown small reads the level
  // nearest its size, so every texel it covers counts and less memory is touched.
  std::vector<Level> levels;
  // Full-size texels that are all opaque (the largest such rect found from the edges in), so
  // what a quad shows there hides whatever was drawn under it.
  engine::RectI opaque;
  // New for every picture FromRgba makes, never reused, and the picture never changed in
  // place: a frame's record tells what a quad showed by it. Zero (a texture put together by
  // hand) is taken as changed in every frame.
  uint64_t serial = 0;
  bool Empty() const { return levels.empty(); }
  int width() const { return levels.empty() ? 0 : levels[0].width; }
  int height() const { return levels.empty() ? 0 : levels[0].height; }
};

// Straight-alpha RGBA8 rows (engine::Image's layout), `pitch` bytes apart.
Texture FromRgba(const uint8_t* rgba, int width, int height, int pitch);

// Every pixel of the whole buffer, clip or not.
void Clear(Target& target, Pixel color);

// The local rect (x0, y0) size (w, h), y up, corners rounded by `radius` local units, mapped
// through `toPixels` (any affine map) and blended source-over in `color` (straight alpha).
void FillRect(Target& target, const engine::Affine& toPixels, float x0, float y0, float w, float h,
              float radius, engine::Color color);

// The same local rect showing the texture's region from (u0, vTop) at its top-left to (u1, vBottom)
// at its bottom-right (fractions of the texture, v down), multiplied by `color`: filtered
// bilinearly from the level nearest the size shown, or read texel for texel where it is shown
// at its own size on whole pixels. Samples never reach past that region, so neighbours in a
// sheet do not bleed in.
void DrawQuad(Target& target, const Texture& texture, const engine::Affine& toPixels, float x0, float y0,
              float w, float h, float u0, float vTop, float u1, float vBottom, engine::Color color);

// A frame's drawing recorded in order, then painted in bands of rows: every layer over a band
// is drawn while that band's pixels are still in cache, instead of each full-screen layer
// streaming the whole buffer through memory again, and where a later layer is surely opaque
// (a solid colour, or a texture's opaque texels) nothing under it is drawn at all. The
// pixels come out as drawing each layer in turn would give them. Textures must outlive Render.
//
// What was painted is remembered, as what each drawing was asked for and where it reached, so
// the next frame can be painted only where it differs: a lobby whose button breathes repaints
// the button, not the screen.
class Frame {
 public:
  Frame();
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  void FillRect(const engine::Affine& toPixels, float x0, float y0, float w, float h, float radius,
                engine::Color color);
  void DrawQuad(const Texture& texture, const engine::Affine& toPixels, float x0, float y0, float w, float h,
                float u0, float vTop, float u1, float vBottom, engine::Color color);
  // Fills the whole target with `background`, paints what was recorded over it (inside the
  // target's clip), and forgets it.
  void Render(Target& target, Pixel background);
  // The same, but only inside `areas` (rects of the target, which may overlap): each pixel
  // there comes out as Render paints it, and the rest of the target is not touched.
  void Render(Target& target, Pixel background, const std::vector<engine::RectI>& areas);
  // Where what is recorded now would paint otherwise than the frame Render painted last, on a
  // target of this size and clip with this background: a few rects holding every such pixel,
  // none when nothing differs. The whole target when no such frame was painted, or when the
  // changes would cover most of it anyway.
  std::vector<engine::RectI> Changes(const Target& target, Pixel background) const;
  // The next Changes answers the whole target: what was painted has been lost.
  void Forget();

 private:
  struct Command;
  struct Drawn;
  void PaintArea(Target& target, Pixel background, const engine::RectI& area);
  void Remember(const Target& target, Pixel background);
  std::vector<Command> commands_;
  std::vector<Drawn> drawing_;  // what each of commands_ was asked for
  // What the frame painted last was asked for, and the target it was painted on.
  std::vector<Drawn> shown_;
  bool remembered_ = false;
  int shownWidth_ = 0, shownHeight_ = 0;
  engine::RectI shownClip_;
  Pixel shownBackground_ = 0;
};

}  // namespace frontend::raster
