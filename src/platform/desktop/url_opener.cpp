/*
 * Hands an address to an external opener program. Web addresses go straight to it; the store page
 * goes only after a query program has named a handler, and anything else is refused. True means
 * the opener was started, not that a page appeared.
 */
#include "platform/desktop/url_opener.hpp"

#include <utility>

#include "engine/log.hpp"
#include "platform/desktop/programs.hpp"
#include "platform/http.hpp"
#include "platform/services.hpp"
#include "platform/toasts.hpp"

namespace platform::desktop {

DesktopUrlOpener::DesktopUrlOpener(UrlOpenerOptions options) : options_(std::move(options)) {
  // The toast service is looked up when the message is shown, not when the opener is built.
  if (!options_.tell) options_.tell = [](const std::string& text) { platform::Current().toasts->ShowToast(text, 3); };
}

bool DesktopUrlOpener::Open(const std::string& url) {
  if (IsWebAddress(url)) return Start(url);
  if (url != kStorePage) {
    engine::Log::Warning("refused to open an address that is not http or https");
    return false;
  }
  // xdg-open hands an address no program claims to the browser, which cannot show it: without
  // a software centre the player hears so from the game instead.
  const std::optional<std::string> handler = OutputOf(options_.storeHandler, options_.storeHandlerSeconds);
  // Output of blanks or a lone newline counts as no handler, the same as no output at all.
  const bool found = handler && handler->find_first_not_of(" \t\r\n") != std::string::npos;
  if (!found) {
    engine::Log::Info("no software centre handles appstream: addresses");
    options_.tell(kNoSoftwareCentre);
    return false;
  }
  return Start(url);
}

bool DesktopUrlOpener::Start(const std::string& url) {
  std::vector<std::string> argv = options_.opener;
  argv.push_back(url);
  std::string why;
  // The qualified name is needed because the member Start hides the free one; a result of 0 means
  // nothing was started.
  if (platform::desktop::Start(argv, false, &why) == 0) {
    engine::Log::Warning("nothing could be started to open " + url + " (" + why + ")");
    return false;
  }
  return true;
}

}  // namespace platform::desktop
