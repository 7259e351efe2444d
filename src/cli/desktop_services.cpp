#include "cli/desktop_services.hpp"

#include <memory>

#include "engine/files.hpp"
#include "platform/desktop/analytics_log.hpp"
#include "platform/desktop/url_opener.hpp"
#include "platform/services.hpp"

namespace cli {

void InstallDesktopServices() {
  platform::Services s = platform::Current();
  s.analytics =
      std::make_shared<platform::desktop::AnalyticsLog>(engine::Application::persistentDataPath() + "/analytics.jsonl");
  s.urls = std::make_shared<platform::desktop::DesktopUrlOpener>();
  platform::Install(s);
}

}  // namespace cli
