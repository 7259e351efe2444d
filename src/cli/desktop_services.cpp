#include "cli/desktop_services.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_utility.hpp"
#include "cli/signals.hpp"
#include "engine/files.hpp"
#include "engine/folder_lock.hpp"
#include "engine/language.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/desktop/analytics_log.hpp"
#include "platform/desktop/curl_http.hpp"
#include "platform/desktop/dbus.hpp"
#include "platform/desktop/desktop_notify.hpp"
#include "platform/desktop/games_store.hpp"
#include "platform/desktop/house_ads.hpp"
#include "platform/desktop/notification_store.hpp"
#include "platform/desktop/programs.hpp"
#include "platform/desktop/reachability.hpp"
#include "platform/desktop/service_games.hpp"
#include "platform/desktop/settings.hpp"
#include "platform/desktop/url_opener.hpp"
#include "platform/http.hpp"
#include "platform/services.hpp"
#include "platform/toasts.hpp"
#include "services/admob_managar.hpp"
#include "services/analytics_init.hpp"
#include "services/leaderboard_manager.hpp"
#include "services/local_notification_controller.hpp"
#include "services/promotion_feed.hpp"
#ifdef TARNWICK_HAVE_FRONTEND
#include "frontend/sdl/device_service.hpp"
#endif

namespace cli {

namespace {
// A local bus answers in a millisecond or two; one silent for this long is not going to.
constexpr double kBusSeconds = 1;
// How long `notify` waits for a click on the notifications it raised: about as long as a desktop
// shows one before putting it away, and short enough for a timer's one-shot.
constexpr double kPlaySeconds = 5;

std::string PlayerName() {
  const char* user = std::getenv("USER");
  return user && *user ? user : "You";
}

// One notifier for the run: a bus that holds one reminder up is not asked for the next. Only
// `tarnwick notify` offers to start the game from a notification: a running game is on screen.
std::shared_ptr<platform::desktop::DesktopNotifier> Notifier(bool offerPlay) {
  platform::desktop::NotifierOptions bus;
  bus.writeSeconds = kBusSeconds;
  bus.stop = StopRequested;
  bus.offerPlay = offerPlay;
  return std::make_shared<platform::desktop::DesktopNotifier>(bus);
}

std::shared_ptr<platform::desktop::NotificationStore> Reminders(
    const std::shared_ptr<platform::desktop::DesktopNotifier>& notifier, bool toasts) {
  std::vector<platform::desktop::NotificationStore::Deliver> deliver;
  deliver.push_back([notifier](platform::desktop::Reminder& r) { notifier->Send(r); });
  // While the game runs the reminder shows in it as well.
  if (toasts)
    deliver.push_back([](const platform::desktop::Reminder& r) {
      platform::Current().toasts->ShowToast(r.message, 3);
    });
  return std::make_shared<platform::desktop::NotificationStore>(
      engine::Application::persistentDataPath() + "/notifications.json", std::move(deliver));
}

// This very program, as a game of its own, in a session of its own: the desktop's notification
// outlives `notify`, and the game must outlive it too.
bool StartTheGame(const std::string& namedDataDir) {
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // Replaced by an upgrade since it started: the new one is at the same place.
  const std::string deleted = " (deleted)";
  if (self.size() > deleted.size() && self.ends_with(deleted)) self.resize(self.size() - deleted.size());
  if (ec || self.empty()) {
    engine::Log::Warning("notify: the game cannot be started: its own program is not found");
    return false;
  }
  std::vector<std::string> argv{self};
  if (!namedDataDir.empty()) argv.insert(argv.end(), {"--data-dir", namedDataDir});
  std::string why;
  // Run by a systemd unit (the reminders' timer), whose processes all end with it: the game is
  // given a scope of its own, where systemd-run is there to make one.
  if (const char* unit = std::getenv("INVOCATION_ID"); unit && *unit) {
    std::vector<std::string> scoped{"systemd-run", "--user", "--scope", "--quiet", "--"};
    scoped.insert(scoped.end(), argv.begin(), argv.end());
    if (platform::desktop::Start(scoped, true, &why) != 0) {
      engine::Log::Info("notify: the game is started from a notification, in a scope of its own");
      return true;
    }
  }
  if (platform::desktop::Start(argv, true, &why) == 0) {
    engine::Log::Warning("notify: the game cannot be started (" + why + ")");
    return false;
  }
  engine::Log::Info("notify: the game is started from a notification");
  return true;
}
// Made at the first request: setting up libcurl sets up OpenSSL too (its configuration, its
// providers: a few megabytes), and most runs send nothing at all.
class LazyHttpClient : public platform::HttpClient {
 public:
  void Get(const std::string& url, Done done) override { Client().Get(url, std::move(done)); }
  void Post(const std::string& url, const std::string& contentType, const std::string& body, Done done) override {
    Client().Post(url, contentType, body, std::move(done));
  }
  void Poll() override {
    if (client_) client_->Poll();
  }

 private:
  platform::HttpClient& Client() {
    if (!client_) client_ = std::make_unique<platform::desktop::CurlHttpClient>();
    return *client_;
  }
  std::unique_ptr<platform::HttpClient> client_;
};
}  // namespace

void InstallSimulationServices() {
  platform::Services s = platform::Current();
  s.analytics =
      std::make_shared<platform::desktop::AnalyticsLog>(engine::Application::persistentDataPath() + "/analytics.jsonl");
  s.urls = std::make_shared<platform::desktop::DesktopUrlOpener>();
  platform::Install(s);
}

void InstallDesktopServices() {
  namespace desktop = platform::desktop;
  engine::Application::SetInternetReachability(desktop::DetectReachability());
  desktop::SetCurrentSettings(desktop::LoadSettings());
  const desktop::Settings& cfg = desktop::CurrentSettings();

  platform::Services s = platform::Current();
  const std::string folder = engine::Application::persistentDataPath();
#ifdef TARNWICK_HAVE_FRONTEND
  s.toasts = std::make_shared<frontend::SdlToastService>();
#endif
  s.urls = std::make_shared<desktop::DesktopUrlOpener>();
  s.http = std::make_shared<LazyHttpClient>();

  s.analyticsBackend = std::make_shared<desktop::AnalyticsLog>(folder + "/analytics.jsonl");
  s.analytics = std::make_shared<AnalyticsInitService>();

  desktop::HouseAdsOptions ads;
  ads.on = cfg.adsOn;
  ads.rewardAmount = cfg.rewardAmount;
  ads.learnMore = [] {
    if (GameUtility::Inst) GameUtility::Inst->OpenRules();
  };
  s.adNetwork = std::make_shared<desktop::HouseAds>(ads);
  s.ads = std::make_shared<AdmobAdService>();

  desktop::GamesStoreOptions games;
  games.folder = cfg.gamesServiceDir;
  // A data folder of its own (--data-dir: tests, scripts, a second profile) gets a games store
  // of its own too, unless one is named: a throwaway profile must neither be restored from the
  // player's cloud copy nor overwrite it.
  const std::string defaultData = engine::Application::DefaultDataPath();
  if (cfg.gamesServiceDir == desktop::DefaultGamesServiceDir(std::getenv) && folder != defaultData)
    games.folder = folder + "/games-service";
  games.signInOk = cfg.signInOk;
  games.playerName = PlayerName();
  if (!cfg.gamesServiceAddress.empty()) {
    desktop::ServiceGamesOptions service;
    service.address = cfg.gamesServiceAddress;
    service.dataFolder = folder;
    s.gamesPlatform = std::make_shared<desktop::ServiceGames>(service);
  } else {
    s.gamesPlatform = std::make_shared<desktop::GamesStore>(games);
  }
  s.games = std::make_shared<LeaderboardGamesService>();
  s.android = std::make_shared<desktop::DesktopBridge>(LeaderboardManager::kCompanionPackage, cfg.companionInstalled);

  s.notificationPlugin = Reminders(Notifier(false), true);
  s.notifications = std::make_shared<LocalNotificationService>();
  platform::Install(s);

  // The one promotion request of the run, when an endpoint and a token are configured. The
  // token stays in this closure and the request body.
  promotion::Config feed{cfg.promotionUrl, cfg.promotionToken};
  GameUtility::seams.sendPromotionRequest = [feed] {
    if (GameUtility::Inst) promotion::moreGameURL(*GameUtility::Inst, feed);
  };
}

void HideStuckSessionBus() {
  namespace dbus = platform::desktop::dbus;
  const std::string address = dbus::SessionBusAddress();
  // No bus there, or one that refuses us: SDL finds that out at once too.
  auto bus = dbus::Connection::Open(address, dbus::SteadySeconds);
  if (!bus || bus->AwaitHello(kBusSeconds, StopRequested) || bus->Broken()) return;
  // A stop cut the wait short: the run is ending, and SDL must not wait where this did not.
  if (!StopRequested())
    engine::Log::Warning("the session bus at " + address +
                         " does not answer: this run goes without it (no desktop notifications or file chooser)");
  dbus::HideSessionBus();
}

int DeliverDueReminders(const std::string& namedDataDir) {
  const std::string dataDir = namedDataDir.empty() ? engine::Application::DefaultDataPath() : namedDataDir;
  if (dataDir.empty()) return 2;
  engine::Application::SetPersistentDataPath(dataDir);
  // A running game raises its own reminders; two raisers would show one twice.
  engine::FolderLock lock;
  std::string why;
  if (!lock.Acquire(dataDir, &why)) {
    engine::Log::Info("notify: the game is running on " + dataDir + " and raises its reminders itself");
    return 0;
  }
  // Raised in the language the player chose in the game, or else the desktop's.
  engine::PlayerPrefs::Open(dataDir + "/prefs.json");
  engine::language::Use(engine::PlayerPrefs::GetString(engine::language::kPreference));
  engine::PlayerPrefs::Close();
  auto notifier = Notifier(true);
  auto store = Reminders(notifier, false);
  size_t n = store->DeliverDueAt(platform::desktop::NotificationStore::Now());
  engine::Log::Info("notify: " + std::to_string(n) + " reminder(s) raised");
  // The game started from a click takes the folder: it is let go of first.
  lock.Release();
  if (notifier->Offering() && notifier->AwaitPlay(kPlaySeconds)) StartTheGame(namedDataDir);
  return 0;
}

}  // namespace cli
