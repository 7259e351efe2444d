#include "platform/desktop/url_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "engine/log.hpp"
#include "platform/http.hpp"

extern char** environ;

namespace platform::desktop {

bool DesktopUrlOpener::Open(const std::string& url) {
  if (!IsWebAddress(url)) {
    engine::Log::Warning("refused to open an address that is not http or https");
    return false;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    engine::Log::Warning("no browser could be started for " + url);
    return false;
  }
  // Some desktops keep the opener running as long as the browser: never wait for it here,
  // only collect the ones that have finished.
  static std::vector<pid_t> running;
  running.push_back(pid);
  std::erase_if(running, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
  return true;
}

}  // namespace platform::desktop
