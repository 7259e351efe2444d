#include "platform/services.hpp"

#include <memory>
#include <utility>

#include "platform/silent_services.hpp"

namespace platform {

namespace {
Services& Slot() {
  // Built on first use, so static initializers in other files can already call Current or Install.
  static Services s;
  return s;
}
void FillDefaults(Services& s) {
  if (!s.analytics) s.analytics = std::make_shared<SilentAnalytics>();
  if (!s.device) s.device = std::make_shared<SilentDevice>();
  if (!s.share) s.share = std::make_shared<SilentShare>();
  if (!s.urls) s.urls = std::make_shared<SilentUrlOpener>();
  if (!s.toasts) s.toasts = std::make_shared<SilentToasts>();
  if (!s.ads) s.ads = std::make_shared<SilentAds>();
  if (!s.games) s.games = std::make_shared<SilentGames>();
  if (!s.notifications) s.notifications = std::make_shared<SilentNotifications>();
  if (!s.http) s.http = std::make_shared<SilentHttp>();
  if (!s.adNetwork) s.adNetwork = std::make_shared<SilentAdNetwork>();
  if (!s.gamesPlatform) s.gamesPlatform = std::make_shared<SilentGamesPlatform>();
  if (!s.notificationPlugin) s.notificationPlugin = std::make_shared<SilentNotificationPlugin>();
  if (!s.analyticsBackend) s.analyticsBackend = std::make_shared<SilentAnalytics>();
  if (!s.android) s.android = std::make_shared<SilentAndroidBridge>();
}
}  // namespace

Services& Current() {
  // Needed before any Install, and when a caller nulls a member through the returned reference.
  FillDefaults(Slot());
  return Slot();
}

void Install(Services services) {
  // The whole set is replaced, not merged: installing only ads swaps an earlier http for a new
  // silent one.
  FillDefaults(services);
  Slot() = std::move(services);
}

}  // namespace platform
