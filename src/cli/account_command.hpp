#pragma once
// `tarnwick account link|join CODE|delete`: a data folder's account on the games service.
// `link` prints a one-time code as the last line of its output; `join CODE`, on another
// computer, makes that data folder the same account; `delete` removes the account and
// everything the service keeps for it.
#include <iosfwd>
#include <string>

namespace cli {

struct AccountRequest {
  std::string action;  // link, join, delete
  std::string code;    // join's
  std::string dataDir;
  std::string address;  // the games service's address
};

int RunAccount(const AccountRequest& request, std::ostream& out, std::ostream& err);
// What stops a command of the games service (`who`: "account needs", "online tables need")
// before any request: no service's address, no data folder. The exit status, or 0.
int ServiceCommandProblem(const std::string& who, const std::string& address, const std::string& dataDir,
                          std::ostream& err);
// With the settings in force: the service's address from TARNWICK_GAMES_SERVICE or settings.json.
int RunAccount(const std::string& action, const std::string& code, const std::string& dataDir, std::ostream& out,
               std::ostream& err);

}  // namespace cli
