#include "frontend/sdl/window.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <string>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "platform/image_picker.hpp"
#include "frontend/sdl/audio_device.hpp"
#include "frontend/sdl/renderer.hpp"
#include "frontend/sdl/scene_signature.hpp"
#include "frontend/sdl/screen_saver.hpp"
#include "frontend/sdl/x11_watch.hpp"

namespace frontend {

namespace {

constexpr double kMaxFrameSeconds = 0.1;  // a stall (a drag of the window) is not a leap in time
constexpr double kFixedStep = 1.0 / 60;
constexpr double kFrameCap = 1.0 / 60;
// Game time can stand still (a time scale of 0); the screenshot is taken anyway this much
// real time after it was due.
constexpr double kScreenshotPatience = 60.0;

class QuietStderr {
 public:
  explicit QuietStderr(bool on) {
    if (!on) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) Restore();
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() { Restore(); }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

// Ctrl+Q ends the run as closing the window does (the profile is saved on the way out).
bool IsQuitKey(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN && e.key.repeat == 0 && e.key.keysym.sym == SDLK_q &&
         (e.key.keysym.mod & KMOD_CTRL) != 0 && (e.key.keysym.mod & (KMOD_ALT | KMOD_GUI)) == 0;
}

void UseSoftwareRenderer() {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // Otherwise SDL presents the software frame through a GL texture of its own, which
  // loads the whole GL/EGL stack (and LLVM with it) to show pixels already made.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// What a GL renderer's driver calls itself (GL_RENDERER), asked of the context SDL made current
// for it; empty for a renderer that is no GL one.
std::string GlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncasecmp(info.name, "opengl", 6) != 0) return {};
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

bool IsSoftwareRasteriser(const std::string& glRenderer) {
  std::string name = glRenderer;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

std::optional<std::string> ProbeGlRenderer(const std::string& video) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, video.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
  std::optional<std::string> name;
  if (SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                            SDL_WINDOW_HIDDEN)) {
    const char* current = SDL_GetCurrentVideoDriver();
    if (current && video == current) {
      SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
      name = renderer ? GlRendererName(renderer) : "";
      if (renderer) SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return name;
}

WindowSize FirstWindowSize(int usableW, int usableH) {
  if (usableW <= 0 || usableH <= 0) return {Window::kWidth, Window::kHeight};
  // Two thirds of the usable area, limited by whichever side binds at 16:9; never below the
  // window's minimum, never past the area itself.
  int width = std::min(usableW * 2 / 3, usableH * 2 / 3 * Window::kWidth / Window::kHeight);
  width = std::clamp(width, std::min(320, usableW), usableW);
  int height = std::max(1, width * Window::kHeight / Window::kWidth);
  return {width, height};
}

std::unique_ptr<Window> Window::Open(const std::string& title, std::string& error, bool headlessOk,
                                     std::function<void()> onDisplayLost,
                                     const std::function<std::optional<std::string>(const std::string&)>& probeGl) {
  // The click that brings the window forward is also a tap on the game.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SetDesktopHints();
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool driverChosen = asked && *asked;
  int initialised;
  {
    // Without XDG_RUNTIME_DIR no Wayland display can be reached, yet libwayland prints its
    // complaint while SDL probes for one; the one sentence about the display is ours to say.
    QuietStderr quiet(!SDL_getenv("XDG_RUNTIME_DIR") || !*SDL_getenv("XDG_RUNTIME_DIR"));
    initialised = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (initialised != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string video = current ? current : "";
  const bool showsNothing = video == "offscreen" || video == "dummy";
  if (showsNothing && !driverChosen && !headlessOk) {
    // SDL falls back to these by itself when there is no display: a window nobody can see
    // would run forever in silence.
    error = "there is no display (SDL chose its " + video + " video driver)";
    return nullptr;  // the destructor gives the subsystem back
  }
  // From now on: the display may be lost while the window is still being made.
  if (video == "x11") w->watch_ = std::make_unique<X11Watch>(std::move(onDisplayLost));
  // Without a display a GPU renderer is only an emulated one (Mesa's llvmpipe): slower to
  // start, twice the memory and less exact than drawing in software. A choice made in the
  // environment still wins.
  const char* renderAsked = SDL_getenv("SDL_RENDER_DRIVER");
  if (renderAsked && !*renderAsked) renderAsked = nullptr;
  w->software_ = renderAsked ? SDL_strcasecmp(renderAsked, "software") == 0 : showsNothing;
  // Why the renderer drawing the window is the one it is, for the log.
  std::string why = renderAsked ? "SDL_RENDER_DRIVER asks for it" : showsNothing ? "there is no display" : "";
  // A GL that draws on the processor (Mesa's llvmpipe under a virtual display or a remote
  // desktop) costs several times the software renderer's time and memory for the same picture.
  // Another process asks which GL it is: once loaded, GL's libraries (LLVM among them) would
  // stay mapped here for the whole run, doubling the start's peak memory.
  if (!w->software_ && !renderAsked && probeGl) {
    const std::optional<std::string> gl = probeGl(video);
    if (!gl) {
      why = "no answer from the GL probe";
    } else if (IsSoftwareRasteriser(*gl)) {
      w->software_ = true;
      why = "GL would draw with " + *gl + ", a software rasteriser, at several times the cost";
    }
  }
  if (w->software_) UseSoftwareRenderer();
  SDL_Rect usable;
  WindowSize size = FirstWindowSize(0, 0);
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) size = FirstWindowSize(usable.w, usable.h);
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    error = SDL_GetError();
    return nullptr;  // the destructor gives the subsystem back
  }
  SDL_SetWindowMinimumSize(w->window_, std::min(320, size.width), std::min(180, size.height));
  if (!w->software_) {
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
    const std::string gl = w->renderer_ ? GlRendererName(w->renderer_) : "";
    if (!gl.empty()) why += (why.empty() ? "GL on " : ", GL on ") + gl;
    if (!w->renderer_) {
      UseSoftwareRenderer();
      if (why.empty()) why = "no other renderer could be made";
    }
  }
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, 0);
  if (!w->renderer_) {
    error = SDL_GetError();
    return nullptr;  // the destructor closes the window and the subsystem
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(w->renderer_, &info) == 0) {
    w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    w->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || SDL_strcasecmp(info.name, "software") == 0;
    engine::Log::Info("window on the " + video + " video driver, drawn by the " + info.name + " renderer" +
                      (w->vsync_ ? " with vsync" : "") + (why.empty() ? "" : " (" + why + ")"));
  }
  // Only now: a GL renderer makes the window anew.
  if (w->watch_) w->watch_->Watch(w->window_);
  platform::SetParentWindow(ParentWindowId(w->window_));
  return w;
}

Window::Window() = default;

Window::~Window() {
  if (window_) platform::SetParentWindow("");
  ReleaseScreenSaver();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (watch_) watch_->Sync();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::Gone() const { return watch_ && watch_->Gone(); }

void Window::HandleSystemEvent(const SDL_Event& e) {
  if (watch_) watch_->Handle(e);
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
    window = Window::Open(o.title, error, screenshot, o.onQuit, o.probeGl);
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

  // A still screen is neither drawn nor presented: only what a frame would show differently
  // (its fingerprint), a window event or the keep-alive brings the next picture.
  bool redraw = true;
  uint64_t shown = 0;
  double lastPresent = 0;
  while (!quit) {
    Uint64 frameStart = SDL_GetPerformanceCounter();
    if (window) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT || IsQuitKey(e)) {
          quit = true;
        } else if (e.type == SDL_WINDOWEVENT) {
          // Exposed, resized, shown, restored ...: the picture on screen may be gone or stale.
          redraw = true;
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
        } else if (e.type == SDL_DROPFILE) {
          // A picture dropped on the window: the profile takes it while it is open.
          if (e.drop.file) {
            platform::DropFile(e.drop.file);
            SDL_free(e.drop.file);
          }
        } else if (e.type == SDL_SYSWMEVENT) {
          window->HandleSystemEvent(e);
        } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
          setPaused(true);
        } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
          setPaused(false);
        } else if (mapper.Handle(e, window->Geometry()).kind == EngineInput::Kind::ToggleFullscreen) {
          window->ToggleFullscreen();
        }
      }
      // Destroyed by another program: quit as a close does, without drawing on it again.
      if (quit || window->Gone()) break;
    }

    double dt = fixedStep ? kFixedStep : std::clamp((frameStart - last) / ticks, 0.0, kMaxFrameSeconds);
    last = frameStart;
    engine::Engine::Step(dt);
    if (window) FollowScreenAwake(paused);
    if (o.shouldQuit && o.shouldQuit()) break;
    if (screenshot && (engine::Time::time >= shotAfter ||
                       engine::Time::realtimeSinceStartup >= shotAfter + kScreenshotPatience)) {
      // The screenshot draws with a renderer of its own: the window's copies of every picture
      // go first rather than being held beside that renderer's.
      renderer.reset();
      result = WriteScreenshot(o.screenshotPath) ? kRunOk : kRunScreenshotFailed;
      break;
    }
    if (!window) continue;

    if (window->Gone()) break;
    if (window->minimized()) {
      // Nothing to show: wait for the window to come back rather than spin.
      SDL_WaitEventTimeout(nullptr, 100);
      continue;
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(window->renderer(), &ow, &oh);
    const double now = engine::Time::realtimeSinceStartup;
    const uint64_t signature = FrameSignature(now, ow, oh);
    const bool keepAlive = now - lastPresent >= kKeepAliveSeconds;
    if (redraw || signature != shown || keepAlive) {
      // The software renderer copies out only what changed, onto what the window showed:
      // after a window event, or now and then, all of it goes out again.
      if (redraw || keepAlive) renderer->Invalidate();
      renderer->DrawFrame();
      SDL_RenderPresent(window->renderer());
      if (o.onPresent) o.onPresent();
      shown = signature;
      lastPresent = now;
      redraw = false;
    }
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
