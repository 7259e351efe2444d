#pragma once
// Outside services the game asks for, behind interfaces: the desktop build supplies real
// implementations, tests supply fakes.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void LogEvent(const std::string& name, const std::map<std::string, std::string>& params = {}) = 0;
};

// The device the game runs on: screen sleep, multi-touch, vibration.
class DeviceService {
 public:
  virtual ~DeviceService() = default;
  virtual void SetScreenSleepAllowed(bool allowed) = 0;
  virtual void Vibrate() = 0;
};

struct Services {
  std::shared_ptr<AnalyticsService> analytics;
  std::shared_ptr<DeviceService> device;
};

// The services in force; every member is always set (silent defaults until a host installs
// its own).
Services& Current();
void Install(Services services);

// Remembers events and calls; the headless default, and what tests read.
class RecordingAnalytics : public AnalyticsService {
 public:
  struct Event {
    std::string name;
    std::map<std::string, std::string> params;
  };
  void LogEvent(const std::string& name, const std::map<std::string, std::string>& params) override {
    events.push_back({name, params});
  }
  std::vector<Event> events;
};

class RecordingDevice : public DeviceService {
 public:
  void SetScreenSleepAllowed(bool allowed) override { screenSleepAllowed = allowed; }
  void Vibrate() override { ++vibrations; }
  bool screenSleepAllowed = true;
  int vibrations = 0;
};

}  // namespace platform
