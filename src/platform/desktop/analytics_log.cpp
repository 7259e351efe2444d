#include "platform/desktop/analytics_log.hpp"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace platform::desktop {

void AnalyticsLog::LogEvent(const std::string& name, const std::map<std::string, std::string>& params) {
  nlohmann::ordered_json j;
  j["time"] = static_cast<int64_t>(std::time(nullptr));
  j["event"] = name;
  j["params"] = params;
  std::FILE* f = std::fopen(path_.c_str(), "a");
  if (!f) {
    engine::Log::Warning("analytics: cannot append to " + path_);
    return;
  }
  std::string line = j.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

}  // namespace platform::desktop
