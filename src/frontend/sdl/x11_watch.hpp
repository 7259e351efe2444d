#pragma once
// Another X client may destroy the game's window (XDestroyWindow on a connection of its own, a
// window manager's kill) or cut the game's connection to the server (XKillClient, which
// `xdotool windowkill` uses; the server going away). Xlib's default handlers then print the
// error and exit(1) before the game has saved. While a watch lives neither is fatal: a window
// destroyed is a quit (the frame loop ends as when the window is closed, and the profile is
// saved on the way out), and a lost connection, after which Xlib cannot carry on, has the
// watch's last words said (the quit, which saves) and ends the process with status 0.
// Only under SDL's X11 driver: for any other (Wayland, offscreen) no watch is made.
#include <SDL.h>

#include <functional>

namespace frontend {

class X11Watch {
 public:
  // From the moment SDL has opened the display; one at a time (Xlib's handlers are the
  // process's). `lastWords` runs inside Xlib when the connection is lost, on the thread that
  // was using it, just before the process ends.
  explicit X11Watch(std::function<void()> lastWords);
  ~X11Watch();
  X11Watch(const X11Watch&) = delete;
  X11Watch& operator=(const X11Watch&) = delete;

  // The window to watch, once it is made, renderer and all (and asks SDL for its
  // SDL_SYSWMEVENTs).
  void Watch(SDL_Window* window);
  // Reads an SDL_SYSWMEVENT: the window's DestroyNotify ends the run even while nothing is
  // drawn on it (a minimised window's frames).
  void Handle(const SDL_Event& event);
  // The window was destroyed: the run must end.
  bool Gone() const;
  // Takes in the answers to every request made so far, while the handlers are still these: SDL
  // puts Xlib's back before it closes the display, and an error still on its way would meet them.
  void Sync();

 private:
  bool active_ = false;  // false for a second watch while one is held
};

}  // namespace frontend
