#pragma once
// Whole matches at one table in fast-forward: three robots and the autoplayer in the user's
// seat, launched and continued exactly as a player launches and continues them.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace automation {

struct SimulateOptions {
  int matches = 1;
  uint64_t seed = 1;
  int64_t boot = 100;
  std::optional<int64_t> chips;  // the user's balance before the first match
  std::string logPath;           // JSON lines, one per match
  std::string dataDir;           // empty: a throwaway folder
  // Who sits in the user's seat: "robot" (the robots' rules, acting by touch) or "careless"
  // (random presses, taps and drags at any moment).
  std::string user = "robot";
  // "full": the whole table with its animations; "none": the rules and the robots alone.
  std::string table = "full";
  // The robots' level: "classic" or "strong".
  std::string robots = "classic";
  // Instead of matches at a table: `deals` paired deals of Classic against Strong robots on
  // `jobs` threads (0: every core).
  bool duel = false;
  int deals = 100;
  int jobs = 0;
  // The host's outside services, installed once the data folder is open (see app::BootOptions).
  std::function<void()> installServices;
  // Asked between matches: true ends the run once the match under way is settled. A duel asks
  // it from each of its threads, before each deal.
  std::function<bool()> stopRequested;
};

struct SimulateResult {
  int matches = 0;
  int userTeamWins = 0;
  bool stoppedForChips = false;
  bool stalled = false;
  bool folderInUse = false;  // another copy holds the data folder; nothing was played
  bool logFailed = false;    // the match log could not be written in full: the run failed
};

// Runs the matches and prints a summary to `out`; problems go to `err`.
SimulateResult Simulate(const SimulateOptions& options, std::ostream& out, std::ostream& err);

}  // namespace automation
