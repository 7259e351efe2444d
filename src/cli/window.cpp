#include "cli/window.hpp"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#ifdef TARNWICK_HAVE_FRONTEND
#include "cli/checks.hpp"
#include "cli/desktop_services.hpp"
#include "cli/signals.hpp"
#include "game/app.hpp"
#include "app/game_utility.hpp"
#include "assets/raster.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "frontend/sdl/device_service.hpp"
#include "frontend/sdl/fonts.hpp"
#include "frontend/sdl/window.hpp"
#include "platform/desktop/picker.hpp"
#include "platform/desktop/programs.hpp"
#include "platform/image_picker.hpp"
#include "platform/services.hpp"
#endif

namespace cli {

namespace {
const char* kNoWindow =
    "There is no display to open the game window on; play headless with \"tarnwick automate\" or "
    "\"tarnwick simulate\" instead.";

#ifdef TARNWICK_HAVE_FRONTEND
// Long enough for a software GL to start on a loaded machine; a probe that takes longer has
// met a display or driver in trouble, and the window is better made without its answer.
constexpr double kGlProbeSeconds = 5;

// The GL the display offers, asked of another process of this program (see PrintGlRenderer).
std::optional<std::string> ProbeGl(const std::string& video) {
  std::optional<std::string> out = platform::desktop::OutputOf({"/proc/self/exe", "--gl-probe", video}, kGlProbeSeconds);
  if (!out || out->empty() || out->back() != '\n') return std::nullopt;
  out->pop_back();
  return out;
}
#endif
}  // namespace

#ifdef TARNWICK_HAVE_FRONTEND
int RunGameWindow(const Options& o) {
  // Every label is laid out for this face: without it the window would show no text at all.
  const frontend::GameFontFiles& fonts = frontend::GameFonts();
  if (!fonts.ok()) {
    std::cerr << "tarnwick: " << fonts.error << "\n";
    return kExitFailed;
  }
  assets::SetFontDirectory(fonts.directory());
  // Before SDL, and before the boot starts any thread.
  HideStuckSessionBus();
  app::BootOptions boot;
  boot.dataDir = o.dataDir;
  boot.seed = o.seed;
  boot.now = o.now;
  // The window's own picture sources (the desktop's file chooser, the camera); a headless run
  // keeps the game's chooser and dropped files, so no script can raise a desktop dialog. The
  // device is in place before the game starts: its first wish (the screen kept awake) is heard.
  boot.installServices = [] {
    InstallDesktopServices();
    platform::InstallPicker(std::make_shared<platform::desktop::DesktopPicker>());
    platform::Services services = platform::Current();
    services.device = std::make_shared<frontend::SdlDeviceService>();
    services.share = std::make_shared<frontend::SdlShareService>();
    services.toasts = std::make_shared<frontend::SdlToastService>();
    platform::Install(services);
  };
  std::string why;
  if (!app::Boot(boot, &why)) {
    std::cerr << "tarnwick: " << why << "\n";
    return kExitDataFolder;
  }
  engine::Log::Info("data folder " + engine::Application::persistentDataPath() + ", fonts from " + fonts.directory());
  frontend::WindowOptions w;
  w.screenshotPath = o.screenshot;
  w.screenshotAfter = o.screenshotAfter;
  if (GameUtility::Inst) w.icon = GameUtility::Inst->gameIcon;
  w.onPause = app::Pause;
  w.shouldQuit = [] { return app::HasQuit() || StopRequested(); };
  w.onQuit = app::Quit;
  w.probeGl = ProbeGl;
  int rc = frontend::RunWindowed(w);
  app::Shutdown();
  switch (rc) {
    case frontend::kRunOk:
      return kExitOk;
    case frontend::kRunNoDisplay:
      std::cerr << kNoWindow << "\n";
      return kExitNoDisplay;
    case frontend::kRunScreenshotFailed:
      std::cerr << "tarnwick: cannot write the screenshot " << o.screenshot << "\n";
      return kExitFailed;
    default:
      return kExitFailed;
  }
}

int PrintGlRenderer(const std::string& video) {
  // TARNWICK_GL_PROBE=hang or fail: a probe that never answers or dies, for the tests of the
  // window that must then keep SDL's default.
  const char* fault = std::getenv("TARNWICK_GL_PROBE");
  if (fault && std::string_view(fault) == "hang")
    for (;;) pause();
  if (fault && std::string_view(fault) == "fail") return kExitFailed;
  std::optional<std::string> name = frontend::ProbeGlRenderer(video);
  if (!name) return kExitNoDisplay;
  std::cout << *name << "\n";
  return OutputWritten(kExitOk);
}
#else
int PrintGlRenderer(const std::string&) { return kExitNoDisplay; }

int RunGameWindow(const Options&) {
  std::cerr << kNoWindow << "\n";
  return kExitNoDisplay;
}
#endif

}  // namespace cli
