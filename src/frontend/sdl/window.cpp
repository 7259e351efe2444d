#include "frontend/sdl/window.hpp"

#include <SDL.h>

#include <string>

#include <algorithm>
#include <cmath>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "frontend/sdl/audio_device.hpp"
#include "frontend/sdl/renderer.hpp"

namespace frontend {

namespace {

constexpr double kMaxFrameSeconds = 0.1;  // a stall (a drag of the window) is not a leap in time
constexpr double kFixedStep = 1.0 / 60;
constexpr double kFrameCap = 1.0 / 60;
// Game time can stand still (a time scale of 0); the screenshot is taken anyway this much
// real time after it was due.
constexpr double kScreenshotPatience = 60.0;

}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, std::string& error) {
  // The click that brings the window forward is also a tap on the game.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  int width = kWidth, height = kHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // A small screen gets the largest 16:9 window that fits, not one running off its edges.
    float fit = std::min({1.0f, usable.w * 0.95f / kWidth, usable.h * 0.9f / kHeight});
    width = std::max(320, static_cast<int>(kWidth * fit));
    height = std::max(180, static_cast<int>(kHeight * fit));
  }
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    error = SDL_GetError();
    return nullptr;  // the destructor gives the subsystem back
  }
  SDL_SetWindowMinimumSize(w->window_, 320, 180);
  // Without a display a GPU renderer is only an emulated one (Mesa's llvmpipe): slower to
  // start, twice the memory and less exact than drawing in software. A choice made in the
  // environment still wins.
  const char* video = SDL_GetCurrentVideoDriver();
  if (video && std::string(video) == "offscreen" && !SDL_getenv("SDL_RENDER_DRIVER"))
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) {
    error = SDL_GetError();
    return nullptr;  // the destructor closes the window and the subsystem
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(w->renderer_, &info) == 0)
    w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  return w;
}

Window::~Window() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::minimized() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::ToggleFullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::SetIcon(const engine::Image& icon) {
  if (icon.Empty() || icon.pixels.size() < static_cast<size_t>(icon.width) * icon.height * 4) return;
  // SDL copies the icon; the const_cast is only for its untyped pixel pointer.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.pixels.data()), icon.width, icon.height,
                                         32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window_, s);
  SDL_FreeSurface(s);
}

ScreenGeometry Window::Geometry() const {
  int ow = 0, oh = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  SDL_GetWindowSize(window_, &ww, &wh);
  ScreenGeometry g = ScreenGeometry::ForOutput(ow, oh);
  if (ww > 0 && wh > 0) {
    g.pixelsPerPointX = static_cast<float>(ow) / ww;
    g.pixelsPerPointY = static_cast<float>(oh) / wh;
  }
  return g;
}

bool WriteScreenshot(const std::string& path) {
  engine::Image image = RenderToImage(Window::kWidth, Window::kHeight);
  if (image.Empty()) {
    engine::Log::Error(std::string("cannot render the screenshot: ") + SDL_GetError());
    return false;
  }
  return engine::Files::Write(path, engine::EncodePNG(image));
}

int RunWindowed(const WindowOptions& o) {
  const bool screenshot = !o.screenshotPath.empty();
  const double shotAfter = o.screenshotAfter < 0 ? kDefaultScreenshotAfter : o.screenshotAfter;
  if (o.offscreen && !screenshot && !o.shouldQuit) {
    engine::Log::Error("an offscreen run needs a screenshot or a way to end");
    return kRunFailed;
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<SdlAudioDevice> audio;
  if (!o.offscreen) {
    std::string error;
    window = Window::Open(o.title, error);
    if (!window) {
      engine::Log::Info("no window: " + error);
      return kRunNoDisplay;
    }
    if (o.icon) window->SetIcon(*o.icon);
    renderer = std::make_unique<Renderer>(window->renderer());
    audio = std::make_shared<SdlAudioDevice>();
    engine::Audio::SetDevice(audio);
  }

  InputMapper mapper;
  bool paused = false, quit = false;
  int result = kRunOk;
  auto setPaused = [&](bool p) {
    if (p == paused) return;
    paused = p;
    if (o.onPause) o.onPause(p);
  };
  // Screenshots step at a fixed rate so the same run gives the same picture.
  const bool fixedStep = screenshot || o.offscreen;
  const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();

  while (!quit) {
    Uint64 frameStart = SDL_GetPerformanceCounter();
    if (window) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
          quit = true;
        } else if (e.type == SDL_WINDOWEVENT) {
          switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
              setPaused(true);
              break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED:
              setPaused(false);
              break;
            default:
              break;
          }
        } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
          setPaused(true);
        } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
          setPaused(false);
        } else if (mapper.Handle(e, window->Geometry()).kind == EngineInput::Kind::ToggleFullscreen) {
          window->ToggleFullscreen();
        }
      }
      if (quit) break;
    }

    double dt = fixedStep ? kFixedStep : std::clamp((frameStart - last) / ticks, 0.0, kMaxFrameSeconds);
    last = frameStart;
    engine::Engine::Step(dt);
    if (o.shouldQuit && o.shouldQuit()) break;
    if (screenshot && (engine::Time::time >= shotAfter ||
                       engine::Time::realtimeSinceStartup >= shotAfter + kScreenshotPatience)) {
      result = WriteScreenshot(o.screenshotPath) ? kRunOk : kRunScreenshotFailed;
      break;
    }
    if (!window) continue;

    if (window->minimized()) {
      // Nothing to show: wait for the window to come back rather than spin.
      SDL_WaitEventTimeout(nullptr, 100);
      continue;
    }
    renderer->DrawFrame();
    SDL_RenderPresent(window->renderer());
    double spent = (SDL_GetPerformanceCounter() - frameStart) / ticks;
    // Whatever a driver says about vsync, a frame never comes sooner than the 60 Hz cap: a
    // present that returns early would otherwise spin a core.
    if (spent < kFrameCap) SDL_Delay(static_cast<Uint32>(std::lround((kFrameCap - spent) * 1000)));
  }

  if (o.onQuit) o.onQuit();
  if (audio) engine::Audio::SetDevice(nullptr);  // the engine lets go before the mixer closes
  audio.reset();
  renderer.reset();
  window.reset();
  return result;
}

}  // namespace frontend
