// Apart from the window's other code: X11's headers define words (None, Status) the engine's use.
#include "frontend/sdl/window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

namespace frontend {

std::string ParentWindowId(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info)) return "";
  switch (info.subsystem) {
    case SDL_SYSWM_X11: {
      char id[32];
      std::snprintf(id, sizeof id, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
      return id;
    }
    default:
      // Wayland names a parent by a handle the compositor exports (xdg-foreign), which SDL 2
      // does not ask for: such a dialog stands alone.
      return "";
  }
}

}  // namespace frontend
