#pragma once
// Web and store addresses opened outside the game.
#include <string>

namespace platform {

// Opens a web or store address outside the game. Only http and https addresses are opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool Open(const std::string& url) = 0;
};

}  // namespace platform
