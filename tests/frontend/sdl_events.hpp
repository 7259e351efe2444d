/*
 * Each builder returns an event by value and queues nothing: the caller pushes it or hands it on.
 * The mouse, touch, key and text builders wipe the whole union first, so a field they do not set,
 * such as windowID, reads as 0.
 */
#pragma once
// SDL events as a window delivers them, for feeding the front end's input translation.
#include <SDL.h>

#include <cstring>

namespace fetest {

inline SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 ms, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.button.timestamp = ms;
  e.button.which = which;
  e.button.button = button;
  // The state follows the type, so the two cannot disagree: any type but SDL_MOUSEBUTTONDOWN
  // counts as released.
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event MouseMove(int x, int y, Uint32 ms, Uint32 which = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.timestamp = ms;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Here x and y are fractions of the window from 0 to 1, as SDL reports touches, not pixels.
inline SDL_Event Finger(Uint32 type, float x, float y, Uint32 ms, SDL_FingerID id = 1) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.tfinger.timestamp = ms;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

inline SDL_Event Key(SDL_Keycode sym, bool repeat = false, Uint16 mod = KMOD_NONE) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event Text(const char* utf8) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  // Copies one byte less than the array holds, so the last byte keeps its zero from the memset and
  // ends the string however long the input is.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

inline SDL_Event WindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

}  // namespace fetest
