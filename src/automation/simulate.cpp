#include "automation/simulate.hpp"

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/prctl.h>

#include "app/profile.hpp"
#include "automation/duel.hpp"
#include "automation/full_table.hpp"
#include "automation/match_ledger.hpp"
#include "automation/match_log.hpp"
#include "automation/match_workers.hpp"
#include "automation/rules_only.hpp"
#include "automation/shard_log.hpp"
#include "engine/folder_lock.hpp"
#include "engine/log.hpp"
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

// The worker processes of a run killed outright are told of it by the kernel and end at once, but
// not in the same instant: each holds its own folder's lock until it is gone, and is waited for
// a moment so that nothing is still writing into the folder while it is removed.
bool WorkersGone(const std::string& run) {
  std::error_code ec;
  std::vector<std::unique_ptr<engine::FolderLock>> held;
  for (const auto& e : std::filesystem::directory_iterator(run, ec)) {
    if (e.is_symlink() || !e.is_directory() || e.path().filename().string().rfind("worker-", 0) != 0) continue;
    auto lock = std::make_unique<engine::FolderLock>();
    bool got = false;
    for (int tries = 0; tries < 300 && !(got = lock->Acquire(e.path().string())); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!got) return false;
    held.push_back(std::move(lock));
  }
  return !ec;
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
    if (!WorkersGone(full)) continue;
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

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int64_t StartingChips(const SimulateOptions& o) { return o.chips ? *o.chips : PlayerDetail{}.chip; }

int Jobs(const SimulateOptions& o) { return o.jobs > 0 ? o.jobs : EveryCore(); }

// Blocks small enough for every worker to have a few, large enough that the matches played
// again from the seats that may open a block cost little.
int64_t BlockSize(int64_t matches, int jobs, int64_t least, int64_t most) {
  const int64_t share = (matches + 4 * jobs - 1) / (4 * static_cast<int64_t>(jobs));
  return std::clamp(share, least, most);
}
// A block of records is held whole until its turn: smaller blocks keep a logged run's memory low.
constexpr int64_t kRulesOnlyBlockLeast = 64, kRulesOnlyBlockMost = 4096, kRulesOnlyLoggedBlockMost = 1024;
constexpr int64_t kFullTableBlockLeast = 16, kFullTableBlockMost = 512, kFullTableMatchesAWorker = 500;

// What the run's end says: the figures, and a problem in the order of the matches.
void Report(const MatchLedger& ledger, SimulateResult& result, std::ostream& out, std::ostream& err, double seconds,
            bool careless, bool stopped) {
  result.matches = static_cast<int>(ledger.counted());
  result.userTeamWins = ledger.wins();
  result.stoppedForChips = ledger.stoppedForChips();
  if (!ledger.broken().empty()) {
    err << "simulate: " << ledger.broken() << "\n";
    result.failed = true;
  }
  ledger.Print(out, seconds, careless, stopped);
}

// The run's table in `dataDir`; `neverShort`: its chips are worked out elsewhere.
FullTableSetup SetupFor(const SimulateOptions& o, const std::string& dataDir, bool records, bool neverShort) {
  FullTableSetup setup;
  setup.seed = o.seed;
  setup.boot = o.boot;
  setup.chips = o.chips;
  setup.user = o.user;
  setup.dataDir = dataDir;
  setup.records = records;
  setup.neverShort = neverShort;
  setup.installServices = o.installServices;
  return setup;
}

// Boots the table's game; false, with the result saying why, when it cannot play.
bool Opened(FullTable& table, SimulateResult& result, std::ostream& err) {
  switch (table.Open(err)) {
    case FullTable::Opened::FolderInUse:
      result.folderInUse = true;
      return false;
    case FullTable::Opened::Stalled:
      result.stalled = true;
      return false;
    case FullTable::Opened::Ok:
      break;
  }
  return true;
}

// One worker's rules-only table: any match of the run, on its own.
struct RulesOnlyWorker {
  RulesOnlyWorker(const SimulateOptions& o, bool withRecords)
      : log(o.seed), records(withRecords), table(o.seed, o.boot, profile_limits::kMaxChips, records ? &log : nullptr),
        boot(o.boot) {
    if (o.robots == "strong") table.UseStrongRobots(robots::SearchSeed());
    // The log's records cost more than the matches: they are made only when kept.
    if (records) log.onMatch = [this](const nlohmann::ordered_json& m) { line = m.dump(); };
  }
  RulesOnlyWorker(const RulesOnlyWorker&) = delete;
  RulesOnlyWorker& operator=(const RulesOnlyWorker&) = delete;
  PlayedMatch Play(const BlockPlan::Order& order) {
    // The chips are the run's to work out: here they only have to pay the boot.
    if (!economy::Covers(table.chips(), boot)) table.SetChips(profile_limits::kMaxChips);
    log.NumberNext(order.number);
    table.PlayMatch(order.number, order.firstTurn);
    const model::Match& m = table.match();
    PlayedMatch p;
    p.firstTurn = order.firstTurn & 3;
    p.nextFirstTurn = m.firstTurn();
    p.userTeamWon = m.UserTeamWon();
    p.points = {m.score(0), m.score(1)};
    p.highestBid = m.highestBid();
    if (records) p.record = WithoutChips(line);
    return p;
  }
  MatchLog log;
  std::string line;
  bool records;
  RulesOnlyTable table;
  int64_t boot;
};

// Plays the blocks in this process's one game, one after another.
bool PlayBlocksHere(FullTable& table, const std::vector<BlockRequest>& blocks, const BlockSink& sink,
                    const std::function<bool()>& stop, std::ostream& err) {
  size_t at = 0;
  BlockRunner runner([&]() -> std::optional<BlockRequest> {
    if (at >= blocks.size()) return std::nullopt;
    return blocks[at++];
  },
                     sink, stop);
  const bool played = table.Play([&] { return runner.Next(); }, [&](PlayedMatch&& m) { runner.Took(std::move(m)); },
                                 stop, err);
  runner.Finish();
  return played;
}

// The worker processes' data folders, inside the run's own throwaway folder.
std::vector<std::string> WorkerFolders(const std::string& base, int jobs, size_t blocks, std::ostream& err) {
  std::vector<std::string> dirs;
  for (int k = 0; k < jobs && dirs.size() < blocks; ++k) {
    std::string dir = base + "/worker-" + std::to_string(k + 1);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      err << "simulate: cannot make the folder " << dir << ": " << strerror(errno) << "\n";
      return {};
    }
    dirs.push_back(std::move(dir));
  }
  return dirs;
}

std::vector<std::string> WorkerCommand(const SimulateOptions& o, bool records) {
  std::vector<std::string> c = o.workerCommand;
  c.insert(c.end(), {"--table", "full", "--seed", std::to_string(o.seed), "--boot", std::to_string(o.boot), "--user",
                     o.user, "--robots", o.robots, "--worker", std::to_string(getpid())});
  if (records) c.push_back("--worker-records");
  return c;
}

using PlayBlocks = std::function<bool(const std::vector<BlockRequest>&, const BlockSink&)>;

// A shard: the blocks of its matches played from every seat that may open them, written to its log.
SimulateResult PlayShard(const SimulateOptions& o, const std::vector<BlockRequest>& blocks, const PlayBlocks& play,
                         std::ostream& out, std::ostream& err) {
  SimulateResult result;
  MatchLogFile log;
  if (!OpenLog(o, log, result, err)) return result;
  ShardHeader header;
  header.shard = o.shard;
  header.shards = o.shards;
  header.matches = o.matches;
  std::tie(header.first, header.last) = ShardRange(o.matches, o.shard, o.shards);
  header.seed = o.seed;
  header.boot = o.boot;
  header.chips = StartingChips(o);
  header.table = o.table;
  header.robots = o.robots;
  header.user = o.user;
  auto started = std::chrono::steady_clock::now();
  ShardLogWriter writer(log, header);
  const bool played = play(blocks, [&](BlockResult&& b) { return writer.Block(b); });
  const double seconds = SecondsSince(started);
  writer.End(seconds);
  CloseLog(log, result, err);
  if (!played) result.failed = true;
  writer.Print(out, seconds);
  result.matches = static_cast<int>(writer.through() - header.first + 1);
  return result;
}

SimulateResult SimulateRulesOnly(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
  const int jobs = Jobs(o);
  const bool records = !o.logPath.empty();
  const int64_t most = records ? kRulesOnlyLoggedBlockMost : kRulesOnlyBlockMost;
  const auto stopping = [&] { return o.stopRequested && o.stopRequested(); };
  const auto makePlayer = [&]() -> MatchPlayer {
    auto worker = std::make_shared<RulesOnlyWorker>(o, records);
    return [worker](const BlockPlan::Order& order) { return worker->Play(order); };
  };
  const auto onThreads = [&](const std::vector<BlockRequest>& blocks, const BlockSink& sink) {
    PlayOnThreads(blocks, jobs, makePlayer, sink, stopping);
    return true;
  };
  if (o.shards > 0) {
    const auto [first, last] = ShardRange(o.matches, o.shard, o.shards);
    return PlayShard(o, CutIntoBlocks(first, last, BlockSize(last - first + 1, jobs, kRulesOnlyBlockLeast, most)),
                     onThreads, out, err);
  }
  SimulateResult result;
  const int64_t chips = StartingChips(o);
  if (!economy::Covers(chips, o.boot)) {
    NoMatchForChips(out, chips, o.boot);
    result.stoppedForChips = true;
    return result;
  }
  MatchLogFile log;
  if (!OpenLog(o, log, result, err)) return result;
  MatchLedger ledger(o.matches, o.boot, chips, &log);
  auto started = std::chrono::steady_clock::now();
  const auto blocks = CutIntoBlocks(1, o.matches, BlockSize(o.matches, jobs, kRulesOnlyBlockLeast, most));
  if (jobs == 1 || blocks.size() == 1) {
    RulesOnlyWorker table(o, records);
    while (!ledger.done() && !stopping()) ledger.Take(table.Play({ledger.counted() + 1, ledger.opener()}));
  } else {
    onThreads(blocks, [&](BlockResult&& b) { return ledger.TakeBlock(b); });
  }
  const double seconds = SecondsSince(started);
  CloseLog(log, result, err);
  Report(ledger, result, out, err, seconds, false, stopping());
  return result;
}

SimulateResult SimulateFullTable(const SimulateOptions& o, std::ostream& out, std::ostream& err) {
  SimulateResult result;
  const auto stopping = [&] { return o.stopRequested && o.stopRequested(); };
  const bool careless = o.user == "careless";
  // A profile kept in a folder of the player's own is played one match after another.
  const auto [first, last] = o.shards > 0 ? ShardRange(o.matches, o.shard, o.shards) : std::pair<int64_t, int64_t>{1, o.matches};
  int jobs = o.dataDir.empty() && !o.workerCommand.empty() ? Jobs(o) : 1;
  // A worker's start (a whole game's boot) costs about a thousand matches: unless told how many,
  // a run takes no more workers than have a good share of matches each.
  if (o.jobs <= 0) jobs = static_cast<int>(std::clamp<int64_t>((last - first + 1) / kFullTableMatchesAWorker, 1, jobs));
  const auto blocks =
      CutIntoBlocks(first, last, BlockSize(last - first + 1, jobs, kFullTableBlockLeast, kFullTableBlockMost));
  const bool inProcesses = jobs > 1 && (o.shards > 0 || blocks.size() > 1);
  ScratchFolder folder(o.dataDir);
  if (folder.path.empty()) {
    // An empty folder would boot on the player's own profile.
    err << "simulate: " << folder.error << "\n";
    result.folderInUse = true;
    return result;
  }
  const bool records = !o.logPath.empty();
  std::optional<FullTable> table;
  if (!inProcesses) {
    table.emplace(SetupFor(o, folder.path, records, o.shards > 0));
    if (!Opened(*table, result, err)) return result;
  }
  const auto inWorkers = [&](const std::vector<BlockRequest>& blocks, const BlockSink& sink) {
    if (table) return PlayBlocksHere(*table, blocks, sink, stopping, err);
    const auto dirs = WorkerFolders(folder.path, jobs, blocks.size(), err);
    return !dirs.empty() && PlayInProcesses(blocks, WorkerCommand(o, records), dirs, sink, stopping, err);
  };
  if (o.shards > 0) {
    result = PlayShard(o, blocks, inWorkers, out, err);
    if (table && table->stalled()) result.stalled = true;
    return result;
  }
  const int64_t chips = table ? table->chips() : StartingChips(o);
  if (!economy::Covers(chips, o.boot)) {
    NoMatchForChips(out, chips, o.boot);
    result.stoppedForChips = true;
    return result;
  }
  MatchLogFile log;
  if (!OpenLog(o, log, result, err)) return result;
  MatchLedger ledger(o.matches, o.boot, chips, &log);
  auto started = std::chrono::steady_clock::now();
  if (table) {
    const auto next = [&]() -> std::optional<BlockPlan::Order> {
      if (ledger.done() || stopping()) return std::nullopt;
      return BlockPlan::Order{ledger.counted() + 1, ledger.opener()};
    };
    if (!table->Play(next, [&](PlayedMatch&& m) { ledger.Take(m); }, stopping, err)) result.stalled = true;
    table->Close();
  } else {
    if (!inWorkers(blocks, [&](BlockResult&& b) { return ledger.TakeBlock(b); })) result.failed = true;
  }
  const double seconds = SecondsSince(started);
  CloseLog(log, result, err);
  Report(ledger, result, out, err, seconds, careless, stopping());
  return result;
}

// A worker process of a full table's run: plays the blocks of matches it is asked for.
SimulateResult ServeAsWorker(const SimulateOptions& o, std::ostream& err) {
  SimulateResult result;
  // It lives no longer than the run it plays for: with the run gone nothing it could still write
  // has a reader, so it ends at once rather than shut down.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Its run names its folder; without one it would boot on the player's own profile.
  if (getppid() != o.workerOf || o.dataDir.empty()) {
    err << "simulate: --worker is for the worker processes a run starts itself\n";
    result.failed = true;
    return result;
  }
  const auto stopping = [&] { return o.stopRequested && o.stopRequested(); };
  // Its reader gone, a worker ends as at a stop: its game goes down and its folder with it.
  signal(SIGPIPE, SIG_IGN);
  FullTable table(SetupFor(o, o.dataDir, o.workerRecords, true));
  if (!Opened(table, result, err)) return result;
  const bool played = ServeBlocks(
      STDIN_FILENO, STDOUT_FILENO,
      [&](const std::function<std::optional<BlockPlan::Order>()>& next, const std::function<void(PlayedMatch&&)>& took) {
        return table.Play(next, took, stopping, err);
      },
      stopping);
  if (!played) result.stalled = true;
  return result;
}

}  // namespace

SimulateResult Merge(const std::vector<std::string>& shardLogs, const std::string& logPath, std::ostream& out,
                     std::ostream& err) {
  SimulateResult result;
  struct Shard {
    std::string path;
    ShardHeader header;
    std::ifstream in;
  };
  std::vector<Shard> shards(shardLogs.size());
  const auto fail = [&](const std::string& why) {
    err << "simulate merge: " << why << "\n";
    result.failed = true;
    return result;
  };
  for (size_t i = 0; i < shardLogs.size(); ++i) {
    Shard& s = shards[i];
    s.path = shardLogs[i];
    s.in.open(s.path);
    if (!s.in) return fail("cannot read the shard log " + s.path + ": " + strerror(errno));
    std::string line, why;
    std::getline(s.in, line);
    auto header = ShardHeader::Parse(line, why);
    if (!header) return fail("cannot use " + s.path + ": " + why);
    s.header = *header;
  }
  std::sort(shards.begin(), shards.end(), [](const Shard& a, const Shard& b) { return a.header.shard < b.header.shard; });
  const ShardHeader& run = shards.front().header;
  for (size_t i = 0; i < shards.size(); ++i) {
    const ShardHeader& h = shards[i].header;
    if (!h.SameRun(run)) return fail(shards[i].path + " is a shard of another run than " + shards.front().path);
    if (i > 0 && h.shard == shards[i - 1].header.shard)
      return fail("shard " + std::to_string(h.shard) + " of " + std::to_string(h.shards) + " is given twice: " +
                  shards[i - 1].path + " and " + shards[i].path);
  }
  for (int k = 1, i = 0; k <= run.shards; ++k) {
    if (i < static_cast<int>(shards.size()) && shards[static_cast<size_t>(i)].header.shard == k)
      ++i;
    else
      return fail("shard " + std::to_string(k) + " of " + std::to_string(run.shards) + " is missing");
  }
  if (!economy::Covers(run.chips, run.boot)) {
    NoMatchForChips(out, run.chips, run.boot);
    result.stoppedForChips = true;
    return result;
  }
  // The log is emptied as it is opened: it must be none of the logs it is made of.
  struct stat logStat {};
  if (!logPath.empty() && ::stat(logPath.c_str(), &logStat) == 0)
    for (const Shard& s : shards) {
      struct stat shardStat {};
      if (::stat(s.path.c_str(), &shardStat) == 0 && shardStat.st_dev == logStat.st_dev &&
          shardStat.st_ino == logStat.st_ino)
        return fail("the log " + logPath + " is the shard log " + s.path + " itself");
    }
  SimulateOptions o;
  o.logPath = logPath;
  MatchLogFile log;
  if (!OpenLog(o, log, result, err)) return result;
  MatchLedger ledger(run.matches, run.boot, run.chips, &log);
  double seconds = 0;
  for (Shard& s : shards)
    if (auto end = ShardEnd::OfFile(s.path)) seconds += end->seconds;
  std::string cut;  // the shard log that ended before its shard's last match
  for (Shard& s : shards) {
    // A shard killed outright leaves its log without its last line, and maybe a line torn.
    const bool ended = ShardEnd::OfFile(s.path).has_value();
    BlockReader reader;
    std::string line;
    bool taking = true;
    while (taking && !ledger.done() && std::getline(s.in, line) && !ShardEnd::Is(line)) {
      if (!reader.Line(line)) {
        if (ended) return fail("cannot use " + s.path + ": " + reader.error());
        break;
      }
      while (auto b = reader.Take())
        if (!ledger.TakeBlock(*b)) {
          taking = false;
          break;
        }
    }
    if (ledger.done()) break;
    if (!ended || ledger.counted() < s.header.last) {
      cut = s.path;
      break;
    }
  }
  CloseLog(log, result, err);
  if (!cut.empty()) {
    err << "simulate merge: the shard log " << cut << " ends after match " << ledger.counted()
        << ": its shard was not played to its end\n";
    result.failed = true;
  }
  Report(ledger, result, out, err, seconds, run.user == "careless", !cut.empty());
  return result;
}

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
    out << "seconds: " << SecondsSince(started) << "\n";
    SimulateResult result;
    result.matches = summary.matches;
    return result;
  }
  // The run's level, whatever the data folder's preference says; the preference again after.
  robots::ForceLevel(o.robots == "strong" ? robots::Level::Strong : robots::Level::Classic);
  struct Unforce {
    ~Unforce() { robots::ForceLevel(std::nullopt); }
  } unforce;
  if (o.workerOf > 0) return ServeAsWorker(o, err);
  if (o.table == "none") return SimulateRulesOnly(o, out, err);
  return SimulateFullTable(o, out, err);
}

}  // namespace automation
