#pragma once
// Web and store addresses opened outside the game.
#include <string>

namespace platform {

// The game's own page in the desktop's software centre: the one address besides http and https
// ones that is opened outside the game.
inline constexpr const char* kStorePage = "appstream://org.tarnwick.Tarnwick";

// Opens a web or store address outside the game. Only http and https addresses are opened, and
// the game's store page (kStorePage).
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool Open(const std::string& url) = 0;
};

}  // namespace platform
