#pragma once
// The game's typeface, found the way the desktop finds fonts (fontconfig), not at a folder
// fixed when the program was built.
#include <string>

namespace frontend {

struct GameFontFiles {
  std::string regular;  // DejaVu Sans
  std::string bold;     // DejaVu Sans Bold
  std::string error;    // set when either is not installed; names the missing font
  bool ok() const { return error.empty(); }
  // The folder both are read from (the renderer and the art look for the files by name there).
  std::string directory() const;
};

// Asked once; later calls return the same answer.
const GameFontFiles& GameFonts();

// Where the renderer reads the fonts: the folder fontconfig names, or the build's default
// when it names none.
std::string DefaultFontDirectory();

}  // namespace frontend
