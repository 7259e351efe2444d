#include "cli/window.hpp"

#include <iostream>

namespace cli {

#ifndef TARNWICK_HAVE_FRONTEND
int RunGameWindow(const Options&) {
  std::cerr << "This build of tarnwick has no window; use \"tarnwick automate\" to play headless.\n";
  return 3;
}
#endif

}  // namespace cli
