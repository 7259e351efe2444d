#pragma once
// Analytics on the desktop: one JSON object per line in a file of the data folder, so what a
// run reported can be read back.
#include <string>

#include "platform/analytics.hpp"

namespace platform::desktop {

class AnalyticsLog : public AnalyticsService {
 public:
  explicit AnalyticsLog(std::string path) : path_(std::move(path)) {}
  void LogEvent(const std::string& name, const std::map<std::string, std::string>& params) override;

 private:
  std::string path_;
};

}  // namespace platform::desktop
