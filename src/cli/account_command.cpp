/*
 * Carries out one account action against the games service as a blocking console command.
 * RunAccount turns away a missing address or folder, locks the folder, builds the client and
 * passes it to the function for the action. There each request gets a callback that writes its
 * answer into locals, Flush gives it time to arrive, and only then are the locals read. They start
 * out as failure, so a request left unanswered ends like a refused one.
 */
#include "cli/account_command.hpp"

#include <ostream>

#include "cli/options.hpp"
#include "engine/files.hpp"
#include "engine/folder_lock.hpp"
#include "platform/desktop/service_games.hpp"
#include "platform/desktop/settings.hpp"

namespace cli {

namespace {
namespace desktop = platform::desktop;

// Each step is one request, of at most the client's 15 s.
constexpr double kStepSeconds = 20;

// The code is requested only after the sign-in has succeeded, and each request has a Flush of its
// own, so the second does not lose time to the first.
int Link(desktop::ServiceGames& games, std::ostream& out, std::ostream& err) {
  bool signedIn = false;
  // The first sign-in, as the game would make it, when the folder has no account yet.
  games.Authenticate([&](bool ok) { signedIn = ok; });
  games.Flush(kStepSeconds);
  if (!signedIn) {
    err << "tarnwick: cannot make an account: the games service did not give one (the log says why)\n";
    return kExitFailed;
  }
  std::string code;
  // A refusal leaves `code` empty, and so does silence, so the test below needs no separate flag.
  games.MakeLinkCode([&](bool ok, const std::string& c) {
    if (ok) code = c;
  });
  games.Flush(kStepSeconds);
  if (code.empty()) {
    err << "tarnwick: cannot make a code to link a computer: the games service did not give one (the log says why)\n";
    return kExitFailed;
  }
  out << "On the other computer, within 10 minutes, run: tarnwick account join CODE\n" << code << "\n";
  return kExitOk;
}

int Join(desktop::ServiceGames& games, const AccountRequest& r, std::ostream& out, std::ostream& err) {
  bool joined = false, badCode = false;
  games.JoinWithCode(r.code, [&](bool ok, bool bad) {
    joined = ok;
    badCode = bad;
  });
  games.Flush(kStepSeconds);
  // Tested before `joined`, so that a rejected code gets the advice to fetch a new one, not the
  // general message.
  if (badCode) {
    err << "tarnwick: the code " << r.code
        << " is unknown, used or expired: ask for a new one with \"tarnwick account link\" on the other computer\n";
    return kExitFailed;
  }
  if (!joined) {
    err << "tarnwick: cannot join the account: the games service did not take the code (the log says why)\n";
    return kExitFailed;
  }
  out << "This computer now shares the account; its profile follows the account's at the next start.\n";
  return kExitOk;
}

// Unlike Link, this makes no sign-in request: a folder without an account is turned away instead
// of gaining one just to lose it.
int Delete(desktop::ServiceGames& games, const AccountRequest& r, std::ostream& out, std::ostream& err) {
  if (!games.IsAuthenticated()) {
    err << "tarnwick: the data folder " << r.dataDir << " has no account on the games service\n";
    return kExitFailed;
  }
  bool deleted = false;
  games.DeleteAccount([&](bool ok) { deleted = ok; });
  games.Flush(kStepSeconds);
  if (!deleted) {
    err << "tarnwick: cannot delete the account: the games service did not answer so (the log says why)\n";
    return kExitFailed;
  }
  out << "The account and everything the games service kept for it are deleted.\n";
  return kExitOk;
}
}  // namespace

int ServiceCommandProblem(const std::string& who, const std::string& address, const std::string& dataDir,
                          std::ostream& err) {
  if (address.empty()) {
    err << "tarnwick: " << who << " a games service: set TARNWICK_GAMES_SERVICE (or games_service in "
           "settings.json) to its address, https://host[:port]\n";
    return kExitUsage;
  }
  if (dataDir.empty()) {
    err << "tarnwick: " << engine::Application::NoDataPathMessage() << "\n";
    return kExitUsage;
  }
  return kExitOk;
}

int RunAccount(const AccountRequest& r, std::ostream& out, std::ostream& err) {
  if (int problem = ServiceCommandProblem("account needs", r.address, r.dataDir, err)) return problem;
  // Comes after the address check, so a run with no service configured creates no folder.
  if (!engine::Files::MakeDirs(r.dataDir)) {
    err << "tarnwick: cannot use the data folder " << r.dataDir << "\n";
    return kExitDataFolder;
  }
  // The game running on the folder holds its credential and queue: they change only while it is not.
  engine::FolderLock lock;
  std::string why;
  if (!lock.Acquire(r.dataDir, &why)) {
    err << "tarnwick: the data folder " << r.dataDir << " is in use (" << why << "): quit the game first\n";
    return kExitDataFolder;
  }
  desktop::ServiceGamesOptions o;
  o.address = r.address;
  o.dataFolder = r.dataDir;
  // Locals are destroyed in reverse order, so the client is gone before `lock` is.
  desktop::ServiceGames games(o);
  games.Initialize(false, false);
  // Delete is the fall-through, so `action` must already be one of the three words here.
  if (r.action == "link") return Link(games, out, err);
  if (r.action == "join") return Join(games, r, out, err);
  return Delete(games, r, out, err);
}

int RunAccount(const std::string& action, const std::string& code, const std::string& dataDir, std::ostream& out,
               std::ostream& err) {
  const desktop::Settings s = desktop::LoadSettings();
  // If there is no default folder either, dataDir stays empty and ServiceCommandProblem ends the
  // command.
  AccountRequest r{action, code, dataDir.empty() ? engine::Application::DefaultDataPath() : dataDir,
                   s.gamesServiceAddress};
  return RunAccount(r, out, err);
}

}  // namespace cli
