#include "cli/account_command.hpp"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/options.hpp"
#include "engine/files.hpp"
#include "engine/folder_lock.hpp"
#include "platform/desktop/service_client.hpp"
#include "platform/desktop/settings.hpp"

namespace cli {

namespace {
namespace desktop = platform::desktop;
using Json = nlohmann::json;

// A service busy or its store away answers again within seconds: a few tries, each after the
// wait the back-off (or the service's Retry-After) asks for, before the command gives up.
constexpr int kTries = 3;

desktop::ServiceAnswer Ask(const AccountRequest& r, const std::string& method, const std::string& path,
                           const std::string& body, const std::optional<desktop::ServiceCredential>& as) {
  desktop::ServiceAnswer a;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    a = desktop::Exchange(r.address, method, path, body, as);
    if (!a.answered || !(a.status == 429 || a.status >= 500) || attempt == kTries) break;
    const double wait = desktop::BackoffSeconds(attempt, a.retryAfterSeconds);
    if (wait > 10) break;
    struct timespec ts {
      static_cast<time_t>(wait), static_cast<long>((wait - static_cast<time_t>(wait)) * 1e9)
    };
    nanosleep(&ts, nullptr);
  }
  return a;
}

int Failed(std::ostream& err, const std::string& what, const desktop::ServiceAnswer& a) {
  err << "tarnwick: " << what << ": the games service " << desktop::Describe(a) << "\n";
  return kExitFailed;
}

std::optional<desktop::ServiceCredential> Credential(const desktop::ServiceAnswer& a) {
  auto j = Json::parse(a.body, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  desktop::ServiceCredential c{j.value("account", ""), j.value("secret", "")};
  if (!desktop::ValidCredential(c)) return std::nullopt;
  return c;
}

// What waits to go to the account the folder leaves must not go to the one it joins.
void ForgetQueue(const std::string& dataDir) { std::remove((dataDir + "/games-outbox.json").c_str()); }

int Link(const AccountRequest& r, std::ostream& out, std::ostream& err) {
  auto c = desktop::LoadCredential(r.dataDir);
  if (!c) {
    // The first sign-in, as the game would make it.
    auto made = Ask(r, "POST", "/v1/accounts", "", std::nullopt);
    c = made.answered && made.status == 201 ? Credential(made) : std::nullopt;
    if (!c) return Failed(err, "cannot make an account", made);
    std::string why;
    if (!desktop::SaveCredential(r.dataDir, *c, &why)) {
      err << "tarnwick: cannot keep the account in " << r.dataDir << ": " << why << "\n";
      return kExitDataFolder;
    }
  }
  auto a = Ask(r, "POST", "/v1/accounts/me/link-code", "", c);
  auto j = Json::parse(a.body, nullptr, false);
  if (!a.answered || a.status != 201 || !j.is_object() || !j.value("code", Json()).is_string())
    return Failed(err, "cannot make a code to link a computer", a);
  const int64_t minutes = std::max<int64_t>(1, j.value("expiresIn", int64_t{600}) / 60);
  out << "On the other computer, within " << minutes << " minutes, run: tarnwick account join CODE\n"
      << j["code"].get<std::string>() << "\n";
  return kExitOk;
}

int Join(const AccountRequest& r, std::ostream& out, std::ostream& err) {
  auto a = Ask(r, "POST", "/v1/accounts/join", Json({{"code", r.code}}).dump(), std::nullopt);
  if (a.answered && a.status == 403) {
    err << "tarnwick: the code " << r.code
        << " is unknown, used or expired: ask for a new one with \"tarnwick account link\" on the other computer\n";
    return kExitFailed;
  }
  auto c = a.answered && a.status == 201 ? Credential(a) : std::nullopt;
  if (!c) return Failed(err, "cannot join the account", a);
  std::string why;
  if (!desktop::SaveCredential(r.dataDir, *c, &why)) {
    err << "tarnwick: cannot keep the account in " << r.dataDir << ": " << why << "\n";
    return kExitDataFolder;
  }
  ForgetQueue(r.dataDir);
  out << "This computer now shares the account; its profile follows the account's at the next start.\n";
  return kExitOk;
}

int Delete(const AccountRequest& r, std::ostream& out, std::ostream& err) {
  auto c = desktop::LoadCredential(r.dataDir);
  if (!c) {
    err << "tarnwick: the data folder " << r.dataDir << " has no account on the games service\n";
    return kExitFailed;
  }
  auto a = Ask(r, "DELETE", "/v1/accounts/me", "", c);
  // Already gone is as deleted as it gets.
  if (!a.answered || (a.status != 204 && a.status != 401)) return Failed(err, "cannot delete the account", a);
  desktop::RemoveCredential(r.dataDir);
  ForgetQueue(r.dataDir);
  out << "The account and everything the games service kept for it are deleted.\n";
  return kExitOk;
}
}  // namespace

int RunAccount(const AccountRequest& r, std::ostream& out, std::ostream& err) {
  if (r.address.empty()) {
    err << "tarnwick: account needs a games service: set TARNWICK_GAMES_SERVICE (or games_service in "
           "settings.json) to its address, https://host[:port]\n";
    return kExitUsage;
  }
  if (r.dataDir.empty()) {
    err << "tarnwick: " << engine::Application::NoDataPathMessage() << "\n";
    return kExitUsage;
  }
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
  if (r.action == "link") return Link(r, out, err);
  if (r.action == "join") return Join(r, out, err);
  return Delete(r, out, err);
}

int RunAccount(const std::string& action, const std::string& code, const std::string& dataDir, std::ostream& out,
               std::ostream& err) {
  const desktop::Settings s = desktop::LoadSettings();
  AccountRequest r{action, code, dataDir.empty() ? engine::Application::DefaultDataPath() : dataDir,
                   s.gamesServiceAddress};
  return RunAccount(r, out, err);
}

}  // namespace cli
