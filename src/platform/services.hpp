#pragma once
// Outside services the game asks for, behind interfaces: the desktop build supplies real
// implementations, tests supply fakes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

struct ShareRequest {
  std::string filePath;  // attached picture
  std::string subject;
  std::string text;
};

// The device's share sheet.
class ShareService {
 public:
  virtual ~ShareService() = default;
  virtual void Share(const ShareRequest& request) = 0;
};

// Opens a web or store address outside the game. Only http and https addresses are opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool Open(const std::string& url) = 0;
};

// Short messages over every screen.
class ToastService {
 public:
  virtual ~ToastService() = default;
  virtual void ShowToast(const std::string& text, double seconds) = 0;
};

// Adverts: the banner over a screen, the full-screen one between matches.
class AdService {
 public:
  virtual ~AdService() = default;
  virtual void ShowBanner() = 0;  // at the top right of the screen
  virtual void DestroyBanner() = 0;
  virtual void ShowInterstitial() = 0;
  // Rewarded video: whether one is loaded and ready, and showing it. The chips of a finished
  // video reach the game through `onReward` (the amount the advertising service reports).
  virtual bool IsRewardAvailable() = 0;
  virtual void ShowRewardBasedVideo() = 0;
  std::function<void(int64_t amount)> onReward;
};

// The games service: sign-in, the leaderboard of chip balances.
class GamesService {
 public:
  virtual ~GamesService() = default;
  virtual void SocialAuthenticate() = 0;
  // Reports the balance as the leaderboard score (signing in first when needed).
  virtual void AuthenticateANDReport(int64_t chips) = 0;
  virtual void AuthenticateANDShowLeaderboard() = 0;
};

// Reminders the desktop raises later, even when the game is closed.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // One reminder for each delay, in seconds from now.
  virtual void ScheduleLocalNotification(const std::vector<int64_t>& delays) = 0;
};

// The answer to one HTTP request: `ok` when an answer arrived in time (whatever its status).
struct HttpResponse {
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;  // why it failed, for the log
};

// HTTP requests that never block a frame: a request starts at once and its `done` runs later,
// on the main thread, from Poll, which the frame loop calls every frame.
class HttpClient {
 public:
  using Done = std::function<void(const HttpResponse&)>;
  virtual ~HttpClient() = default;
  virtual void Get(const std::string& url, Done done) = 0;
  virtual void Post(const std::string& url, const std::string& contentType, const std::string& body, Done done) = 0;
  virtual void Poll() = 0;
};

// True for an absolute http or https address with no spaces or control characters: the only
// kind handed to the desktop to open.
bool IsWebAddress(const std::string& url);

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

class RecordingShare : public ShareService {
 public:
  void Share(const ShareRequest& r) override { shared.push_back(r); }
  std::vector<ShareRequest> shared;
};

class RecordingUrlOpener : public UrlOpener {
 public:
  bool Open(const std::string& url) override {
    if (!IsWebAddress(url)) return false;
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

class RecordingToasts : public ToastService {
 public:
  void ShowToast(const std::string& text, double) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

class RecordingAds : public AdService {
 public:
  void ShowBanner() override {
    ++bannersShown;
    bannerUp = true;
  }
  void DestroyBanner() override {
    ++bannersRemoved;
    bannerUp = false;
  }
  void ShowInterstitial() override { ++interstitials; }
  bool IsRewardAvailable() override { return rewardReady; }
  void ShowRewardBasedVideo() override {
    ++rewardVideosShown;
    if (rewardReady && onReward) onReward(rewardAmount);
  }
  bool rewardReady = false;
  int64_t rewardAmount = 500;
  int rewardVideosShown = 0;
  int bannersShown = 0;
  int bannersRemoved = 0;
  int interstitials = 0;
  bool bannerUp = false;
};

class RecordingGames : public GamesService {
 public:
  void SocialAuthenticate() override { ++signIns; }
  void AuthenticateANDReport(int64_t chips) override { reported.push_back(chips); }
  void AuthenticateANDShowLeaderboard() override { ++leaderboardsShown; }
  int signIns = 0;
  std::vector<int64_t> reported;
  int leaderboardsShown = 0;
};

// No network: remembers every request and answers each, at the next Poll, with a failure, or
// with what a test queued for its address.
class RecordingHttp : public HttpClient {
 public:
  struct Request {
    std::string method, url, contentType, body;
  };
  void Get(const std::string& url, Done done) override { Start({"GET", url, "", ""}, std::move(done)); }
  void Post(const std::string& url, const std::string& contentType, const std::string& body, Done done) override {
    Start({"POST", url, contentType, body}, std::move(done));
  }
  void Poll() override {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& [request, done] : due) {
      HttpResponse r;
      if (auto it = answers.find(request.url); it != answers.end())
        r = it->second;
      else
        r.error = "no network";
      if (done) done(r);
    }
  }
  std::vector<Request> requests;
  std::map<std::string, HttpResponse> answers;  // by address

 private:
  void Start(Request r, Done done) {
    requests.push_back(r);
    pending_.emplace_back(std::move(r), std::move(done));
  }
  std::vector<std::pair<Request, Done>> pending_;
};

class RecordingNotifications : public NotificationService {
 public:
  void ScheduleLocalNotification(const std::vector<int64_t>& delays) override { scheduled.push_back(delays); }
  std::vector<std::vector<int64_t>> scheduled;
};

}  // namespace platform
