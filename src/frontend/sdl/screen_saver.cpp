#include "frontend/sdl/screen_saver.hpp"

#include <SDL.h>

#include "engine/log.hpp"
#include "engine/screen_awake.hpp"

namespace frontend {

namespace {
bool sleepAllowed = true;
std::string heldFor;  // the activity the desktop was last told, while held
}  // namespace

void SetDesktopHints() {
  SDL_SetHint(SDL_HINT_APP_NAME, kAppName);
  SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Playing a match");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

void SetScreenSleepAllowed(bool allowed) { sleepAllowed = allowed; }

std::optional<std::string> ScreenSaverHold(bool paused) {
  // A paused game (the window hidden or out of focus) is not being watched.
  if (sleepAllowed || paused) return std::nullopt;
  return engine::ScreenAwakeFor();
}

bool FollowScreenAwake(bool paused) {
  const std::optional<std::string> hold = ScreenSaverHold(paused);
  const bool held = !SDL_IsScreenSaverEnabled();
  if (!hold) {
    if (held) ReleaseScreenSaver();
    return false;
  }
  if (held && *hold == heldFor) return true;
  // SDL reads the activity as it asks the desktop: a new one is told by asking again.
  if (held) SDL_EnableScreenSaver();
  SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, hold->c_str());
  SDL_DisableScreenSaver();
  heldFor = *hold;
  engine::Log::Info("the screen saver is held off: " + heldFor);
  return !SDL_IsScreenSaverEnabled();
}

void ReleaseScreenSaver() {
  if (SDL_IsScreenSaverEnabled()) return;
  SDL_EnableScreenSaver();
  heldFor.clear();
  engine::Log::Info("the screen saver may run");
}

}  // namespace frontend
