#include "automation/simulate.hpp"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "app/app.hpp"
#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "automation/autoplayer.hpp"
#include "automation/match_log.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/prefs.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "match/playing_script.hpp"

namespace automation {

namespace {
// Deleted when the run ends, unless the caller named a folder to keep.
struct ScratchFolder {
  std::string path;
  bool owned = false;
  explicit ScratchFolder(const std::string& given) {
    if (!given.empty()) {
      path = given;
      return;
    }
    char tmpl[] = "/tmp/tarnwick-sim-XXXXXX";
    if (char* p = mkdtemp(tmpl)) {
      path = p;
      owned = true;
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
}  // namespace

SimulateResult Simulate(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
  SimulateResult result;
  ScratchFolder folder(o.dataDir);
  app::BootOptions boot;
  boot.dataDir = folder.path;
  boot.seed = o.seed;
  engine::Audio::SetDevice(std::make_shared<engine::SilentAudioDevice>());
  app::Boot(boot);
  if (!RunUntil([] { return engine::Scenes::activeScene() == "Dashboard"; }, 10)) {
    err << "simulate: the lobby never opened\n";
    result.stalled = true;
    return result;
  }
  GameUtility& g = *GameUtility::Inst;
  if (o.chips) g._profileInfo.myInfo->chip = *o.chips;
  if (g._profileInfo.myInfo->chip < o.boot) {
    out << "The user has " << g._profileInfo.myInfo->chip << " chips and cannot pay the boot of " << o.boot
        << "; no match played.\n";
    result.stoppedForChips = true;
    app::Quit();
    return result;
  }

  std::ofstream log;
  if (!o.logPath.empty()) {
    log.open(o.logPath, std::ios::trunc);
    if (!log) {
      err << "simulate: cannot write the log " << o.logPath << "\n";
      return result;
    }
  }
  MatchLog matchLog(o.seed);
  ObserverList observers;
  observers.Add(&matchLog);
  engine::Node* seat = engine::Engine::PersistentRoot().AddChild("Autoplayer");
  seat->size = {0, 0};
  auto* autoplayer = seat->AddComponent<Autoplayer>();
  observers.Add(autoplayer);
  CardDistribution::observer = &observers;

  std::map<int, int> bidHistogram;
  int64_t pointsA = 0, pointsB = 0;
  matchLog.onMatch = [&](const nlohmann::ordered_json& m) {
    if (log) log << m.dump() << '\n';
    ++bidHistogram[m["highest_bid"].get<int>()];
    pointsA += m["score"][0].get<int64_t>();
    pointsB += m["score"][1].get<int64_t>();
    if (m["user_team_won"].get<bool>()) ++result.userTeamWins;
  };
  // The autoplayer takes the result popup's next match while more are wanted and affordable.
  autoplayer->playAgain = [&] {
    return matchLog.matches() < o.matches && g._profileInfo.myInfo->chip >= o.boot;
  };

  auto started = std::chrono::steady_clock::now();
  g._tableInfo.boot_amount = o.boot;
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  if (!g.LoadGameWithTableInfo()) {
    err << "simulate: no table could be seated\n";
    CardDistribution::observer = nullptr;
    return result;
  }
  int lastSeen = 0;
  while (matchLog.matches() < o.matches) {
    bool progressed = RunUntil([&] { return matchLog.matches() > lastSeen; }, 600);
    if (!progressed) {
      err << "simulate: match " << lastSeen + 1 << " made no progress in ten minutes of game time\n";
      if (getenv("TARNWICK_DEBUG")) {
        for (auto& l : engine::Log::Lines()) err << l << "\n";
        if (auto* ps = PlayingScript::Inst) err << "myturn " << ps->isMyTurn << " selecting " << ps->isSelectingMode << "\n";
        if (auto* cd = CardDistribution::Inst) err << "bidder " << cd->HighestBidderId << " table " << cd->DeckCardlist.size() << " users " << cd->UserCards.size() << "\n";
        err << "scene " << engine::Scenes::activeScene() << " time " << engine::Time::time << "\n";
      }
      result.stalled = true;
      break;
    }
    lastSeen = matchLog.matches();
    if (lastSeen >= o.matches) break;
    if (g._profileInfo.myInfo->chip < o.boot) {
      out << "The user has " << g._profileInfo.myInfo->chip << " chips left and cannot pay the boot of " << o.boot
          << "; stopped after " << lastSeen << " matches.\n";
      result.stoppedForChips = true;
      break;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.matches = matchLog.matches();
  CardDistribution::observer = nullptr;
  app::Quit();

  out << "matches: " << result.matches << "\n";
  if (result.matches > 0) {
    out << "user team win rate: " << (100.0 * result.userTeamWins / result.matches) << "%\n";
    out << "average points: my team " << double(pointsA) / result.matches << ", opponents "
        << double(pointsB) / result.matches << "\n";
    out << "winning bids:";
    for (auto& [bid, n] : bidHistogram) out << " " << bid << "x" << n;
    out << "\n";
  }
  out << "matches per second: " << (seconds > 0 ? result.matches / seconds : 0.0) << "\n";
  return result;
}

}  // namespace automation
