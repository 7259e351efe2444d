#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game/app.hpp"
#include "automation/driver.hpp"
#include "automation/simulate.hpp"
#include "cli/desktop_services.hpp"
#include "cli/options.hpp"
#include "cli/signals.hpp"
#include "cli/window.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#ifdef TARNWICK_HAVE_FRONTEND
#include "frontend/sdl/window.hpp"
#endif

namespace {

int RunAutomate(const cli::Options& o) {
  app::BootOptions boot;
  boot.dataDir = o.dataDir;
  boot.seed = o.seed;
  boot.now = o.now;
  boot.installServices = cli::InstallDesktopServices;
  std::string why;
  if (!app::Boot(boot, &why)) {
    std::cerr << "tarnwick: " << why << "\n";
    return 4;
  }
  automation::Driver driver;
#ifdef TARNWICK_HAVE_FRONTEND
  automation::Driver::screenshot = [](const std::string& path) { return frontend::WriteScreenshot(path); };
#endif
  std::ifstream file;
  std::istream* in = &std::cin;
  if (!o.script.empty()) {
    file.open(o.script);
    if (!file) {
      std::cerr << "tarnwick: cannot read the script " << o.script << "\n";
      return 2;
    }
    in = &file;
  }
  std::string line;
  while (!driver.quitRequested() && !cli::StopRequested() && automation::ReadLine(*in, line)) {
    std::string answer = driver.Execute(line);
    if (!answer.empty()) std::cout << answer << std::endl;
  }
  // The end of the script, or a stop signal, is the end of the session: quit as the
  // application quits, which saves.
  app::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cli::InstallStopSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::Options o = cli::Parse(args);
  if (!o.error.empty()) {
    std::cerr << "tarnwick: " << o.error << "\n" << cli::Usage();
    return 2;
  }
  if (o.help) {
    std::cout << cli::Usage();
    return 0;
  }
  if (o.version) {
    std::cout << "tarnwick " << TARNWICK_VERSION << "\n";
    return 0;
  }
  // The game and automate keep the player's profile: with no folder named and none in the
  // environment there is nowhere it would be found again. simulate makes a throwaway one.
  if (o.command != "simulate" && o.dataDir.empty() && engine::Application::DefaultDataPath().empty()) {
    std::cerr << "tarnwick: " << engine::Application::NoDataPathMessage() << "\n";
    return 2;
  }
  if (o.command == "automate") return RunAutomate(o);
  if (o.command == "simulate") {
    automation::SimulateOptions s;
    s.matches = o.matches;
    s.seed = o.seed.value_or(1);
    s.boot = o.boot;
    s.chips = o.chips;
    s.logPath = o.log;
    s.dataDir = o.dataDir;
    s.installServices = cli::InstallDesktopServices;
    s.stopRequested = cli::StopRequested;
    s.user = o.user;
    s.table = o.table;
    if (s.table == "none" && s.user != "robot") {
      std::cerr << "tarnwick: --table none plays the user's seat by the robots' rules; --user needs the full table\n";
      return 2;
    }
    engine::Log::SetEchoLevel(engine::LogLevel::Error);
    auto r = automation::Simulate(s, std::cout, std::cerr);
    if (r.folderInUse) return 4;
    return r.stalled ? 1 : 0;
  }
  return cli::RunGameWindow(o);
}
