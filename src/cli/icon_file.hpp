#pragma once
#include <string>

namespace cli {

// Writes the game's icon, `size` pixels square, to `path` as PNG: the build runs this to make
// the desktop's hicolor icons from the very art the window shows. Returns the exit status.
int WriteIcon(int size, const std::string& path);

}  // namespace cli
