#include "automation/simulate.hpp"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/app.hpp"
#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "app/profile.hpp"
#include "automation/autoplayer.hpp"
#include "automation/careless_user.hpp"
#include "automation/duel.hpp"
#include "automation/match_log.hpp"
#include "automation/rules_only.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/folder_lock.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/prefs.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"
#include "robots/robot_level.hpp"

namespace automation {

namespace {
constexpr const char* kScratchPrefix = "tarnwick-sim-";

// Where throwaway folders go: $TMPDIR when it is absolute, as mkdtemp(1) does, else /tmp.
std::string ScratchBase() {
  const char* t = getenv("TMPDIR");
  std::string base = t && t[0] == '/' ? t : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// The pid in "tarnwick-sim-<pid>-XXXXXX" (what ScratchFolder makes), or 0 for any other name.
pid_t ScratchOwner(const std::string& name) {
  const std::string prefix = kScratchPrefix;
  if (name.rfind(prefix, 0) != 0) return 0;
  size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || name.size() != dash + 7) return 0;
  long long pid = 0;
  for (size_t i = prefix.size(); i < dash; ++i) {
    if (!isdigit(static_cast<unsigned char>(name[i])) || pid > 4194304) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (size_t i = dash + 1; i < name.size(); ++i)
    if (!isalnum(static_cast<unsigned char>(name[i]))) return 0;
  return static_cast<pid_t>(pid);
}

// A run killed outright (SIGKILL, a crash, a second SIGINT) cannot delete its folder: the next
// run deletes those of this user whose process is gone and whose lock nobody holds. Only real
// folders of the exact name are touched, never a link, never another user's.
void RemoveAbandonedScratchFolders(const std::string& base) {
  DIR* d = opendir(base.c_str());
  if (!d) return;
  std::vector<std::string> abandoned;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const pid_t owner = ScratchOwner(name);
    if (owner <= 0 || owner == getpid()) continue;
    const std::string full = base + "/" + name;
    struct stat st {};
    if (lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask about
    abandoned.push_back(full);
  }
  closedir(d);
  for (const auto& full : abandoned) {
    // A run of another pid namespace sharing the folder would still hold its lock.
    engine::FolderLock lock;
    if (!lock.Acquire(full)) continue;
    std::error_code ec;
    std::filesystem::remove_all(full, ec);  // removes links inside as links: nothing outside goes
    if (!ec) engine::Log::Info("removed " + full + ", left by a simulation that ended without cleaning up");
  }
}

// Deleted when the run ends, unless the caller named a folder to keep. Every return of
// Simulate passes here, stop signals included: they end the run, not the process.
struct ScratchFolder {
  std::string path;
  std::string error;
  bool owned = false;
  explicit ScratchFolder(const std::string& given) {
    if (!given.empty()) {
      path = given;
      return;
    }
    const std::string base = ScratchBase();
    RemoveAbandonedScratchFolders(base);
    std::string tmpl = base + "/" + kScratchPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (char* p = mkdtemp(tmpl.data())) {
      path = p;
      owned = true;
    } else {
      error = "cannot make a throwaway data folder in " + base + ": " + strerror(errno);
    }
  }
  ~ScratchFolder() {
    if (owned) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  }
};

bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
  double end = engine::Time::realtimeSinceStartup + maxSeconds;
  while (!done()) {
    double left = end - engine::Time::realtimeSinceStartup;
    if (left <= 0) return false;
    engine::Engine::FastForward(std::min(left, 5.0));
  }
  return true;
}

// What the summary reports, taken from each result as it is declared.
struct Summary : MatchObserver {
  std::map<int, int> bidHistogram;
  int64_t pointsA = 0, pointsB = 0;
  int wins = 0;
  int refused = 0;
  int started = 0;
  int settled = 0;
  void OnRefused(int, model::Refusal) override { ++refused; }
  void OnMatchStart(int64_t, int64_t, int) override { ++started; }
  void OnSettled(int64_t) override { ++settled; }
  void OnResult(const model::Match& m) override {
    ++bidHistogram[m.highestBid()];
    pointsA += m.score(0);
    pointsB += m.score(1);
    if (m.UserTeamWon()) ++wins;
  }
  void Print(std::ostream& out, const SimulateResult& result, double seconds) const {
    out << "matches: " << result.matches << "\n";
    if (result.matches > 0) {
      out << "user team win rate: " << (100.0 * result.userTeamWins / result.matches) << "%\n";
      out << "average points: my team " << double(pointsA) / result.matches << ", opponents "
          << double(pointsB) / result.matches << "\n";
      out << "winning bids:";
      for (auto& [bid, n] : bidHistogram) out << " " << bid << "x" << n;
      out << "\n";
    }
    if (refused > 0) out << "moves refused by the rules: " << refused << "\n";
    out << "matches per second: " << (seconds > 0 ? result.matches / seconds : 0.0) << "\n";
  }
};

void NoMatchForChips(std::ostream& out, int64_t chips, int64_t boot) {
  out << "The user has " << chips << " chips and cannot pay the boot of " << boot << "; no match played.\n";
}
void StoppedForChips(std::ostream& out, int64_t chips, int64_t boot, int played) {
  out << "The user has " << chips << " chips left and cannot pay the boot of " << boot << "; stopped after "
      << played << " matches.\n";
}

bool OpenLog(const SimulateOptions& o, MatchLogFile& log, SimulateResult& result, std::ostream& err) {
  if (o.logPath.empty() || log.Open(o.logPath)) return true;
  err << "simulate: " << log.error() << "\n";
  result.logFailed = true;
  return false;
}

// The log's last lines reach the file, and the disk, before the run counts as done; a line lost
// on the way, at any write, makes the run a failure.
void CloseLog(MatchLogFile& log, SimulateResult& result, std::ostream& err) {
  if (!log.isOpen() || log.Close()) return;
  err << "simulate: " << log.error() << "\n";
  result.logFailed = true;
}

SimulateResult SimulateRulesOnly(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
  SimulateResult result;
  const int64_t chips = o.chips ? *o.chips : PlayerDetail{}.chip;
  if (chips < o.boot) {
    NoMatchForChips(out, chips, o.boot);
    result.stoppedForChips = true;
    return result;
  }
  MatchLogFile log;
  if (!OpenLog(o, log, result, err)) return result;
  Summary summary;
  ObserverList events;
  events.Add(&summary);
  // The log's records cost more than the matches: they are made only when written.
  MatchLog matchLog(o.seed);
  matchLog.onMatch = [&](const nlohmann::ordered_json& m) { log.WriteLine(m.dump()); };
  if (log.isOpen()) events.Add(&matchLog);
  auto started = std::chrono::steady_clock::now();
  RulesOnlyTable table(o.seed, o.boot, chips, &events);
  if (o.robots == "strong") table.UseStrongRobots(robots::SearchSeed());
  // A log that lost a line ends the run: the matches after it would be played for nobody.
  while (result.matches < o.matches && !(o.stopRequested && o.stopRequested()) && log.ok()) {
    if (!table.PlayMatch()) {
      StoppedForChips(out, table.chips(), o.boot, result.matches);
      result.stoppedForChips = true;
      break;
    }
    ++result.matches;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  CloseLog(log, result, err);
  result.userTeamWins = summary.wins;
  summary.Print(out, result, seconds);
  return result;
}

}  // namespace

SimulateResult Simulate(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
  robots::SetSearchSeed(o.seed);
  if (o.duel) {
    auto started = std::chrono::steady_clock::now();
    const std::vector<DuelPair> pairs = RunDuel(o.seed, o.deals, o.jobs, {}, o.stopRequested);
    const DuelSummary summary = Summarize(pairs);
    PrintDuel(summary, out);
    // A stop signal ends the duel with the deals played so far: figures of fewer deals than
    // asked must not pass for the whole run's.
    if (summary.pairs < o.deals)
      out << "partial: the figures cover " << summary.pairs << " of " << o.deals
          << " paired deals (the run was stopped)\n";
    out << "seconds: " << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << "\n";
    SimulateResult result;
    result.matches = summary.matches;
    return result;
  }
  // The run's level, whatever the data folder's preference says; the preference again after.
  robots::ForceLevel(o.robots == "strong" ? robots::Level::Strong : robots::Level::Classic);
  struct Unforce {
    ~Unforce() { robots::ForceLevel(std::nullopt); }
  } unforce;
  if (o.table == "none") return SimulateRulesOnly(o, out, err);
  SimulateResult result;
  ScratchFolder folder(o.dataDir);
  if (folder.path.empty()) {
    // An empty folder would boot on the player's own profile.
    err << "simulate: " << folder.error << "\n";
    result.folderInUse = true;
    return result;
  }
  app::BootOptions boot;
  boot.dataDir = folder.path;
  boot.seed = o.seed;
  boot.installServices = o.installServices;
  engine::Audio::SetDevice(std::make_shared<engine::SilentAudioDevice>());
  std::string why;
  if (!app::Boot(boot, &why)) {
    err << "simulate: " << why << "\n";
    result.folderInUse = true;
    return result;
  }
  // Whichever way the run returns, the game is down before the folder it ran in goes.
  struct GameDown {
    ~GameDown() {
      engine::Engine::Reset();
      engine::PlayerPrefs::Close();
    }
  } down;
  if (!RunUntil([] { return engine::Scenes::activeScene() == "Dashboard"; }, 10)) {
    err << "simulate: the lobby never opened\n";
    result.stalled = true;
    return result;
  }
  GameUtility& g = *GameUtility::Inst;
  if (o.chips) g.wallet().Restore(*o.chips, economy::ChipReason::StartingChips);
  if (g._profileInfo.myInfo->chip < o.boot) {
    NoMatchForChips(out, g._profileInfo.myInfo->chip, o.boot);
    result.stoppedForChips = true;
    app::Quit();
    return result;
  }

  MatchLogFile log;
  if (!OpenLog(o, log, result, err)) return result;
  // Counted before anyone who asks how many matches are done hears of a settlement.
  Summary summary;
  g.matchEvents.Add(&summary);
  // The log's records cost more than the matches: they are made only when written.
  MatchLog matchLog(o.seed);
  matchLog.onMatch = [&](const nlohmann::ordered_json& m) { log.WriteLine(m.dump()); };
  if (log.isOpen()) g.matchEvents.Add(&matchLog);
  engine::Node* seat = engine::Engine::PersistentRoot().AddChild("Autoplayer");
  seat->size = {0, 0};
  auto* autoplayer = seat->AddComponent<Autoplayer>();
  g.matchEvents.Add(autoplayer);
  CarelessUser* careless = nullptr;
  if (o.user == "careless") {
    autoplayer->playsTheSeat = false;  // it only takes the next match
    careless = seat->AddComponent<CarelessUser>();
    careless->Seed(o.seed);
  }

  // The autoplayer takes the result popup's next match while more are wanted and affordable.
  const auto stopping = [&] { return o.stopRequested && o.stopRequested(); };
  autoplayer->playAgain = [&] {
    return summary.settled < o.matches && g._profileInfo.myInfo->chip >= o.boot && !stopping() && log.ok();
  };

  auto started = std::chrono::steady_clock::now();
  // Matches come thousands to the second here: the profile is saved on the wall clock, every
  // couple of seconds and at the end, instead of at each of them.
  g.saveOnEveryChange = false;
  auto lastSave = started;
  g._tableInfo.boot_amount = o.boot;
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  if (!g.LoadGameWithTableInfo()) {
    err << "simulate: no table could be seated\n";
    return result;
  }
  int lastSeen = 0;
  while (summary.settled < o.matches) {
    bool progressed = RunUntil([&] { return summary.settled > lastSeen; }, 600);
    if (!progressed) {
      err << "simulate: match " << lastSeen + 1 << " made no progress in ten minutes of game time\n";
      if (getenv("TARNWICK_DEBUG")) {
        for (auto& l : engine::Log::Lines()) err << l << "\n";
        if (auto* ps = PlayingScript::Inst) err << "myturn " << ps->isMyTurn() << " selecting " << ps->isSelectingMode << "\n";
        if (auto* cd = CardDistribution::Inst) err << "bidder " << cd->HighestBidderId() << " table " << cd->DeckCardlist.size() << " users " << cd->UserCards.size() << "\n";
        err << "scene " << engine::Scenes::activeScene() << " time " << engine::Time::time << "\n";
      }
      result.stalled = true;
      break;
    }
    lastSeen = summary.settled;
    if (auto now = std::chrono::steady_clock::now(); now - lastSave >= std::chrono::seconds(2)) {
      g.SaveData();
      lastSave = now;
    }
    if (lastSeen >= o.matches || !log.ok()) break;
    // A stop ends the run between matches; a match whose boot is already taken is played out.
    if (stopping() && summary.started == lastSeen) break;
    if (g._profileInfo.myInfo->chip < o.boot) {
      StoppedForChips(out, g._profileInfo.myInfo->chip, o.boot, lastSeen);
      result.stoppedForChips = true;
      break;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.matches = summary.settled;
  g.matchEvents.Remove(&matchLog);
  g.matchEvents.Remove(&summary);
  g.matchEvents.Remove(autoplayer);
  const int gestures = careless ? careless->gestures() : 0;
  // Whatever was still under way when the last match was counted - a careless tap can start
  // another - goes down with the game, not with the process.
  app::Shutdown();
  engine::Audio::SetDevice(nullptr);
  CloseLog(log, result, err);
  result.userTeamWins = summary.wins;
  if (careless) out << "careless gestures: " << gestures << "\n";
  summary.Print(out, result, seconds);
  return result;
}

}  // namespace automation
