#include "frontend/sdl/device_service.hpp"

#include <SDL.h>

#include "engine/log.hpp"
#include "frontend/sdl/shake.hpp"
#include "frontend/sdl/toast.hpp"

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

namespace frontend {

void SdlShareService::Share(const platform::ShareRequest& request) {
  std::string text = request.subject + "\n" + request.text;
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    engine::Log::Warning(std::string("the clipboard is not available: ") + SDL_GetError());
    ShowToast("Sharing is not available here", 2.0);
    return;
  }
  ShowToast(kCopiedMessage, 2.0);
}

void SdlToastService::ShowToast(const std::string& text, double seconds) { frontend::ShowToast(text, seconds); }

}  // namespace frontend
