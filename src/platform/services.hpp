#pragma once
// Outside services the game asks for, behind interfaces: the desktop build supplies real
// implementations, tests supply fakes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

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

// The game's own page in the desktop's software centre: the one address besides http and https
// ones that is opened outside the game.
inline constexpr const char* kStorePage = "appstream://org.tarnwick.Tarnwick";

// Opens a web or store address outside the game. Only http and https addresses are opened, and
// the game's store page (kStorePage).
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
  // The whole chips a finished rewarded video will pay, when the advertising service tells
  // them ahead (the reward configured for its unit); nullopt when it does not.
  virtual std::optional<int64_t> RewardOnOffer() = 0;
  std::function<void(int64_t amount)> onReward;
};

// The advertising network under the game's advert manager: units loaded by id, each reporting
// its events later, on the main thread.
struct AdRequest {
  std::vector<std::string> testDevices;
  std::vector<std::string> keywords;
  std::string gender;    // "male", "female" or empty
  std::string birthday;  // YYYY-MM-DD or empty
  std::optional<bool> childDirected;
  std::map<std::string, std::string> extras;
};
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
struct AdEvents {
  std::function<void()> loaded;
  std::function<void(const std::string& message)> failed;
  std::function<void()> opening;
  std::function<void()> started;  // rewarded videos only
  std::function<void(const std::string& type, double amount)> rewarded;  // rewarded videos only
  std::function<void()> closed;
  std::function<void()> leftApplication;
};
class AdNetwork {
 public:
  using Handle = int;  // 0 is no unit
  virtual ~AdNetwork() = default;
  virtual void Initialize(const std::string& appId) = 0;
  // A banner shows itself once loaded, until destroyed.
  virtual Handle CreateBanner(const std::string& unitId, AdPosition position, AdEvents events) = 0;
  virtual void LoadBanner(Handle banner, const AdRequest& request) = 0;
  virtual void DestroyBanner(Handle banner) = 0;
  virtual Handle CreateInterstitial(const std::string& unitId, AdEvents events) = 0;
  virtual void LoadInterstitial(Handle interstitial, const AdRequest& request) = 0;
  virtual bool IsInterstitialLoaded(Handle interstitial) = 0;
  virtual void ShowInterstitial(Handle interstitial) = 0;
  virtual void DestroyInterstitial(Handle interstitial) = 0;
  // The network's single rewarded-video object.
  virtual void SetRewardedVideoEvents(AdEvents events) = 0;
  virtual void LoadRewardedVideo(const std::string& unitId, const AdRequest& request) = 0;
  virtual bool IsRewardedVideoLoaded() = 0;
  virtual void ShowRewardedVideo() = 0;
  // The reward the rewarded video's unit is configured to pay, as the network would report it
  // at the end of a video; nullopt when the network does not say ahead.
  virtual std::optional<double> RewardedVideoAmount() = 0;
};

// The games service's own calls under the game's leaderboard manager. Every answer arrives
// later or at once, always on the main thread.
enum class SavedGameStatus { Success, BadInputError, AuthenticationError, TimeoutError, InternalError };
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
enum class ConflictStrategy { UseLongestPlaytime, UseOriginal, UseUnmerged, UseMostRecentlySaved };
struct SavedGameMetadata {
  std::string filename;
  std::string description;
  int64_t totalTimePlayedSeconds = 0;
  int64_t lastModifiedUnix = 0;
  bool isOpen = false;
  int64_t revision = 0;  // which stored copy this handle opened
};
struct SavedGameUpdate {
  std::optional<std::string> description;
  std::optional<int64_t> playedTimeSeconds;
};
struct LeaderboardEntry {
  std::string player;
  int64_t score = 0;
  bool isLocalUser = false;
};
class GamesPlatform {
 public:
  virtual ~GamesPlatform() = default;
  virtual void Initialize(bool savedGamesEnabled, bool debugLog) = 0;
  virtual bool IsAuthenticated() = 0;
  virtual void Authenticate(std::function<void(bool success)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) = 0;
  // The board's rows, best first; the game draws its own screen of them.
  virtual std::vector<LeaderboardEntry> LoadScores(const std::string& leaderboardId, size_t count) = 0;
  virtual void OpenWithAutomaticConflictResolution(
      const std::string& filename, DataSource source, ConflictStrategy strategy,
      std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) = 0;
  virtual void ReadBinaryData(const SavedGameMetadata& game,
                              std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) = 0;
  virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameUpdate& update,
                            const std::vector<uint8_t>& data,
                            std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) = 0;
};

// The operating system's small answers: whether another application is installed and the
// platform's API level. A failing lookup throws.
class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  virtual bool IsAppInstalled(const std::string& packageName) = 0;
  virtual int SdkInt() = 0;
};

// The notification plug-in: static calls by class and method name with plain arguments.
using PluginArg = std::variant<int32_t, int64_t, std::string>;
class NotificationPlugin {
 public:
  virtual ~NotificationPlugin() = default;
  virtual void CallStatic(const std::string& className, const std::string& method,
                          const std::vector<PluginArg>& args) = 0;
  // Raises the reminders whose time has come.
  virtual void DeliverDue() {}
  // Seconds until the next pending reminder is due (0 when one is due now); none when nothing
  // is pending, so a running game keeps no timer for reminders it does not have.
  virtual std::optional<double> SecondsUntilNextDue() { return std::nullopt; }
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
  // Answers the dependency check at once with `status`, or keeps the answer back for a test
  // to give with AnswerDependencies.
  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override {
    if (holdDependencyCheck)
      pendingCheck = std::move(done);
    else if (done)
      done(status);
  }
  void AnswerDependencies() {
    if (auto done = std::move(pendingCheck)) done(status);
  }
  void SetAnalyticsCollectionEnabled(bool on) override { calls.push_back(std::string("collection ") + (on ? "on" : "off")); }
  void SetUserProperty(const std::string& k, const std::string& v) override { calls.push_back("property " + k + "=" + v); }
  void SetUserId(const std::string& id) override { calls.push_back("user " + id); }
  void SetMinimumSessionDuration(int64_t ms) override { calls.push_back("minimum session " + std::to_string(ms)); }
  void SetSessionTimeoutDuration(int64_t ms) override { calls.push_back("session timeout " + std::to_string(ms)); }
  std::vector<Event> events;
  std::vector<std::string> calls;
  DependencyStatus status = DependencyStatus::Available;
  bool holdDependencyCheck = false;
  std::function<void(DependencyStatus)> pendingCheck;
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
    if (!IsWebAddress(url) && url != kStorePage) return false;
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
  std::optional<int64_t> RewardOnOffer() override { return rewardAmount; }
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

// An advertising network that loads nothing by itself: a test completes each load, shows and
// closes with the calls below; every call is remembered.
class RecordingAdNetwork : public AdNetwork {
 public:
  struct Unit {
    std::string kind, unitId;
    AdPosition position = AdPosition::Top;
    AdEvents events;
    bool loaded = false, destroyed = false;
    std::vector<AdRequest> loads;
  };
  void Initialize(const std::string& id) override { appId = id; }
  Handle CreateBanner(const std::string& unitId, AdPosition position, AdEvents events) override {
    return Add({"banner", unitId, position, std::move(events), false, false, {}});
  }
  void LoadBanner(Handle h, const AdRequest& r) override {
    if (Unit* u = Find(h)) u->loads.push_back(r);
  }
  void DestroyBanner(Handle h) override {
    if (Unit* u = Find(h)) u->destroyed = true;
  }
  Handle CreateInterstitial(const std::string& unitId, AdEvents events) override {
    return Add({"interstitial", unitId, AdPosition::Center, std::move(events), false, false, {}});
  }
  void LoadInterstitial(Handle h, const AdRequest& r) override {
    if (Unit* u = Find(h)) u->loads.push_back(r);
  }
  bool IsInterstitialLoaded(Handle h) override {
    Unit* u = Find(h);
    return u && u->loaded && !u->destroyed;
  }
  void ShowInterstitial(Handle h) override { interstitialsShown.push_back(h); }
  void DestroyInterstitial(Handle h) override {
    if (Unit* u = Find(h)) u->destroyed = true;
  }
  void SetRewardedVideoEvents(AdEvents events) override { video.events = std::move(events); }
  void LoadRewardedVideo(const std::string& unitId, const AdRequest& r) override {
    video.unitId = unitId;
    video.loads.push_back(r);
  }
  bool IsRewardedVideoLoaded() override { return video.loaded; }
  void ShowRewardedVideo() override { ++videosShown; }
  std::optional<double> RewardedVideoAmount() override { return videoReward; }

  // The last banner or interstitial made, or null.
  Unit* Last(const std::string& kind) {
    for (auto it = units.rbegin(); it != units.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
  Unit* Find(Handle h) { return h > 0 && h <= static_cast<Handle>(units.size()) ? &units[static_cast<size_t>(h - 1)] : nullptr; }
  std::string appId;
  std::vector<Unit> units;  // handle n is units[n - 1]
  Unit video{"video", "", AdPosition::Center, {}, false, false, {}};
  std::vector<Handle> interstitialsShown;
  int videosShown = 0;
  std::optional<double> videoReward;  // what RewardedVideoAmount answers

 private:
  Handle Add(Unit u) {
    units.push_back(std::move(u));
    return static_cast<Handle>(units.size());
  }
};

// A games service held in memory: sign-in answers `signInSucceeds`; one slot per name, whose
// opens and reads answer with the status a test sets.
class RecordingGamesPlatform : public GamesPlatform {
 public:
  void Initialize(bool savedGames, bool debug) override {
    savedGamesEnabled = savedGames;
    debugLog = debug;
    ++initializations;
  }
  bool IsAuthenticated() override { return signedIn; }
  void Authenticate(std::function<void(bool)> done) override {
    ++signInRequests;
    signedIn = signInSucceeds;
    if (done) done(signInSucceeds);
  }
  void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) override {
    scores.emplace_back(board, score);
    if (done) done(signedIn);
  }
  std::vector<LeaderboardEntry> LoadScores(const std::string&, size_t count) override {
    std::vector<LeaderboardEntry> rows;
    for (auto it = scores.rbegin(); it != scores.rend() && rows.size() < count; ++it) {
      rows.push_back({"You", it->second, true});
      break;
    }
    return rows;
  }
  void OpenWithAutomaticConflictResolution(const std::string& name, DataSource, ConflictStrategy,
                                           std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override {
    ++opens;
    SavedGameMetadata m = slotMetadata;
    m.filename = name;
    m.isOpen = openStatus == SavedGameStatus::Success;
    if (done) done(openStatus, m);
  }
  void ReadBinaryData(const SavedGameMetadata&,
                      std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) override {
    if (done) done(readStatus, slot);
  }
  void CommitUpdate(const SavedGameMetadata&, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                    std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override {
    slot = data;
    commits.push_back(update);
    if (update.description) slotMetadata.description = *update.description;
    if (update.playedTimeSeconds) slotMetadata.totalTimePlayedSeconds = *update.playedTimeSeconds;
    if (done) done(SavedGameStatus::Success, slotMetadata);
  }
  bool signInSucceeds = true;
  bool signedIn = false;
  bool savedGamesEnabled = false, debugLog = false;
  int initializations = 0, signInRequests = 0, opens = 0;
  SavedGameStatus openStatus = SavedGameStatus::Success;
  SavedGameStatus readStatus = SavedGameStatus::Success;
  SavedGameMetadata slotMetadata;
  std::vector<uint8_t> slot;
  std::vector<SavedGameUpdate> commits;
  std::vector<std::pair<std::string, int64_t>> scores;
};

class RecordingAndroidBridge : public AndroidBridge {
 public:
  bool IsAppInstalled(const std::string& packageName) override {
    asked.push_back(packageName);
    if (!failure.empty()) throw std::runtime_error(failure);
    return installed;
  }
  int SdkInt() override { return 0; }
  bool installed = true;
  std::string failure;  // non-empty: the lookup throws this
  std::vector<std::string> asked;
};

class RecordingNotificationPlugin : public NotificationPlugin {
 public:
  struct Call {
    std::string className, method;
    std::vector<PluginArg> args;
  };
  void CallStatic(const std::string& className, const std::string& method, const std::vector<PluginArg>& args) override {
    calls.push_back({className, method, args});
  }
  void DeliverDue() override { ++deliveryChecks; }
  std::vector<Call> calls;
  int deliveryChecks = 0;
};

}  // namespace platform
