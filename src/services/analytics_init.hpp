#pragma once
// The analytics service, set up once and fed the game's usage events.
#include <map>
#include <string>

#include "engine/behaviour.hpp"
#include "platform/analytics.hpp"
#include "platform/services.hpp"

class AnalyticsInit : public engine::Behaviour {
 public:
  static inline AnalyticsInit* Inst = nullptr;

  platform::DependencyStatus dependencyStatus = platform::DependencyStatus::UnavailableOther;
  bool analyticsReady = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // `obj` holds the event's values; without any, the event goes by its name alone.
  void CustomeEvents(const std::string& ename, const std::map<std::string, std::string>& obj = {});

 private:
  platform::AnalyticsService& Backend() const { return *platform::Current().analyticsBackend; }
  void OnDependencies(platform::DependencyStatus status);
};

// The game's analytics calls (platform::AnalyticsService) through the manager.
class AnalyticsInitService : public platform::AnalyticsService {
 public:
  void LogEvent(const std::string& name, const std::map<std::string, std::string>& params) override;
};
