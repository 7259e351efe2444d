#pragma once
// Draws the engine's node tree onto an SDL renderer: the scene, then the objects kept across
// loads, then toasts, each subtree parent first and siblings in order, into the letterboxed
// 1280 x 720 canvas. A GPU renderer gets SDL geometry; SDL's software renderer, which pays
// every triangle's bounding box, gets one picture composited by frontend::raster instead, and
// from the second frame on only the rects where that picture changed are composited again and
// copied out.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/image.hpp"
#include "engine/node.hpp"
#include "engine/types.hpp"
#include "frontend/sdl/fonts.hpp"
#include "frontend/sdl/letterbox.hpp"
#include "frontend/sdl/raster.hpp"

namespace frontend {

class Renderer {
 public:
  // Frames an unused cached texture survives before it is dropped.
  static constexpr uint64_t kCacheFrames = 300;

  // `renderer` must outlive this object; it is not owned.
  explicit Renderer(SDL_Renderer* renderer, std::string fontDir = DefaultFontDirectory());
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // One whole frame at the renderer's output size: bars, scene, persistent objects, toasts,
  // shifted by a screen shake in progress. Does not present.
  void DrawFrame();

  // Each frame then waits until the wanted card deck is drawn, rather than showing the last.
  void WaitForCards(bool wait) { waitForCards_ = wait; }
  // What the output shows may have been lost (the window was exposed, resized or shown
  // again): the next frame copies the whole picture out, not only what changed in it.
  void Invalidate() { outputLost_ = true; }
  const Letterbox& letterbox() const { return letterbox_; }
  size_t cachedImageCount() const { return images_.size(); }
  size_t cachedTextCount() const { return texts_.size(); }

 private:
  // What a quad shows, in the form the output draws from: a texture on a GPU renderer,
  // premultiplied pixels on the software one.
  struct Picture {
    SDL_Texture* texture = nullptr;
    raster::Texture pixels;
    int width = 0, height = 0;
    bool Drawable() const { return texture || !pixels.Empty(); }
  };
  struct ImageEntry {
    Picture picture;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
  };
  struct TextKey {
    std::string text;
    int pixelSize;
    bool bold;
    int wrapPixels;  // 0: lines break only at '\n'
    int align;
    bool operator<(const TextKey& o) const;
  };
  struct TextEntry {
    Picture picture;  // not drawable: nothing to draw (empty or unrenderable text)
    uint64_t lastUsed = 0;
  };

  void BeginFrame();
  void BeginSoftwareFrame();
  void EndSoftwareFrame();
  void EndFrame();
  void DrawTree(const engine::Node& root);
  void DrawNode(const engine::Node& node, const engine::Affine& parentWorld, float parentOpacity);
  void DrawImagePart(const engine::Node& node, const engine::Affine& toPixels, engine::Color tint,
                     float opacity);
  void DrawRawImagePart(const engine::Node& node, const engine::Affine& toPixels, engine::Color tint,
                        float opacity);
  void DrawTextPart(const engine::Node& node, const engine::Affine& toPixels, engine::Color tint,
                    float opacity);
  // Round the control the keyboard's focus is on, above everything but the toast.
  void DrawFocusRing();
  void DrawToast();

  const Picture* TextureFor(const engine::Image& image);
  const TextEntry& TextFor(const std::string& text, int pixelSize, bool bold, int wrapPixels, int align);
  TTF_Font* FontFor(int pixelSize, bool bold);
  // A font that has every character of `text` where `font` lacks some, or null.
  TTF_Font* FallbackFor(TTF_Font* font, const std::string& text, int pixelSize, bool bold);

  // The two primitives, the only drawing that differs between the outputs.
  // Local rect (x0, y0) size (w, h), y up, through `toPixels`.
  void TexturedQuad(const Picture& picture, const engine::Affine& toPixels, float x0, float y0, float w,
                    float h, float u0, float vTop, float u1, float vBottom, engine::Color color);
  void SolidRect(const engine::Affine& toPixels, float x0, float y0, float w, float h, float radius,
                 engine::Color color);
  // Draws vertices_/indices_.
  void Submit(SDL_Texture* texture);
  void TextBlock(const TextEntry& entry, const engine::Affine& toPixels, float x0, float y0, float w, float h,
                 int align, engine::Color color);

  SDL_Renderer* sdl_;
  std::string fontDir_;
  bool software_ = false;
  bool ttfReady_ = false;
  bool fontWarned_ = false;
  bool canvasWarned_ = false;
  bool waitForCards_ = false;
  // Software output: the frame is recorded into composite_ and painted at EndFrame into this
  // streaming texture, which keeps the last picture: a whole frame straight into it, changes
  // through scratch_, then copied out rect by rect. scratch_ is as big as the output but never
  // cleared, so only the pages under the rects painted in it take memory.
  SDL_Texture* canvas_ = nullptr;
  bool compositing_ = false;  // canvas_ is there to paint this frame into
  bool outputLost_ = true;    // the output must get the whole canvas, not only its changes
  raster::Target target_;     // the output's size and the canvas's clip; pixels set to paint
  raster::Frame composite_;
  std::unique_ptr<raster::Pixel[]> scratch_;
  size_t scratchSize_ = 0;
  Letterbox letterbox_;
  engine::Affine canvasToPixels_;
  uint64_t frame_ = 0;
  std::unordered_map<uint64_t, ImageEntry> images_;
  std::map<TextKey, TextEntry> texts_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  // The fallback face for a set of missing characters, and each face opened at a size.
  std::map<std::pair<std::u32string, bool>, FallbackFont> fallbacks_;
  std::map<std::tuple<std::string, int, int>, TTF_Font*> fallbackFonts_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

// Renders the current engine tree through the software output into a w x h picture: the same
// pixels on every machine, no display needed.
engine::Image RenderToImage(int width, int height);
// An SDL surface's pixels as an engine picture (any pixel format SDL can convert).
engine::Image SurfaceToImage(SDL_Surface* surface);

}  // namespace frontend
