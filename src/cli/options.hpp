#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.hpp"

namespace cli {

// The statuses the program ends with; --help lists them, scripts rely on them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;      // the run could not do its work (a file not written, a font missing)
inline constexpr int kExitUsage = 2;       // the command line cannot be used as given
inline constexpr int kExitNoDisplay = 3;   // no display to open the window on
inline constexpr int kExitDataFolder = 4;  // the data folder is in use, unreadable or unwritable

struct Options {
  std::string command;  // "" (the window), or one of the headless commands
  std::string dataDir;
  std::optional<uint64_t> seed;
  std::optional<engine::LocalDateTime> now;  // --now: the local date and time the game starts at
  std::string script;
  std::string screenshot;
  double screenshotAfter = -1;
  int matches = 1;
  int64_t boot = 100;
  std::optional<int64_t> chips;
  std::string log;
  std::string user = "robot";
  std::string table = "full";
  std::string robots = "classic";  // simulate --robots: classic or strong in the robots' seats
  bool duel = false;               // simulate --duel classic:strong: paired deals, Classic against Strong
  int deals = 100;                 // simulate --deals: paired deals of the duel
  int jobs = 0;                    // simulate --jobs: workers for the matches or the duel; 0 the machine's cores
  int shard = 0, shards = 0;       // simulate --shard K/N: only shard K (from 1) of N
  bool merge = false;              // simulate merge SHARD_LOG...: the shards' logs put together
  std::vector<std::string> shardLogs;
  int workerOf = 0;                // simulate --worker PID: a worker process of that run (hidden)
  bool workerRecords = false;      // simulate --worker-records: its matches' log records too (hidden)
  bool verbose = false;
  bool help = false;
  bool version = false;
  std::string deck;         // --deck: the card deck for this run, over the stored choice
  bool listDecks = false;   // --list-decks: print the decks to choose from and exit
  std::string accountAction;  // account: link, join or delete
  std::string accountCode;    // account join: the code, upper case, without blanks or dashes
  std::string onlineAction;  // online: new, join, seat, deal, play or leave
  std::string onlineCode;    // online: the table's code, upper case, without blanks or dashes
  std::array<std::optional<int>, 4> onlineSeats;  // online seat: members' numbers, nothing for a robot
  std::optional<int> turnSeconds;                 // online new / seat --turn
  std::optional<std::string> onlineRobots;        // online new / seat --robots: "Classic" or "Strong"
  bool csv = false;         // history --csv: comma-separated values instead of a table
  int screenshotWidth = 0;  // automate's screenshots at another size than the canvas's (hidden)
  int screenshotHeight = 0;
  bool writeIcon = false;  // --write-icon SIZE FILE, run by the build to make the installed icons
  int iconSize = 0;
  std::string iconPath;
  std::string glProbe;  // --gl-probe VIDEO: name the GL that driver's display offers, and exit (hidden)
  std::string error;  // set when the arguments cannot be used
};

// GNU style: "--name value" or "--name=value", "--" ends the options. Each command takes its
// own options only; another command's option is refused by name.
Options Parse(const std::vector<std::string>& args);
std::string Usage();
// The whole help: usage, keys, environment and exit statuses.
std::string Help();

}  // namespace cli
