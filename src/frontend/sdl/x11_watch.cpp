#include "frontend/sdl/x11_watch.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.hpp"

namespace frontend {

namespace {

// The handlers are plain functions of the whole process: what they watch is kept here.
struct Watched {
  bool on = false;
  Display* display = nullptr;  // null until the window is known
  ::Window window = 0;
  XErrorHandler previous = nullptr;
  XIOErrorHandler previousIO = nullptr;
  std::function<void()> lastWords;
  bool gone = false;
  // What BadWindow and BadDrawable errors named before the window was known, kept rather than
  // fatal: the window may be destroyed while it is being made, and its id is known only after.
  std::vector<XID> early;
};
Watched watched;

void WindowGone() {
  if (!watched.gone) engine::Log::Info("the window was destroyed by another program: the game quits");
  watched.gone = true;
}

// A request about the window once it is gone fails (BadWindow, BadDrawable, GLXBadDrawable ...,
// each naming the window); so may the few still on their way after that. Any other error is
// what it was before.
int OnError(Display* d, XErrorEvent* e) {
  if (watched.display && d == watched.display && (watched.gone || e->resourceid == watched.window)) {
    WindowGone();
    return 0;
  }
  if (!watched.display && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    watched.early.push_back(e->resourceid);
    return 0;
  }
  return watched.previous ? watched.previous(d, e) : 0;
}

// Xlib cannot go on without its connection (a return has it exit, or spin in the next request
// that needs the socket): the game's quit is said from here, then the process ends.
int OnIOError(Display* d) {
  if (watched.display && d != watched.display) return watched.previousIO ? watched.previousIO(d) : 0;
  engine::Log::Info("the window was cut off from the display: the game saves and quits");
  if (watched.lastWords) watched.lastWords();
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace

X11Watch::X11Watch(std::function<void()> lastWords) {
  if (watched.on) return;
  active_ = true;
  watched = {};
  watched.on = true;
  watched.lastWords = std::move(lastWords);
  watched.previous = XSetErrorHandler(OnError);
  watched.previousIO = XSetIOErrorHandler(OnIOError);
}

X11Watch::~X11Watch() {
  if (!active_) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  // Given back only where nobody has set another since (SDL gives back its own as it closes).
  if (XErrorHandler current = XSetErrorHandler(watched.previous); current != OnError) XSetErrorHandler(current);
  if (XIOErrorHandler current = XSetIOErrorHandler(watched.previousIO); current != OnIOError)
    XSetIOErrorHandler(current);
  watched = {};
}

void X11Watch::Watch(SDL_Window* window) {
  if (!active_) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watched.display = info.info.x11.display;
  watched.window = info.info.x11.window;
  if (std::find(watched.early.begin(), watched.early.end(), watched.window) != watched.early.end()) WindowGone();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11Watch::Handle(const SDL_Event& e) {
  if (!active_ || !watched.display || e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched.window) WindowGone();
}

bool X11Watch::Gone() const { return active_ && watched.gone; }

void X11Watch::Sync() {
  if (active_ && watched.display) XSync(watched.display, False);
}

}  // namespace frontend
