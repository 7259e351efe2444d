/*
 * Answers requests for sleep control, vibration, sharing and toasts with desktop means. Vibrate
 * pairs Shake with a haptic rumble when a device opened. Share copies the subject and text to the
 * clipboard, and a toast tells the player whether that worked.
 */
#include "frontend/sdl/device_service.hpp"

#include <SDL.h>

#include "engine/log.hpp"
#include "frontend/sdl/screen_saver.hpp"
#include "frontend/sdl/shake.hpp"
#include "frontend/sdl/toast.hpp"

namespace frontend {

// The qualifier matters: the bare name would find this method and recurse.
void SdlDeviceService::SetScreenSleepAllowed(bool allowed) { frontend::SetScreenSleepAllowed(allowed); }

namespace {
// The first rumble-capable device, opened once; null when there is none.
SDL_Haptic* Rumble() {
  // Runs on the first call only, and a null result is kept too, so a device plugged in later is
  // not picked up.
  static SDL_Haptic* haptic = [] () -> SDL_Haptic* {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0 || SDL_NumHaptics() < 1) return nullptr;
    SDL_Haptic* h = SDL_HapticOpen(0);
    if (h && SDL_HapticRumbleInit(h) != 0) {
      SDL_HapticClose(h);
      h = nullptr;
    }
    return h;
  }();
  return haptic;
}
}  // namespace

void SdlDeviceService::Vibrate() {
  Shake(kVibrateSeconds);
  if (SDL_Haptic* h = Rumble()) SDL_HapticRumblePlay(h, 0.5f, static_cast<Uint32>(kVibrateSeconds * 1000));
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
