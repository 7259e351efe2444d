// Does to the game's window, from a connection of its own, what another X client may do:
// destroys the window (XDestroyWindow) or cuts the game's connection (XKillClient, as
// `xdotool windowkill` and a window manager's "force quit" do). Only a window on screen
// (mapped) is touched, as a person would see it.
//
// usage: x11_poke destroy|kill TITLE
// exit status: 0 done; 2 no such window on screen (yet); 1 no display, or a usage error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Windows come and go while the tree is walked: a request about one gone fails, harmlessly.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool Viewable(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The first window on screen named `title` at or below `w`, depth first.
Window Find(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match && Viewable(d, w)) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) found = Find(d, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "destroy") != 0 && std::strcmp(argv[1], "kill") != 0)) {
    std::fprintf(stderr, "usage: x11_poke destroy|kill TITLE\n");
    return 1;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_poke: no display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window w = Find(d, DefaultRootWindow(d), argv[2]);
  if (!w) {
    XCloseDisplay(d);
    return 2;
  }
  if (std::strcmp(argv[1], "destroy") == 0)
    XDestroyWindow(d, w);
  else
    XKillClient(d, w);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
