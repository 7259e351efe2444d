#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <iostream>
#include <string>
#include <vector>

#include "game/app.hpp"
#include "assets/decks.hpp"
#include "app/game_utility.hpp"
#include "automation/driver.hpp"
#include "automation/match_log.hpp"
#include "automation/simulate.hpp"
#include "cli/desktop_services.hpp"
#include "cli/account_command.hpp"
#include "cli/checks.hpp"
#include "cli/history_command.hpp"
#include "cli/icon_file.hpp"
#include "cli/online_command.hpp"
#include "cli/options.hpp"
#include "cli/signals.hpp"
#include "cli/window.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "robots/robot_level.hpp"
#ifdef TARNWICK_HAVE_FRONTEND
#include "assets/raster.hpp"
#include "frontend/sdl/fonts.hpp"
#include "frontend/sdl/renderer.hpp"
#include "frontend/sdl/window.hpp"
#endif

namespace {

int RunAutomate(const cli::Options& o) {
  // The script first: a name mistyped is told before any profile is opened.
  std::ifstream file;
  std::istream* in = &std::cin;
  if (!o.script.empty() && o.script != "-") {
    // A folder opens for reading like a file, and then reads as nothing at all.
    std::error_code ec;
    if (std::filesystem::is_directory(o.script, ec)) {
      std::cerr << "tarnwick: cannot read the script " << o.script << ": it is a folder\n";
      return cli::kExitFailed;
    }
    file.open(o.script);
    if (!file) {
      std::cerr << "tarnwick: cannot read the script " << o.script << ": " << std::strerror(errno) << "\n";
      return cli::kExitFailed;
    }
    in = &file;
  }
#ifdef TARNWICK_HAVE_FRONTEND
  // Screenshots need the face the window uses; without it they show no text, and say so in the log.
  if (const auto& fonts = frontend::GameFonts(); fonts.ok()) assets::SetFontDirectory(fonts.directory());
#endif
  app::BootOptions boot;
  boot.dataDir = o.dataDir;
  boot.seed = o.seed;
  boot.now = o.now;
  boot.installServices = cli::InstallDesktopServices;
  std::string why;
  if (!app::Boot(boot, &why)) {
    std::cerr << "tarnwick: " << why << "\n";
    return cli::kExitDataFolder;
  }
  engine::Log::Info("automate: data folder " + engine::Application::persistentDataPath());
  // Each settled match's line is added to the log, numbered after the matches the profile has
  // settled: the sessions of one profile, run one after another, write one log.
  automation::MatchLog log(o.seed.value_or(0));
  std::ofstream logFile;
  if (!o.log.empty()) {
    logFile.open(o.log, std::ios::app);
    if (!logFile) {
      std::cerr << "tarnwick: cannot write the log " << o.log << ": " << std::strerror(errno) << "\n";
      app::Shutdown();
      return cli::kExitFailed;
    }
    if (GameUtility* g = GameUtility::Inst) {
      const auto& settled = g->history.records();
      log.NumberNext(settled.empty() ? 1 : static_cast<int64_t>(settled.back().seq) + 1);
      log.onMatch = [&logFile](const nlohmann::ordered_json& line) { logFile << line.dump() << '\n' << std::flush; };
      g->matchEvents.Add(&log);
    }
  }
  automation::Driver driver;
#ifdef TARNWICK_HAVE_FRONTEND
  if (o.screenshotWidth > 0) {
    automation::Driver::screenshot = [w = o.screenshotWidth, h = o.screenshotHeight](const std::string& path) {
      engine::Image image = frontend::RenderToImage(w, h);
      return !image.Empty() && engine::Files::Write(path, engine::EncodePNG(image));
    };
  } else {
    automation::Driver::screenshot = [](const std::string& path) { return frontend::WriteScreenshot(path); };
  }
#endif
  std::string line;
  while (!driver.quitRequested() && !cli::StopRequested() && automation::ReadLine(*in, line)) {
    std::string answer = driver.Execute(line);
    if (!answer.empty()) std::cout << answer << std::endl;
  }
  // A read that failed is no end of the script: whatever came after it was never run. (Standard
  // input reads through stdio, which keeps the error; a stop signal interrupting it is none.)
  const bool readFailed = in->bad() || (in == &std::cin && std::ferror(stdin) && !cli::StopRequested());
  // The end of the script, or a stop signal, is the end of the session: quit as the
  // application quits, which saves.
  if (GameUtility* g = GameUtility::Inst) g->matchEvents.Remove(&log);
  app::Shutdown();
  if (readFailed) {
    std::cerr << "tarnwick: cannot read the script " << (in == &file ? o.script : std::string("on standard input"))
              << " to its end: a read failed\n";
    return cli::kExitFailed;
  }
  return cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  cli::InstallStopSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::Options o = cli::Parse(args);
  if (!o.error.empty()) {
    std::cerr << "tarnwick: " << o.error << "\n" << cli::Usage() << "Try \"tarnwick --help\" for more.\n";
    return cli::kExitUsage;
  }
  if (o.help) {
    std::cout << cli::Help();
    return cli::OutputWritten(cli::kExitOk);
  }
  if (o.version) {
    std::cout << "tarnwick " << TARNWICK_VERSION << "\n";
    return cli::OutputWritten(cli::kExitOk);
  }
  if (o.listDecks) {
    for (const assets::DeckInfo& d : assets::ListDecks()) std::cout << d.name << "\t" << d.folder << "\n";
    return cli::OutputWritten(cli::kExitOk);
  }
  if (!o.deck.empty()) {
    if (!assets::FindDeck(o.deck)) {
      std::cerr << "tarnwick: there is no card deck \"" << o.deck << "\" (\"tarnwick --list-decks\" lists them)\n";
      return cli::kExitUsage;
    }
    assets::CardDecks::Shared().SetRunDeck(o.deck);
  }
  std::string logProblem;
  auto level = cli::LogLevelFor(o, std::getenv("TARNWICK_LOG"), logProblem);
  if (!logProblem.empty()) std::cerr << "tarnwick: " << logProblem << "\n";
  if (o.writeIcon) return cli::WriteIcon(o.iconSize, o.iconPath);
  if (!o.glProbe.empty()) return cli::PrintGlRenderer(o.glProbe);
  // The Strong robots' searches start from the run's seed, so a seeded game replays exactly.
  if (o.seed) robots::SetSearchSeed(*o.seed);
  // The game and automate keep the player's profile: with no folder named and none in the
  // environment there is nowhere it would be found again. simulate makes a throwaway one.
  if (o.command != "simulate" && o.dataDir.empty() && engine::Application::DefaultDataPath().empty()) {
    std::cerr << "tarnwick: " << engine::Application::NoDataPathMessage() << "\n";
    return cli::kExitUsage;
  }
  if (level) engine::Log::SetEchoLevel(*level);
  // `tarnwick notify [--data-dir DIR]`: what a user timer runs.
  if (o.command == "notify") return cli::DeliverDueReminders(o.dataDir);
  if (o.command == "account")
    return cli::OutputWritten(cli::RunAccount(o.accountAction, o.accountCode, o.dataDir, std::cout, std::cerr));
  if (o.command == "online") return cli::OutputWritten(cli::RunOnline(o, std::cout, std::cerr));
  if (o.command == "history")
    return cli::OutputWritten(cli::PrintHistory(o.dataDir.empty() ? engine::Application::DefaultDataPath() : o.dataDir,
                                                o.csv, std::cout, std::cerr));
  if (o.command == "automate") return cli::OutputWritten(cli::SessionSaved(RunAutomate(o)));
  if (o.command == "simulate" && o.merge) {
    std::string why;
    if (!o.log.empty() && !cli::CanWriteFile(o.log, why)) {
      std::cerr << "tarnwick: cannot write the log " << o.log << ": " << why << "\n";
      return cli::kExitFailed;
    }
    auto r = automation::Merge(o.shardLogs, o.log, std::cout, std::cerr);
    return cli::OutputWritten(r.failed || r.logFailed ? cli::kExitFailed : cli::kExitOk);
  }
  if (o.command == "simulate") {
    automation::SimulateOptions s;
    s.matches = o.matches;
    s.seed = o.seed.value_or(1);
    s.boot = o.boot;
    s.chips = o.chips;
    s.logPath = o.log;
    s.dataDir = o.dataDir;
    s.installServices = cli::InstallSimulationServices;
    s.stopRequested = cli::StopRequested;
    s.user = o.user;
    s.table = o.table;
    s.robots = o.robots;
    s.duel = o.duel;
    s.deals = o.deals;
    s.jobs = o.jobs;
    s.shard = o.shard;
    s.shards = o.shards;
    // The full table's workers are more processes of this program.
    s.workerCommand = {"/proc/self/exe", "simulate"};
    s.workerOf = o.workerOf;
    s.workerRecords = o.workerRecords;
    // A run that could not keep its results would report matches nobody can read back.
    std::string why;
    if (!s.logPath.empty() && !cli::CanWriteFile(s.logPath, why)) {
      std::cerr << "tarnwick: cannot write the log " << s.logPath << ": " << why << "\n";
      return cli::kExitFailed;
    }
    if (!s.dataDir.empty() && !cli::CanWriteFolder(s.dataDir, why)) {
      std::cerr << "tarnwick: cannot use the data folder " << s.dataDir << ": " << why << "\n";
      return cli::kExitDataFolder;
    }
    engine::Log::SetEchoLevel(level.value_or(engine::LogLevel::Error));
    auto r = automation::Simulate(s, std::cout, std::cerr);
    if (r.folderInUse) return cli::kExitDataFolder;
    return cli::OutputWritten(cli::SessionSaved(r.stalled || r.logFailed || r.failed ? cli::kExitFailed : cli::kExitOk));
  }
  // The window's process draws its art on a few short-lived threads: without a limit each
  // would keep an arena of its own. Freed pictures are given back once a megabyte lies free at
  // the top of a heap (setting it also keeps large pictures mapped and given back as they are
  // freed, where glibc would otherwise raise that threshold past them after the first); the
  // heap grows a megabyte at a time so that frames' temporary pictures do not trim and refault
  // it over and over. The simulations keep glibc's defaults: their threads allocate in parallel.
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  mallopt(M_TOP_PAD, 1 << 20);
  return cli::SessionSaved(cli::RunGameWindow(o));
}
