#pragma once
// The desktop host: a resizable HiDPI window, the frame loop that steps the engine and draws
// it, and screenshots for runs without a person watching.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/image.hpp"
#include "frontend/sdl/input_mapper.hpp"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace frontend {

class X11Watch;

// What RunWindowed returns.
inline constexpr int kRunOk = 0;
inline constexpr int kRunFailed = 1;            // the options cannot be run as given
// No video subsystem or no window could be made, or SDL fell back to a driver that shows
// nothing (offscreen, dummy) without being asked to.
inline constexpr int kRunNoDisplay = 3;
inline constexpr int kRunScreenshotFailed = 4;  // the picture could not be rendered or written

inline constexpr double kDefaultScreenshotAfter = 3.0;
// A screen at rest is presented again this often even when nothing on it changed, so a
// change no fingerprint could see (a driver that lost the picture) does not linger.
inline constexpr double kKeepAliveSeconds = 1.0;

struct WindowOptions {
  std::string screenshotPath;   // set: render one frame to this PNG, then end the run
  double screenshotAfter = -1;  // game seconds before that frame; negative: the default
  bool offscreen = false;       // no window or sound at all: frames step at 60 a second, as fast as possible
  std::string title = "Tarnwick";
  std::shared_ptr<const engine::Image> icon;
  std::function<void(bool paused)> onPause;  // focus lost or minimised (true), and back (false)
  std::function<bool()> shouldQuit;          // asked after every frame: the game ended itself
  std::function<void()> onQuit;              // once, when the run ends for any reason
  std::function<void()> onPresent;           // after each frame handed to the screen
  // Asked, on a display, which GL it offers (its GL_RENDERER, "" for none) when no renderer is
  // named in the environment; nothing (no answer in time, a probe that died) keeps SDL's default.
  std::function<std::optional<std::string>(const std::string& video)> probeGl;
};

class Window {
 public:
  static constexpr int kWidth = 1280, kHeight = 720;

  // Null when there is no display or no window or renderer can be made; `error` says why.
  // A driver that shows nothing counts as no display unless it was asked for by name
  // (SDL_VIDEODRIVER) or `headlessOk` (a run that only takes a screenshot). Should the
  // connection to an X display be lost, `onDisplayLost` is called and the process ends with
  // status 0 (see X11Watch).
  // `probeGl` (see WindowOptions) decides whether a GL that draws on the processor gives way
  // to the software renderer.
  static std::unique_ptr<Window> Open(const std::string& title, std::string& error, bool headlessOk = false,
                                      std::function<void()> onDisplayLost = {},
                                      const std::function<std::optional<std::string>(const std::string&)>& probeGl = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  bool vsync() const { return vsync_; }
  bool software() const { return software_; }
  bool minimized() const;
  bool fullscreen() const;
  void ToggleFullscreen();
  void SetIcon(const engine::Image& icon);
  // The output in pixels and the window in points, as pointer input needs them.
  ScreenGeometry Geometry() const;
  // Another program destroyed the window (X11): the run ends as when the window is closed.
  // Events SDL passes on from the window system are read here.
  bool Gone() const;
  void HandleSystemEvent(const SDL_Event& event);

 private:
  Window();
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  bool software_ = false;
  std::unique_ptr<X11Watch> watch_;  // outlives the window: the display's last answers reach it
};

// The first window's size in points for a display whose usable area is `usableW` x
// `usableH` points: about two thirds of it, at the canvas's 16:9.
struct WindowSize {
  int width, height;
};
WindowSize FirstWindowSize(int usableW, int usableH);

// How the desktop's dialogs name `window` as their parent: "x11:<the X window id in hex>" under
// X11, "" elsewhere (and for no window). Window::Open hands it to the platform
// (platform::SetParentWindow) for the file chooser.
std::string ParentWindowId(SDL_Window* window);
// A GL_RENDERER string of a GL that draws on the processor (Mesa's llvmpipe, softpipe or swrast).
bool IsSoftwareRasteriser(const std::string& glRenderer);

// The GL_RENDERER of the GL renderer SDL makes by default for a hidden window of the `video`
// driver's display, "" when it makes none or no GL one; nullopt when there is no display.
// The GL libraries stay loaded after it: a process of its own asks it.
std::optional<std::string> ProbeGlRenderer(const std::string& video);

// Runs the frame loop until the window closes, the game quits or the screenshot is taken.
int RunWindowed(const WindowOptions& options);

// The current frame through the software renderer at 1280 x 720, written as PNG.
bool WriteScreenshot(const std::string& path);

}  // namespace frontend
