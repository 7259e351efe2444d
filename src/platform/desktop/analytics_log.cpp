#include "platform/desktop/analytics_log.hpp"

#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/files.hpp"

namespace platform::desktop {

namespace {
// Nothing reads the log back in the game; the cap only keeps a long life from filling the disk.
constexpr size_t kMaxBytes = size_t{64} << 20;
}  // namespace

void AnalyticsLog::LogEvent(const std::string& name, const std::map<std::string, std::string>& params) {
  nlohmann::ordered_json j;
  j["time"] = static_cast<int64_t>(std::time(nullptr));
  j["event"] = name;
  j["params"] = params;
  // Never through a link or into a FIFO, and never past its cap: a refusal is logged there.
  engine::Files::Append(path_, j.dump() + "\n", kMaxBytes);
}

}  // namespace platform::desktop
