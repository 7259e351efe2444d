#pragma once
// The analytics service the game logs its usage events to, and the back end under it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace platform {

// The readiness an analytics back end reports for its own dependencies.
enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };
const char* DependencyStatusName(DependencyStatus s);

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void LogEvent(const std::string& name, const std::map<std::string, std::string>& params = {}) = 0;
  // What a back end offers before events may flow; a plain event sink is always ready.
  virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    if (done) done(DependencyStatus::Available);
  }
  virtual void SetAnalyticsCollectionEnabled(bool) {}
  virtual void SetUserProperty(const std::string&, const std::string&) {}
  virtual void SetUserId(const std::string&) {}
  virtual void SetMinimumSessionDuration(int64_t /*ms*/) {}
  virtual void SetSessionTimeoutDuration(int64_t /*ms*/) {}
};

}  // namespace platform
