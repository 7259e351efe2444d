#pragma once
#include "cli/options.hpp"

namespace cli {
// Plays in a window; without a display, says so and names the headless commands.
int RunGameWindow(const Options& o);
}
