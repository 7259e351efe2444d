#include "frontend/sdl/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

#include "assets/decks.hpp"
#include "assets/raster.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/language.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "frontend/sdl/geometry.hpp"
#include "frontend/sdl/line_break.hpp"
#include "frontend/sdl/shake.hpp"
#include "frontend/sdl/toast.hpp"

namespace frontend {

namespace {

using engine::Affine;
using engine::Color;
using engine::Vec2;

constexpr float kToastTextSize = 24;
constexpr float kToastMaxTextWidth = 860;
constexpr float kToastBottomGap = 70;  // canvas units from the bottom edge to the box's bottom

Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(Color c) {
  return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// A part's own colour under its node's tint and the opacity handed down the tree.
Color Shaded(Color own, Color tint, float opacity) {
  Color c = own * tint;
  c.a *= opacity;
  return c;
}

SDL_FPoint ToPoint(Vec2 p) {
  return SDL_FPoint{p.x, p.y};
}

float AxisLength(float x, float y) {
  return std::sqrt(x * x + y * y);
}

int WrapAlign(int align) {
  switch (static_cast<engine::ui::TextAlign>(align)) {
    case engine::ui::TextAlign::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case engine::ui::TextAlign::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    default:
      return TTF_WRAPPED_ALIGN_CENTER;
  }
}

void Release(SDL_Texture*& texture) {
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
}

}  // namespace

bool Renderer::TextKey::operator<(const TextKey& o) const {
  return std::tie(text, pixelSize, bold, wrapPixels, align) <
         std::tie(o.text, o.pixelSize, o.bold, o.wrapPixels, o.align);
}

Renderer::Renderer(SDL_Renderer* renderer, std::string fontDir)
    : sdl_(renderer), fontDir_(std::move(fontDir)) {
  SDL_RendererInfo info;
  software_ = sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0 &&
              ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0);
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) engine::Log::Warning(std::string("text cannot be drawn: ") + TTF_GetError());
  int w = 0, h = 0;
  if (sdl_ && SDL_GetRendererOutputSize(sdl_, &w, &h) == 0) letterbox_ = Letterbox::Fit(w, h);
  canvasToPixels_ = letterbox_.CanvasToPixelMatrix();
}

Renderer::~Renderer() {
  for (auto& [id, e] : images_) Release(e.picture.texture);
  for (auto& [key, e] : texts_) Release(e.picture.texture);
  Release(canvas_);
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  for (auto& [key, f] : fallbackFonts_)
    if (f) TTF_CloseFont(f);
  if (ttfReady_) TTF_Quit();
}

void Renderer::DrawFrame() {
  BeginFrame();
  if (!letterbox_.Empty()) {
    DrawTree(engine::Engine::SceneRoot());
    DrawTree(engine::Engine::PersistentRoot());
    DrawFocusRing();
    DrawToast();
  }
  EndFrame();
}

void Renderer::DrawTree(const engine::Node& root) {
  DrawNode(root, Affine{}, 1.0f);
}

void Renderer::BeginFrame() {
  ++frame_;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0) w = h = 0;
  letterbox_ = Letterbox::Fit(w, h);
  SDL_RenderSetViewport(sdl_, nullptr);
  SDL_RenderSetClipRect(sdl_, nullptr);
  canvasToPixels_ = letterbox_.CanvasToPixelMatrix();
  // Cards are drawn for this output's pixels, so a large or HiDPI window shows them as sharp as
  // the canvas's own size; a deck finished on its worker takes its place here, between frames.
  if (!letterbox_.Empty()) assets::CardDecks::Shared().Frame(letterbox_.scale, waitForCards_);
  Vec2 shake = ShakeOffset(engine::Time::realtimeSinceStartup);
  canvasToPixels_.tx += shake.x * letterbox_.scale;
  canvasToPixels_.ty -= shake.y * letterbox_.scale;
  if (software_) {
    BeginSoftwareFrame();
    return;
  }
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_);
  // Untextured geometry blends by the renderer's draw mode; textured by the texture's.
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  engine::RectI vp = letterbox_.Viewport();
  SDL_Rect clip{vp.x, vp.y, vp.w, vp.h};
  // Whatever reaches past the canvas stays out of the bars.
  if (!letterbox_.Empty()) SDL_RenderSetClipRect(sdl_, &clip);
}

void Renderer::BeginSoftwareFrame() {
  compositing_ = false;
  const int w = letterbox_.outputWidth, h = letterbox_.outputHeight;
  int tw = 0, th = 0;
  if (canvas_ && (SDL_QueryTexture(canvas_, nullptr, nullptr, &tw, &th) != 0 || tw != w || th != h))
    Release(canvas_);
  if (!canvas_ && w > 0 && h > 0) {
    canvas_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    // Copied over everything, bars included, so nothing below needs blending with it.
    if (canvas_) SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
    // A new canvas holds no picture yet.
    composite_.Forget();
    outputLost_ = true;
  }
  if (!canvas_) {
    if (!canvasWarned_ && w > 0 && h > 0) {
      canvasWarned_ = true;
      engine::Log::Warning(std::string("the frame cannot be composited: ") + SDL_GetError());
    }
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    return;
  }
  compositing_ = true;
  // Whatever reaches past the canvas stays out of the bars.
  target_ = raster::Target{nullptr, w, h, w, letterbox_.Empty() ? engine::RectI{} : letterbox_.Viewport()};
}

void Renderer::EndSoftwareFrame() {
  const raster::Pixel black = raster::Argb(255, 0, 0, 0);
  const int w = target_.width, h = target_.height;
  const engine::RectI whole{0, 0, w, h};
  const std::vector<engine::RectI> changed = composite_.Changes(target_, black);
  if (changed.size() == 1 && changed.front() == whole) {
    // All of it: painted straight into the canvas, with no copy on the way.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(canvas_, nullptr, &pixels, &pitch) != 0) {
      if (!canvasWarned_) {
        canvasWarned_ = true;
        engine::Log::Warning(std::string("the frame cannot be composited: ") + SDL_GetError());
      }
      composite_.Forget();
      SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
      SDL_RenderClear(sdl_);
      return;
    }
    target_.pixels = static_cast<raster::Pixel*>(pixels);
    target_.stride = pitch / 4;
    composite_.Render(target_, black);
    SDL_UnlockTexture(canvas_);
    SDL_RenderCopy(sdl_, canvas_, nullptr, nullptr);
    outputLost_ = false;
    return;
  }
  // Only what changed: painted aside, then put in its place in the canvas and on the output,
  // which still show the rest from the frames before.
  const size_t size = static_cast<size_t>(w) * h;
  if (scratchSize_ != size) {
    scratch_.reset(new raster::Pixel[size]);  // left as it comes: Render writes every pixel it hands on
    scratchSize_ = size;
  }
  target_.pixels = scratch_.get();
  target_.stride = w;
  composite_.Render(target_, black, changed);
  for (const engine::RectI& r : changed) {
    const SDL_Rect rect{r.x, r.y, r.w, r.h};
    SDL_UpdateTexture(canvas_, &rect, scratch_.get() + static_cast<size_t>(r.y) * w + r.x, w * 4);
    if (!outputLost_) SDL_RenderCopy(sdl_, canvas_, &rect, &rect);
  }
  if (outputLost_) SDL_RenderCopy(sdl_, canvas_, nullptr, nullptr);
  outputLost_ = false;
}

void Renderer::EndFrame() {
  SDL_RenderSetClipRect(sdl_, nullptr);
  // Before the caches below let go of any texture the frame still reads.
  if (compositing_) EndSoftwareFrame();
  compositing_ = false;
  target_.pixels = nullptr;
  auto expired = [&](const auto& kv) {
    if (frame_ - kv.second.lastUsed <= kCacheFrames) return false;
    if (SDL_Texture* t = kv.second.picture.texture) SDL_DestroyTexture(t);
    return true;
  };
  std::erase_if(images_, expired);
  std::erase_if(texts_, expired);
}

void Renderer::DrawNode(const engine::Node& node, const Affine& parentWorld, float parentOpacity) {
  if (!node.activeSelf() || node.IsDestroying()) return;
  // The same product Node::WorldMatrix forms, built once down the tree instead of per node.
  Affine world = parentWorld * node.LocalMatrix();
  if (node.drawScale != 1.0f) world = world * Affine{node.drawScale, 0, 0, node.drawScale, 0, 0};
  float opacity = parentOpacity * node.opacity;
  // A collapsed axis or full transparency hides the node, and its children with it.
  if (AxisLength(world.a, world.b) < 1e-6f || AxisLength(world.c, world.d) < 1e-6f) return;
  if (!(opacity > 0.0f)) return;

  Affine toPixels = canvasToPixels_ * world;
  Color tint = Color::White();
  if (auto* b = node.button(); b && !b->interactable) tint = b->disabledTint;
  if (node.image()) DrawImagePart(node, toPixels, tint, opacity);
  if (node.rawImage()) DrawRawImagePart(node, toPixels, tint, opacity);
  if (node.text()) DrawTextPart(node, toPixels, tint, opacity);
  for (auto& child : node.children()) DrawNode(*child, world, opacity);
}

void Renderer::DrawImagePart(const engine::Node& node, const Affine& toPixels, Color tint, float opacity) {
  const engine::ui::Image& im = *node.image();
  Color c = Shaded(im.color, tint, opacity);
  if (!(c.a > 0.0f)) return;
  float x0 = -node.pivot.x * node.size.x, y0 = -node.pivot.y * node.size.y;
  float w = node.size.x, h = node.size.y;
  float fill = im.fillMethod == engine::ui::FillMethod::None ? 1.0f : std::clamp(im.fillAmount, 0.0f, 1.0f);
  if (!(fill > 0.0f) || w <= 0 || h <= 0) return;

  if (!im.sprite) {
    if (im.fillMethod == engine::ui::FillMethod::Horizontal) w *= fill;
    if (im.fillMethod == engine::ui::FillMethod::Vertical) h *= fill;
    SolidRect(toPixels, x0, y0, w, h, im.cornerRadius, c);
    return;
  }
  const engine::Sprite& sp = *im.sprite;
  if (!sp.texture || sp.texture->Empty()) return;
  const engine::Image& tex = *sp.texture;
  engine::RectI r = sp.rect;
  if (r.w <= 0 || r.h <= 0) r = {0, 0, tex.width, tex.height};
  float tw = static_cast<float>(tex.width), th = static_cast<float>(tex.height);
  float u0 = r.x / tw, u1 = (r.x + r.w) / tw, vTop = r.y / th, vBottom = (r.y + r.h) / th;

  if (im.preserveAspect) {
    float aspect = static_cast<float>(r.w) / static_cast<float>(r.h);
    if (w / h > aspect) {
      float nw = h * aspect;
      x0 += (w - nw) / 2;
      w = nw;
    } else {
      float nh = w / aspect;
      y0 += (h - nh) / 2;
      h = nh;
    }
  }
  if (im.fillMethod == engine::ui::FillMethod::Horizontal) {
    w *= fill;
    u1 = u0 + (u1 - u0) * fill;
  } else if (im.fillMethod == engine::ui::FillMethod::Vertical) {
    h *= fill;  // shown from the bottom up
    vTop = vBottom - (vBottom - vTop) * fill;
  }
  if (const Picture* p = TextureFor(tex)) TexturedQuad(*p, toPixels, x0, y0, w, h, u0, vTop, u1, vBottom, c);
}

void Renderer::DrawRawImagePart(const engine::Node& node, const Affine& toPixels, Color tint, float opacity) {
  const engine::ui::RawImage& raw = *node.rawImage();
  Color c = Shaded(raw.color, tint, opacity);
  if (!(c.a > 0.0f)) return;
  float x0 = -node.pivot.x * node.size.x, y0 = -node.pivot.y * node.size.y;
  if (!raw.texture) {
    SolidRect(toPixels, x0, y0, node.size.x, node.size.y, 0, c);
    return;
  }
  if (raw.texture->Empty()) return;
  if (const Picture* p = TextureFor(*raw.texture))
    TexturedQuad(*p, toPixels, x0, y0, node.size.x, node.size.y, 0, 0, 1, 1, c);
}

void Renderer::DrawTextPart(const engine::Node& node, const Affine& toPixels, Color tint, float opacity) {
  const engine::ui::Text& t = *node.text();
  if (t.text.empty()) return;
  Color c = Shaded(t.color, tint, opacity);
  if (!(c.a > 0.0f)) return;
  float s = letterbox_.scale;
  // Rasterised at output resolution, so a larger window gets sharper glyphs, not blurrier.
  int pixelSize = std::max(1, static_cast<int>(std::lround(t.fontSize * s)));
  int wrapPixels =
      t.wrap && !t.shrinkToFit && node.size.x > 0 ? std::max(1, static_cast<int>(std::lround(node.size.x * s))) : 0;
  int align = static_cast<int>(t.alignment);
  if (t.shrinkToFit && node.size.x > 0) {
    const int box = static_cast<int>(std::lround(node.size.x * s));
    const TextEntry& whole = TextFor(t.shown(), pixelSize, t.bold, 0, align);
    if (whole.picture.width > box) {
      const int smallest = std::max(1, static_cast<int>(std::lround(pixelSize * engine::ui::Text::kSmallestShrink)));
      pixelSize = std::max(smallest, static_cast<int>(pixelSize * static_cast<double>(box) / whole.picture.width));
    }
  }
  const TextEntry& e = TextFor(t.shown(), pixelSize, t.bold, wrapPixels, align);
  float x0 = -node.pivot.x * node.size.x, y0 = -node.pivot.y * node.size.y;
  TextBlock(e, toPixels, x0, y0, node.size.x, node.size.y, align, c);
}

void Renderer::DrawToast() {
  auto shown = Toasts().Visible(engine::Time::realtimeSinceStartup);
  if (!shown || !(shown->opacity > 0.0f)) return;
  float s = letterbox_.scale;
  int pixelSize = std::max(1, static_cast<int>(std::lround(kToastTextSize * s)));
  int wrapPixels = std::max(1, static_cast<int>(std::lround(kToastMaxTextWidth * s)));
  int align = static_cast<int>(engine::ui::TextAlign::Center);
  const TextEntry& e = TextFor(engine::language::Shown(shown->text), pixelSize, false, wrapPixels, align);
  float tw = e.picture.width / s, th = e.picture.height / s;
  float bw = std::max(tw + 56, 160.0f), bh = std::max(th + 28, 60.0f);
  float x0 = -bw / 2, y0 = -kCanvasHeight / 2 + kToastBottomGap;
  SolidRect(canvasToPixels_, x0, y0, bw, bh, 18, Color{0.07f, 0.07f, 0.09f, 0.9f * shown->opacity});
  TextBlock(e, canvasToPixels_, x0, y0, bw, bh, align, Color{1, 1, 1, shown->opacity});
}

void Renderer::DrawFocusRing() {
  engine::Input::FocusFrame f;
  if (!engine::Input::FocusedFrame(f) || !(f.opacity > 0.0f)) return;
  // Canvas units, so the ring keeps its proportions in any window: a white line in a dark
  // one, seen on the felt, on gold buttons and on white panels alike, a little clear of the
  // control.
  constexpr float kGap = 5, kLine = 3, kOutline = 7;
  const float keep = kOutline / 2 + 1;  // a control as large as the canvas gets its ring inside
  Vec2 lo{f.centre.x - f.halfSize.x - kGap - kLine / 2, f.centre.y - f.halfSize.y - kGap - kLine / 2};
  Vec2 hi{f.centre.x + f.halfSize.x + kGap + kLine / 2, f.centre.y + f.halfSize.y + kGap + kLine / 2};
  lo = {std::max(lo.x, -kCanvasWidth / 2 + keep), std::max(lo.y, -kCanvasHeight / 2 + keep)};
  hi = {std::min(hi.x, kCanvasWidth / 2 - keep), std::min(hi.y, kCanvasHeight / 2 - keep)};
  if (hi.x - lo.x < 2 * kOutline || hi.y - lo.y < 2 * kOutline) return;
  const float radius = std::min({f.radius + kGap + kLine / 2, (hi.x - lo.x) / 2, (hi.y - lo.y) / 2});
  auto stroke = [&](float thickness, Color color) {
    // A bar from a to b with round ends: the straight sides, and short chords round each corner
    // whose ends overlap, so the line bends without a seam.
    auto bar = [&](Vec2 a, Vec2 b) {
      const float dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
      if (!(length > 0.0f)) return;
      const Affine along{dx / length, dy / length, -dy / length, dx / length, (a.x + b.x) / 2, (a.y + b.y) / 2};
      SolidRect(canvasToPixels_ * along, -(length + thickness) / 2, -thickness / 2, length + thickness, thickness,
                thickness / 2, color);
    };
    bar({lo.x + radius, hi.y}, {hi.x - radius, hi.y});
    bar({lo.x + radius, lo.y}, {hi.x - radius, lo.y});
    bar({lo.x, lo.y + radius}, {lo.x, hi.y - radius});
    bar({hi.x, lo.y + radius}, {hi.x, hi.y - radius});
    constexpr int kChords = 6;
    const Vec2 centres[4] = {{hi.x - radius, hi.y - radius}, {lo.x + radius, hi.y - radius},
                             {lo.x + radius, lo.y + radius}, {hi.x - radius, lo.y + radius}};
    for (int corner = 0; corner < 4 && radius > 0.5f; ++corner)
      for (int k = 0; k < kChords; ++k) {
        const float a0 = (corner + static_cast<float>(k) / kChords) * std::numbers::pi_v<float> / 2;
        const float a1 = (corner + static_cast<float>(k + 1) / kChords) * std::numbers::pi_v<float> / 2;
        bar({centres[corner].x + radius * std::cos(a0), centres[corner].y + radius * std::sin(a0)},
            {centres[corner].x + radius * std::cos(a1), centres[corner].y + radius * std::sin(a1)});
      }
  };
  stroke(kOutline, Color{0.04f, 0.05f, 0.06f, f.opacity});
  stroke(kLine, Color{1, 1, 1, f.opacity});
}

const Renderer::Picture* Renderer::TextureFor(const engine::Image& image) {
  size_t bytes = static_cast<size_t>(image.width) * image.height * 4;
  if (image.Empty() || image.pixels.size() < bytes) return nullptr;
  ImageEntry& e = images_[image.id()];
  e.lastUsed = frame_;
  Picture& p = e.picture;
  bool fresh = p.width != image.width || p.height != image.height || !p.Drawable();
  if (!fresh && e.version == image.version()) return &p;
  e.version = image.version();
  p.width = image.width;
  p.height = image.height;
  if (software_) {
    // Premultiplied once per edit, not per frame.
    p.pixels = raster::FromRgba(image.pixels.data(), image.width, image.height, image.width * 4);
    return &p;
  }
  if (fresh) {
    Release(p.texture);
    p.texture =
        SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!p.texture) return nullptr;
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(p.texture, SDL_ScaleModeLinear);
  }
  SDL_UpdateTexture(p.texture, nullptr, image.pixels.data(), image.width * 4);
  return &p;
}

TTF_Font* Renderer::FontFor(int pixelSize, bool bold) {
  if (!ttfReady_) return nullptr;
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  // Text textures do not need their font once made, so a full cache can simply start over.
  if (fonts_.size() >= 48) {
    for (auto& [k, f] : fonts_)
      if (f) TTF_CloseFont(f);
    fonts_.clear();
  }
  std::string path = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!font && !fontWarned_) {
    fontWarned_ = true;
    engine::Log::Warning("cannot open the font " + path + ": " + TTF_GetError());
  }
  fonts_[key] = font;
  return font;
}

TTF_Font* Renderer::FallbackFor(TTF_Font* font, const std::string& text, int pixelSize, bool bold) {
  std::u32string missing;
  for (size_t i = 0; i < text.size();) {
    const uint32_t c = assets::NextCodepoint(text, i);
    if (c > 0x20 && !TTF_GlyphIsProvided32(font, c) && missing.find(static_cast<char32_t>(c)) == std::u32string::npos)
      missing += static_cast<char32_t>(c);
  }
  if (missing.empty()) return nullptr;
  auto [it, fresh] = fallbacks_.try_emplace({missing, bold});
  if (fresh) {
    it->second = frontend::FallbackFor(missing, bold);
    if (it->second.file.empty())
      engine::Log::Info("no installed font has every character of \"" + text + "\"; it is drawn with boxes");
  }
  const FallbackFont& face = it->second;
  if (face.file.empty()) return nullptr;
  // The face the desktop would fall back on draws the whole text: mixed faces in one line would
  // sit on different baselines, and a face with these characters has the Latin ones too.
  auto key = std::make_tuple(face.file, face.index, pixelSize);
  if (auto f = fallbackFonts_.find(key); f != fallbackFonts_.end()) return f->second;
  if (fallbackFonts_.size() >= 16) {
    for (auto& [k, f] : fallbackFonts_)
      if (f) TTF_CloseFont(f);
    fallbackFonts_.clear();
  }
  TTF_Font* opened = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
  fallbackFonts_[key] = opened;
  return opened;
}

const Renderer::TextEntry& Renderer::TextFor(const std::string& text, int pixelSize, bool bold,
                                             int wrapPixels, int align) {
  bool multiline = wrapPixels > 0 || text.find('\n') != std::string::npos;
  // Single lines look the same whatever the line alignment, so they share one entry.
  TextKey key{text, pixelSize, bold, wrapPixels, multiline ? align : 0};
  auto [it, inserted] = texts_.try_emplace(std::move(key));
  TextEntry& e = it->second;
  e.lastUsed = frame_;
  if (!inserted) return e;
  TTF_Font* font = FontFor(pixelSize, bold);
  if (!font || text.empty()) return e;
  if (TTF_Font* other = FallbackFor(font, text, pixelSize, bold)) font = other;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  // A wrapped render is as wide as the wrap width; a line that fits is rendered as a line, so
  // its texture (and a toast's box around it) is only as wide as the words.
  int lineWidth = 0;
  if (multiline && text.find('\n') == std::string::npos &&
      TTF_SizeUTF8(font, text.c_str(), &lineWidth, nullptr) == 0 && lineWidth <= wrapPixels)
    multiline = false;
  if (multiline) {
    TTF_SetFontWrappedAlign(font, WrapAlign(align));
    // SDL_ttf breaks only at spaces, or anywhere in a word too long: the lines are broken here,
    // where Japanese breaks between characters but keeps its closing marks on the line before.
    const std::string lines = wrapPixels > 0 ? BreakLines(text, wrapPixels, [font](const std::string& line) {
      int w = 0;
      return TTF_SizeUTF8(font, line.c_str(), &w, nullptr) == 0 ? w : 0;
    })
                                             : text;
    surface = TTF_RenderUTF8_Blended_Wrapped(font, lines.c_str(), white, static_cast<Uint32>(wrapPixels));
  } else {
    surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  }
  if (!surface) return e;
  e.picture.width = surface->w;
  e.picture.height = surface->h;
  if (software_) {
    if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0)) {
      SDL_LockSurface(rgba);
      e.picture.pixels =
          raster::FromRgba(static_cast<const uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch);
      SDL_UnlockSurface(rgba);
      SDL_FreeSurface(rgba);
    }
  } else if ((e.picture.texture = SDL_CreateTextureFromSurface(sdl_, surface))) {
    SDL_SetTextureBlendMode(e.picture.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.picture.texture, SDL_ScaleModeLinear);
  }
  SDL_FreeSurface(surface);
  return e;
}

void Renderer::TexturedQuad(const Picture& picture, const Affine& m, float x0, float y0, float w, float h,
                            float u0, float vTop, float u1, float vBottom, Color color) {
  if (software_) {
    if (compositing_) composite_.DrawQuad(picture.pixels, m, x0, y0, w, h, u0, vTop, u1, vBottom, color);
    return;
  }
  if (!picture.texture) return;
  SDL_Color c = ToSdl(color);
  if (c.a == 0) return;
  vertices_.assign({
      {ToPoint(m.Apply({x0, y0 + h})), c, {u0, vTop}},
      {ToPoint(m.Apply({x0 + w, y0 + h})), c, {u1, vTop}},
      {ToPoint(m.Apply({x0 + w, y0})), c, {u1, vBottom}},
      {ToPoint(m.Apply({x0, y0})), c, {u0, vBottom}},
  });
  indices_.assign({0, 1, 2, 0, 2, 3});
  Submit(picture.texture);
}

void Renderer::SolidRect(const Affine& m, float x0, float y0, float w, float h, float radius, Color color) {
  if (software_) {
    if (compositing_) composite_.FillRect(m, x0, y0, w, h, radius, color);
    return;
  }
  SDL_Color c = ToSdl(color);
  if (c.a == 0 || w <= 0 || h <= 0) return;
  float sx = AxisLength(m.a, m.b), sy = AxisLength(m.c, m.d);
  vertices_.clear();
  indices_.clear();
  // Below two pixels across, a half-pixel inset would turn the shape inside out.
  bool antialias = w * sx >= 2.0f && h * sy >= 2.0f;
  AppendConvexFill(RoundedRectOutline(m, x0, y0, w, h, radius), c, antialias, vertices_, indices_);
  Submit(nullptr);
}

void Renderer::Submit(SDL_Texture* texture) {
  if (indices_.empty()) return;
  SDL_RenderGeometry(sdl_, texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
}

void Renderer::TextBlock(const TextEntry& e, const Affine& m, float x0, float y0, float w, float h, int align,
                         Color color) {
  const Picture& p = e.picture;
  if (!p.Drawable() || p.width <= 0 || p.height <= 0) return;
  float s = letterbox_.scale;
  float tw = p.width / s, th = p.height / s;
  float lx = x0 + (w - tw) / 2;
  if (align == static_cast<int>(engine::ui::TextAlign::Left)) lx = x0;
  if (align == static_cast<int>(engine::ui::TextAlign::Right)) lx = x0 + w - tw;
  float ly = y0 + (h - th) / 2;
  bool upright = std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && std::fabs(m.a - s) < 1e-4f * s &&
                 std::fabs(m.d + s) < 1e-4f * s;
  if (upright) {
    // Glyphs rasterised at output size, placed on whole pixels: one texel per pixel, no blur.
    Vec2 tl = m.Apply({lx, ly + th});
    float px = std::round(tl.x), py = std::round(tl.y);
    Affine pixels{1, 0, 0, -1, px, py + p.height};
    TexturedQuad(p, pixels, 0, 0, static_cast<float>(p.width), static_cast<float>(p.height), 0, 0, 1, 1,
                 color);
    return;
  }
  TexturedQuad(p, m, lx, ly, tw, th, 0, 0, 1, 1, color);
}

namespace {

// ARGB words, as the renderer draws frames, to the picture's RGBA bytes; `out` may be `row` itself.
void ArgbToRgba(const uint8_t* row, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, row += 4, out += 4) {
    Uint32 p;
    std::memcpy(&p, row, sizeof p);
    out[0] = static_cast<uint8_t>(p >> 16);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p);
    out[3] = static_cast<uint8_t>(p >> 24);
  }
}

}  // namespace

// One named picture returned on every path: engine::Image has no move constructor, so
// returning another object would copy the whole frame once more.
engine::Image SurfaceToImage(SDL_Surface* surface) {
  engine::Image out;
  if (!surface) return out;
  // The frames the renderer draws into are ARGB words: read them straight into the picture,
  // without the converted copy of the whole frame (4 MB at 1280 x 720) SDL would make first.
  SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return out;
  out.width = argb->w;
  out.height = argb->h;
  out.pixels.resize(static_cast<size_t>(argb->w) * argb->h * 4);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y)
    ArgbToRgba(static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch, out.At(0, y),
               argb->w);
  SDL_UnlockSurface(argb);
  if (argb != surface) SDL_FreeSurface(argb);
  return out;
}

namespace {

// The frame drawn by a software renderer of its own into `pixels`, `width` x `height` ARGB words.
bool DrawOffscreen(void* pixels, int width, int height) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return false;
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  if (!sdl) {
    SDL_FreeSurface(surface);
    return false;
  }
  {
    Renderer renderer(sdl);
    // One picture, no later frame: it shows the chosen deck, not the one still being drawn.
    renderer.WaitForCards(true);
    renderer.DrawFrame();
    SDL_RenderFlush(sdl);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);  // the pixels are the caller's
  return true;
}

}  // namespace

engine::Image RenderToImage(int width, int height) {
  engine::Image out;
  if (width <= 0 || height <= 0) return out;
  // Drawn straight into the picture's own memory and turned into RGBA where it lies: the
  // frame is never held twice.
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height * 4);
  if (!DrawOffscreen(out.pixels.data(), width, height)) {
    out.width = out.height = 0;
    out.pixels = {};
    return out;
  }
  ArgbToRgba(out.pixels.data(), out.pixels.data(), width * height);
  return out;
}

}  // namespace frontend
