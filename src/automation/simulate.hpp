#pragma once
// Whole matches at one table in fast-forward: three robots and the autoplayer in the user's
// seat, launched and continued exactly as a player launches and continues them. Each match is
// played from the seed and its own number and handed to the next only who opens it, so a run's
// matches are played on every core (threads at the rules-only table, processes at the full
// table) or in shards on many machines, and put together into the run one table would play.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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
  // Workers playing the matches, or a duel's deals (0: every core). The figures and the log do
  // not depend on how many.
  int jobs = 0;
  // Instead of matches at a table: `deals` paired deals of Classic against Strong robots.
  bool duel = false;
  int deals = 100;
  // Only the matches of shard `shard` (from 1) of `shards`: the run's matches cut into that many
  // runs of consecutive matches. Its log (`logPath`, needed) is a shard log, for Merge.
  int shard = 0, shards = 0;
  // How to start a worker process of this program for the full table's matches: the program and
  // the words before the options, e.g. {"/proc/self/exe", "simulate"}. Empty: the full table
  // plays in this process alone.
  std::vector<std::string> workerCommand;
  // This process is such a worker: it plays the blocks of matches its standard input names and
  // writes them to its standard output, for the process `workerOf`; `workerRecords`: with the
  // matches' log records.
  int workerOf = 0;
  bool workerRecords = false;
  // The host's outside services, installed once the data folder is open (see app::BootOptions).
  std::function<void()> installServices;
  // Asked between matches: true ends the run once the matches under way are settled. Each of
  // the rules-only table's threads and a duel's asks it too, before each match or deal (the full
  // table's worker processes hear the stop as a SIGTERM).
  std::function<bool()> stopRequested;
};

struct SimulateResult {
  int matches = 0;
  int userTeamWins = 0;
  bool stoppedForChips = false;
  bool stalled = false;
  bool folderInUse = false;  // another copy holds the data folder; nothing was played
  bool logFailed = false;    // the match log could not be written in full: the run failed
  bool failed = false;       // a worker failed, or shard logs that do not make one run: the run failed
};

// Runs the matches and prints a summary to `out`; problems go to `err`.
SimulateResult Simulate(const SimulateOptions& options, std::ostream& out, std::ostream& err);

// The shard logs of one run put together: the run's log to `logPath` (when given) and its
// figures to `out`, exactly as the run played whole would have written and printed them.
SimulateResult Merge(const std::vector<std::string>& shardLogs, const std::string& logPath, std::ostream& out,
                     std::ostream& err);

}  // namespace automation
