/*
 * Brings up the analytics backend once its dependency check has answered, then forwards named
 * events to it. Start asks for the check, the answer lands in OnDependencies, and an Available
 * status leads to the backend's set-up and to analyticsReady. Events that come before that flag is
 * set, or while there is no network, are dropped, not queued.
 */
#include "services/analytics_init.hpp"

#include <nlohmann/json.hpp>

#include "app/game_utility.hpp"
#include "engine/log.hpp"

namespace Log = engine::Log;

void AnalyticsInit::Awake() {
  Inst = this;
  engine::DontDestroyOnLoad(&node());
}

void AnalyticsInit::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void AnalyticsInit::Start() {
  // The answer may come after this object is gone, so the callback holds a Ref and tests it before
  // use.
  engine::Ref<AnalyticsInit> self(this);
  Backend().CheckAndFixDependencies([self](platform::DependencyStatus status) {
    if (self) self->OnDependencies(status);
  });
}

void AnalyticsInit::OnDependencies(platform::DependencyStatus status) {
  dependencyStatus = status;
  if (status != platform::DependencyStatus::Available) {
    Log::Error(std::string("Could not resolve all analytics dependencies: ") + platform::DependencyStatusName(status));
    return;
  }
  Log::Info("Enabling data collection.");
  Backend().SetAnalyticsCollectionEnabled(true);
  Log::Info("Set user properties.");
  Backend().SetUserProperty("sign_up_method", "Google");
  Backend().SetUserId("gayj_nlrp_277");
  Backend().SetMinimumSessionDuration(10 * 1000);
  Backend().SetSessionTimeoutDuration(30 * 60 * 1000);
  // Set last, so CustomeEvents lets nothing through before the user and the session lengths are in
  // place.
  analyticsReady = true;
}

void AnalyticsInit::CustomeEvents(const std::string& ename, const std::map<std::string, std::string>& obj) {
  GameUtility* g = GameUtility::Inst;
  if (!g || !g->internetAvail() || !analyticsReady) return;
  if (obj.empty()) {
    Backend().LogEvent(ename, {});
    return;
  }
  nlohmann::json data = nlohmann::json::object();
  for (const auto& [k, v] : obj) data[k] = v;
  // The whole map travels as one parameter: level = 3 arrives as data = {"level":"3"}. Invalid
  // UTF-8 is replaced, as dump would otherwise throw.
  Backend().LogEvent(ename, {{"data", data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}});
}

void AnalyticsInitService::LogEvent(const std::string& name, const std::map<std::string, std::string>& params) {
  if (AnalyticsInit::Inst) AnalyticsInit::Inst->CustomeEvents(name, params);
}
