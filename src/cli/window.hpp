#pragma once
#include "cli/options.hpp"

namespace cli {
// Plays in a window; without a display, says so and names the headless commands.
int RunGameWindow(const Options& o);
// --gl-probe: prints the GL_RENDERER of the GL the window would get on that video driver's
// display (an empty line for none).
int PrintGlRenderer(const std::string& video);
}
