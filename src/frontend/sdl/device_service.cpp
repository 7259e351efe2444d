#include "frontend/sdl/device_service.hpp"

#include <SDL.h>

#include "frontend/sdl/shake.hpp"

namespace frontend {

void SdlDeviceService::SetScreenSleepAllowed(bool allowed) {
  if (allowed)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

void SdlDeviceService::Vibrate() {
  Shake(kVibrateSeconds);
}

}  // namespace frontend
