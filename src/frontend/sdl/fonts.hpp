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

// A font for characters the game's typeface lacks (CJK in a name or a translation): the one
// fontconfig would fall back on for all of `missing`, with its face's index in the file. Empty
// `file` where no installed font has every one of them.
struct FallbackFont {
  std::string file;
  int index = 0;
};
FallbackFont FallbackFor(const std::u32string& missing, bool bold);

// Where the renderer reads the fonts: the folder fontconfig names, or the build's default
// when it names none.
std::string DefaultFontDirectory();

}  // namespace frontend
