#pragma once
// Opens web addresses in the desktop's browser, and the game's store page (platform::kStorePage)
// in the desktop's software centre where one is installed to handle it.
#include <functional>
#include <string>
#include <vector>

#include "platform/url_opener.hpp"

namespace platform::desktop {

struct UrlOpenerOptions {
  std::vector<std::string> opener = {"xdg-open"};  // given the address as one more word
  // Prints the desktop file of the software centre that opens appstream: addresses, or nothing.
  std::vector<std::string> storeHandler = {"xdg-mime", "query", "default", "x-scheme-handler/appstream"};
  double storeHandlerSeconds = 2;
  // Says a store page cannot be opened here; a toast by default.
  std::function<void(const std::string&)> tell;
};

class DesktopUrlOpener : public UrlOpener {
 public:
  static constexpr const char* kNoSoftwareCentre = "No software centre is installed to rate Tarnwick";

  explicit DesktopUrlOpener(UrlOpenerOptions options = {});
  // The address goes to the opener as one argument of its own, never through a shell. Any other
  // address than a web one or the game's store page is refused.
  bool Open(const std::string& url) override;

 private:
  bool Start(const std::string& url);
  UrlOpenerOptions options_;
};

}  // namespace platform::desktop
