/*
 * Keeps one set of services for the process and fills its empty members with recording ones, both
 * on installing and on each fetch. It also holds the address test that the URL openers apply
 * before they open anything.
 */
#include "platform/services.hpp"

#include <cctype>

namespace platform {

namespace {
Services& Slot() {
  static Services s;
  return s;
}
void FillDefaults(Services& s) {
  if (!s.analytics) s.analytics = std::make_shared<RecordingAnalytics>();
  if (!s.device) s.device = std::make_shared<RecordingDevice>();
  if (!s.share) s.share = std::make_shared<RecordingShare>();
  if (!s.urls) s.urls = std::make_shared<RecordingUrlOpener>();
  if (!s.toasts) s.toasts = std::make_shared<RecordingToasts>();
  if (!s.ads) s.ads = std::make_shared<RecordingAds>();
  if (!s.games) s.games = std::make_shared<RecordingGames>();
  if (!s.notifications) s.notifications = std::make_shared<RecordingNotifications>();
  if (!s.http) s.http = std::make_shared<RecordingHttp>();
  if (!s.adNetwork) s.adNetwork = std::make_shared<RecordingAdNetwork>();
  if (!s.gamesPlatform) s.gamesPlatform = std::make_shared<RecordingGamesPlatform>();
  if (!s.notificationPlugin) s.notificationPlugin = std::make_shared<RecordingNotificationPlugin>();
  // A separate object from `analytics`: events recorded by one do not show in the other.
  if (!s.analyticsBackend) s.analyticsBackend = std::make_shared<RecordingAnalytics>();
  if (!s.android) s.android = std::make_shared<RecordingAndroidBridge>();
}
}  // namespace

const char* DependencyStatusName(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "UnavailableOther";
}

bool IsWebAddress(const std::string& url) {
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::string head = lower(url.substr(0, 8));
  size_t rest;
  if (head.rfind("https://", 0) == 0)
    rest = 8;
  else if (head.rfind("http://", 0) == 0)
    rest = 7;
  else
    return false;
  if (url.size() <= rest || url[rest] == '/' ) return false;
  // Unsigned, so UTF-8 bytes from 0x80 up pass instead of comparing as negative.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

Services& Current() {
  FillDefaults(Slot());
  return Slot();
}

// Replaces the whole set: a member left null gets a new recording service, not the one installed
// before.
void Install(Services services) {
  FillDefaults(services);
  Slot() = std::move(services);
}

}  // namespace platform
