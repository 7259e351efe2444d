/*
 * Stands in for the outside services: a call stores its arguments in public lists or bumps a
 * counter, and answers come from public fields a test sets beforehand. Timing differs between the
 * fakes. Analytics, reward and saved-game callbacks run inside the call that passes them, HTTP
 * answers wait for Poll, and the ad network never fires its events itself, so a test calls them
 * through the stored unit. Nothing here locks, so calls and checks belong on one thread.
 */
#pragma once
// Fakes of the outside services that remember every call for a test to read, with answers a
// test scripts.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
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

// Remembers events and calls.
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
    // A held check replaces one already held, so only the latest callback can still be answered.
    // Without the hold, the callback runs before this method returns.
    if (holdDependencyCheck)
      pendingCheck = std::move(done);
    else if (done)
      done(status);
  }
  void AnswerDependencies() {
    // Moving the callback to a local first lets it start another held check without overwriting
    // the function that is running. The status is read now, not when the check was asked, so a
    // test may change it in between.
    if (auto done = std::move(pendingCheck)) done(status);
  }
  // The setters share one list of text lines, which keeps their order relative to each other:
  // property "a" set to "b" reads "property a=b". Events go to a list of their own, so the order
  // between an event and a setter is not kept.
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
  // Keeps the latest setting only; repeated calls leave no trace.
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
    // A refused address returns false and is not remembered, so the list holds accepted ones only.
    // The store page is let through by exact match, apart from the web address check.
    if (!IsWebAddress(url) && url != kStorePage) return false;
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

class RecordingToasts : public ToastService {
 public:
  // The duration is dropped; only the text can be checked.
  void ShowToast(const std::string& text, double) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

class RecordingAds : public AdService {
 public:
  void ShowBanner() override {
    // The counter counts calls while the flag holds the present state: two shows in a row give a
    // count of 2 and one banner up. Removing counts even when no banner is up.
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
    // Pays inside the call and leaves rewardReady set, so two shows at 500 pay 500 twice. When no
    // reward is ready the show is still counted but pays nothing.
    if (rewardReady && onReward) onReward(rewardAmount);
  }
  // Answers the amount whether or not a video is ready.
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
    // The waiting list is moved out before any callback runs, so a request started by a callback
    // joins the emptied list and waits for the next Poll instead of disturbing this loop.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& [request, done] : due) {
      HttpResponse r;
      // The lookup happens now, so an answer set after the request but before Poll still counts.
      // It matches the whole address and ignores the method, and it stays in the map for later
      // requests to the same address.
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
    // Copied here because the next line moves the request away; the record exists as soon as the
    // request starts, before any answer.
    requests.push_back(r);
    pending_.emplace_back(std::move(r), std::move(done));
  }
  std::vector<std::pair<Request, Done>> pending_;
};

class RecordingNotifications : public NotificationService {
 public:
  // Each call adds one entry with its whole list, so a call with no delays still shows.
  void ScheduleLocalNotification(const std::vector<int64_t>& delays) override { scheduled.push_back(delays); }
  std::vector<std::vector<int64_t>> scheduled;
};

// An advertising network that loads nothing by itself: a test completes each load, shows and
// closes with the calls below; every call is remembered.
class RecordingAdNetwork : public AdNetwork {
 public:
  // Used for banners, interstitials and the single rewarded video alike. The network itself never
  // sets loaded; a test does, and then calls the matching function in events. Units are built by
  // position, so the order of the fields matters.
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
    // Only notes the request: loaded stays as it was, and an unknown handle is ignored.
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
    // A destroyed interstitial answers false even if its loaded flag is still set.
    return u && u->loaded && !u->destroyed;
  }
  // Notes the handle as given, without looking it up or checking that it is loaded.
  void ShowInterstitial(Handle h) override { interstitialsShown.push_back(h); }
  void DestroyInterstitial(Handle h) override {
    if (Unit* u = Find(h)) u->destroyed = true;
  }
  // There is one rewarded video and it has no handle, so new events replace the earlier ones.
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
    // Searches from the newest back and also finds destroyed units. The pointer leads into the
    // vector, so creating another unit may invalidate it.
    for (auto it = units.rbegin(); it != units.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
  // Handles start at 1, so 0 and negative values find nothing. With two units, handle 2 gives
  // units[1] and handle 3 gives null.
  Unit* Find(Handle h) { return h > 0 && h <= static_cast<Handle>(units.size()) ? &units[static_cast<size_t>(h - 1)] : nullptr; }
  std::string appId;
  // Destroying only marks a unit and never erases it, which keeps the handles of later units
  // valid.
  std::vector<Unit> units;  // handle n is units[n - 1]
  Unit video{"video", "", AdPosition::Center, {}, false, false, {}};
  std::vector<Handle> interstitialsShown;
  int videosShown = 0;
  std::optional<double> videoReward;  // what RewardedVideoAmount answers

 private:
  Handle Add(Unit u) {
    units.push_back(std::move(u));
    // The size after the push is the new handle: the first unit gets 1.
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
    // A failed sign-in also ends an earlier successful one.
    signedIn = signInSucceeds;
    if (done) done(signInSucceeds);
  }
  void ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) override {
    // The score is kept even when signed out; only the callback's answer tells the difference.
    scores.emplace_back(board, score);
    if (done) done(signedIn);
  }
  std::vector<LeaderboardEntry> LoadScores(const std::string&, size_t count) override {
    std::vector<LeaderboardEntry> rows;
    // Gives at most one row, the latest score reported on any board: after 100 and then 50 it
    // shows 50. A count of 0 gives no rows.
    for (auto it = scores.rbegin(); it != scores.rend() && rows.size() < count; ++it) {
      rows.push_back({"You", it->second, true});
      break;
    }
    return rows;
  }
  void OpenWithAutomaticConflictResolution(const std::string& name, DataSource, ConflictStrategy,
                                           std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override {
    ++opens;
    // Works on a copy, so the name and the open flag of this call do not stick to the stored slot.
    // Failed opens are counted too.
    SavedGameMetadata m = slotMetadata;
    m.filename = name;
    m.isOpen = openStatus == SavedGameStatus::Success;
    if (done) done(openStatus, m);
  }
  void ReadBinaryData(const SavedGameMetadata&,
                      std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) override {
    // The bytes are passed along even with a failing status, and by reference to the slot itself,
    // so a commit made inside the callback changes what it is reading.
    if (done) done(readStatus, slot);
  }
  void CommitUpdate(const SavedGameMetadata&, const SavedGameUpdate& update, const std::vector<uint8_t>& data,
                    std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) override {
    slot = data;
    commits.push_back(update);
    // A field absent from the update keeps its earlier value; the bytes above are replaced whole.
    // Commits answer Success whatever openStatus and readStatus say.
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
    // Noted before the throw, so a failed lookup still shows up in the list.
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
  // Counts the checks only; no stored call is delivered.
  void DeliverDue() override { ++deliveryChecks; }
  std::vector<Call> calls;
  int deliveryChecks = 0;
};

}  // namespace platform
