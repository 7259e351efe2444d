#pragma once
// The services in force where a host installs none of its own (simulations, the fuzzer, any
// service a host leaves unset): nothing is shown, sent or kept, and each question gets the
// answer of a service that is there but has nothing to offer, so the game runs on as it would
// without the outside world.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads.hpp"
#include "platform/analytics.hpp"
#include "platform/android_bridge.hpp"
#include "platform/device.hpp"
#include "platform/games.hpp"
#include "platform/http.hpp"
#include "platform/notifications.hpp"
#include "platform/share.hpp"
#include "platform/toasts.hpp"
#include "platform/url_opener.hpp"

namespace platform {

class SilentAnalytics : public AnalyticsService {
 public:
  void LogEvent(const std::string&, const std::map<std::string, std::string>&) override {}
};

class SilentDevice : public DeviceService {
 public:
  void SetScreenSleepAllowed(bool) override {}
  void Vibrate() override {}
};

class SilentShare : public ShareService {
 public:
  void Share(const ShareRequest&) override {}
};

class SilentUrlOpener : public UrlOpener {
 public:
  bool Open(const std::string&) override { return false; }
};

class SilentToasts : public ToastService {
 public:
  void ShowToast(const std::string&, double) override {}
};

// No video is ever ready; the wheel still names what one would pay, the house adverts'
// default reward.
class SilentAds : public AdService {
 public:
  void ShowBanner() override {}
  void DestroyBanner() override {}
  void ShowInterstitial() override {}
  bool IsRewardAvailable() override { return false; }
  void ShowRewardBasedVideo() override {}
  std::optional<int64_t> RewardOnOffer() override { return 500; }
};

class SilentGames : public GamesService {
 public:
  void SocialAuthenticate() override {}
  void AuthenticateANDReport(int64_t) override {}
  void AuthenticateANDShowLeaderboard() override {}
};

class SilentNotifications : public NotificationService {
 public:
  void ScheduleLocalNotification(const std::vector<int64_t>&) override {}
};

// No network: every request fails, at the next Poll, as an unreachable one would.
class SilentHttp : public HttpClient {
 public:
  void Get(const std::string&, Done done) override { pending_.push_back(std::move(done)); }
  void Post(const std::string&, const std::string&, const std::string&, Done done) override {
    pending_.push_back(std::move(done));
  }
  void Poll() override {
    auto due = std::move(pending_);
    pending_.clear();
    HttpResponse r;
    r.error = "no network";
    for (auto& done : due)
      if (done) done(r);
  }

 private:
  std::vector<Done> pending_;
};

// Makes units that never load.
class SilentAdNetwork : public AdNetwork {
 public:
  void Initialize(const std::string&) override {}
  Handle CreateBanner(const std::string&, AdPosition, AdEvents) override { return ++made_; }
  void LoadBanner(Handle, const AdRequest&) override {}
  void DestroyBanner(Handle) override {}
  Handle CreateInterstitial(const std::string&, AdEvents) override { return ++made_; }
  void LoadInterstitial(Handle, const AdRequest&) override {}
  bool IsInterstitialLoaded(Handle) override { return false; }
  void ShowInterstitial(Handle) override {}
  void DestroyInterstitial(Handle) override {}
  void SetRewardedVideoEvents(AdEvents) override {}
  void LoadRewardedVideo(const std::string&, const AdRequest&) override {}
  bool IsRewardedVideoLoaded() override { return false; }
  void ShowRewardedVideo() override {}
  std::optional<double> RewardedVideoAmount() override { return std::nullopt; }

 private:
  Handle made_ = 0;
};

// A games service held in memory for the run: sign-in succeeds, the board shows the user's
// last score, and one slot keeps what was last written to it.
class SilentGamesPlatform : public GamesPlatform {
 public:
  void Initialize(bool, bool) override {}
  bool IsAuthenticated() override { return signedIn_; }
  void Authenticate(std::function<void(bool)> done) override {
    signedIn_ = true;
    if (done) done(true);
  }
  void ReportScore(int64_t score, const std::string&, std::function<void(bool)> done) override {
    lastScore_ = score;
    if (done) done(signedIn_);
  }
  std::vector<LeaderboardEntry> LoadScores(const std::string&, size_t count) override {
    if (!lastScore_ || count == 0) return {};
    return {{"You", *lastScore_, true}};
  }
  void OpenWithAutomaticConflictResolution(const std::string& name, DataSource, ConflictStrategy,
                                           std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override {
    SavedGameMetadata m = metadata_;
    m.filename = name;
    m.isOpen = true;
    if (done) done(SavedGameStatus::Success, m);
  }
  void ReadBinaryData(const SavedGameMetadata&,
                      std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) override {
    if (done) done(SavedGameStatus::Success, slot_);
  }
  void CommitUpdate(const SavedGameMetadata&, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                    std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override {
    slot_ = data;
    if (update.description) metadata_.description = *update.description;
    if (update.playedTimeSeconds) metadata_.totalTimePlayedSeconds = *update.playedTimeSeconds;
    if (done) done(SavedGameStatus::Success, metadata_);
  }

 private:
  bool signedIn_ = false;
  std::optional<int64_t> lastScore_;
  SavedGameMetadata metadata_;
  std::vector<uint8_t> slot_;
};

class SilentNotificationPlugin : public NotificationPlugin {
 public:
  void CallStatic(const std::string&, const std::string&, const std::vector<PluginArg>&) override {}
};

// Every application asked after counts as installed, so that the games service is asked for
// itself.
class SilentAndroidBridge : public AndroidBridge {
 public:
  bool IsAppInstalled(const std::string&) override { return true; }
  int SdkInt() override { return 0; }
};

}  // namespace platform
