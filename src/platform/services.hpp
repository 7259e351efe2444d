#pragma once
// The outside services the game asks for, in force for the whole process: the desktop build
// installs real implementations, tests install fakes, and whatever is left unset answers with
// a silent default. Each service's interface has a header of its own beside this one.
#include <memory>

namespace platform {

class AnalyticsService;
class DeviceService;
class ShareService;
class UrlOpener;
class ToastService;
class AdService;
class GamesService;
class NotificationService;
class HttpClient;
class AdNetwork;
class GamesPlatform;
class NotificationPlugin;
class AndroidBridge;

struct Services {
  std::shared_ptr<AnalyticsService> analytics;
  std::shared_ptr<DeviceService> device;
  std::shared_ptr<ShareService> share;
  std::shared_ptr<UrlOpener> urls;
  std::shared_ptr<ToastService> toasts;
  std::shared_ptr<AdService> ads;
  std::shared_ptr<GamesService> games;
  std::shared_ptr<NotificationService> notifications;
  std::shared_ptr<HttpClient> http;
  // What the game's own managers stand on (services/): the advertising network, the games
  // service's calls, the notification plug-in, the analytics back end, the OS bridges.
  std::shared_ptr<AdNetwork> adNetwork;
  std::shared_ptr<GamesPlatform> gamesPlatform;
  std::shared_ptr<NotificationPlugin> notificationPlugin;
  std::shared_ptr<AnalyticsService> analyticsBackend;
  std::shared_ptr<AndroidBridge> android;
};

// The services in force; every member is always set (silent defaults until a host installs
// its own).
Services& Current();
void Install(Services services);

}  // namespace platform
