#pragma once
// `tarnwick online new|join|seat|deal|play|leave`: private tables on the games service from the
// command line. `new` opens one and prints its code as the last line; `join CODE` makes the
// data folder's account a member; the opener seats members and robots with `seat` and deals
// with `deal`; `play CODE` takes the account's seat and plays it headless to the end of the
// match, deciding by the Classic robots' rules from what the service tells the seat alone.
#include <array>
#include <iosfwd>
#include <optional>
#include <string>

namespace cli {

struct OnlineRequest {
  std::string action;  // new, join, seat, deal, play, leave
  std::string code;    // the table's, upper case, without blanks or dashes
  std::array<std::optional<int>, 4> seats;  // seat's: members' numbers, nothing for a robot
  std::optional<int> turnSeconds;
  std::optional<std::string> robots;  // "Classic" or "Strong"
  bool careless = false;              // play: any move, allowed or not
  std::string dataDir;
  std::string address;  // the games service's address
};

struct Options;

int RunOnline(const OnlineRequest& request, std::ostream& out, std::ostream& err);
// With the settings in force: the service's address from TARNWICK_GAMES_SERVICE or settings.json.
int RunOnline(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace cli
