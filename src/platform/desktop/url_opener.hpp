#pragma once
// Opens web addresses in the desktop's browser.
#include "platform/url_opener.hpp"

namespace platform::desktop {

class DesktopUrlOpener : public UrlOpener {
 public:
  // The address goes to the opener as one argument of its own, never through a shell.
  bool Open(const std::string& url) override;
};

}  // namespace platform::desktop
