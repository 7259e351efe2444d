/*
 * Turns the program's arguments into one Options value, or into a message saying why they cannot
 * be used, and holds the usage and help texts. Parse first sorts the arguments into options and
 * plain words, then finds the command among the words, then lets the rule table fill Options, and
 * last checks combinations that no single rule can judge. The order matters: an option may stand
 * before its command, so whether it belongs there is known only once the words are collected. The
 * first complaint ends the parse with Options::error set and the other fields perhaps half filled,
 * so a caller has to look at error first.
 */
#include "cli/options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string_view>
#include <system_error>

#include "app/profile.hpp"
#include "platform/desktop/online_tables.hpp"

namespace cli {

namespace {
// The counts with these limits are read as 64-bit numbers and then cast to the int fields of
// Options. The casts keep the value only while a limit stays at or below 2,147,483,647; the
// largest here is 100,000,000.
constexpr int64_t kMaxMatches = 100'000'000;
constexpr int64_t kMaxDeals = 10'000'000;
constexpr int64_t kMaxJobs = 1024;
constexpr int64_t kMaxShards = 1'000'000;
// A day, 86400 seconds. The complaint prints it through a cast to int, so a limit with a fraction
// would be shown cut off.
constexpr double kMaxAfterSeconds = 24 * 60 * 60;
constexpr int kMaxIconSize = 256;  // the size the art is drawn at

// Which command an option belongs to, as bits, so one option can serve several.
enum Mode : unsigned {
  // Each command has a bit of its own, so a rule's modes can be tested with a single &. A new
  // command takes the next free power of two, 128, and also has to be added to kEvery, to
  // kCommands and to the list in Owners.
  kWindow = 1,
  kAutomate = 2,
  kSimulate = 4,
  kNotify = 8,
  kHistory = 16,
  kAccount = 32,
  kOnline = 64,
  kPlaying = kWindow | kAutomate | kSimulate,
  kEvery = kPlaying | kNotify | kHistory | kAccount | kOnline
};

// Ties the word typed on the command line to its mode bit.
struct Command {
  std::string_view word;
  Mode mode;
};
// The game window has no entry, because it is what runs when no command word is given; CommandName
// relies on that. The message for an unknown command lists these words by hand and has to be kept
// in step.
constexpr std::array<Command, 6> kCommands{{{"automate", kAutomate},
                                            {"simulate", kSimulate},
                                            {"notify", kNotify},
                                            {"history", kHistory},
                                            {"account", kAccount},
                                            {"online", kOnline}}};

// Names a single mode for messages. kWindow is not in kCommands, so it falls through the loop to
// the last line, as would a combination of bits; Owners therefore splits a mask before calling
// this.
std::string CommandName(Mode m) {
  for (const Command& c : kCommands)
    if (c.mode == m) return "\"tarnwick " + std::string(c.word) + "\"";
  return "the game window (plain \"tarnwick\")";
}

// Plain decimal digits, nothing before or after: "12 " or "0x10" are typing mistakes, not numbers.
bool WholeIn(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  // from_chars skips no blanks and takes no plus sign, and the end pointer check refuses anything
  // left over, so "12 " stops at the blank and fails. An empty text or a number too large for 64
  // bits comes back as an error code.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // A number outside the range has already been written to out when this returns false. The
  // callers read into a local and copy it to Options only on success.
  return ec == std::errc() && p == text.data() + text.size() && out >= lo && out <= hi;
}

// The same whole-text rule as WholeIn, for fractions: "0.5" and "1e2" (100) are taken. from_chars
// also reads "inf" and "nan", which is why the result has to be finite as well as in range.
bool SecondsIn(const std::string& text, double hi, double& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size() && std::isfinite(out) && out >= 0 && out <= hi;
}

// Reads one option's value into the options; returns the complaint, empty when taken.
using Apply = std::function<std::string(Options&, const std::string&)>;

// One line of the option table: which commands take the option, how many values Parse collects for
// it, and what each value does. apply runs once per value, in order, and once with an empty string
// for a switch.
struct OptionRule {
  std::string_view name;
  unsigned modes;
  int values;  // 0: a switch; 1: "--name V" or "--name=V"; 2: "--name A B"
  Apply apply;
};

// Shared by --matches, --boot and --chips, which differ only in range and target field. The flag
// is compared by name, and whatever is not --matches or --boot is treated as --chips, so a fourth
// flag needs a branch in both the limit and the assignment.
std::string Count(Options& o, const std::string& flag, const std::string& v) {
  // Chips may be 0, a user with nothing; a run of no matches or a boot of 0 is refused.
  const int64_t lo = flag == "--chips" ? 0 : 1;
  const int64_t hi = flag == "--matches" ? kMaxMatches
                     : flag == "--boot"  ? profile_limits::kMaxBoot
                                         : profile_limits::kMaxChips;
  int64_t n = 0;
  if (!WholeIn(v, lo, hi, n))
    return flag + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " (got \"" + v +
           "\")";
  if (flag == "--matches")
    o.matches = static_cast<int>(n);
  else if (flag == "--boot")
    o.boot = n;
  else
    o.chips = n;
  return {};
}

// The table is built on the first call and lives until the program ends. Find hands out pointers
// into it and Parse keeps them in Given, so it must stay const and static.
const std::vector<OptionRule>& Known() {
  static const std::vector<OptionRule> known = {
      {"--help", kEvery, 0, [](Options& o, const std::string&) { o.help = true; return std::string(); }},
      {"--version", kEvery, 0, [](Options& o, const std::string&) { o.version = true; return std::string(); }},
      {"--verbose", kEvery, 0, [](Options& o, const std::string&) { o.verbose = true; return std::string(); }},
      {"--data-dir", kEvery, 1,
       [](Options& o, const std::string& v) -> std::string {
         // Further on an empty folder name reads as "the default folder", and absolute() refuses it.
         if (v.empty()) return "--data-dir needs a folder name";
         // With an error code absolute() reports a failure here instead of throwing out of Parse.
         std::error_code ec;
         auto dir = std::filesystem::absolute(v, ec);
         if (ec) return "--data-dir " + v + " cannot be resolved: " + ec.message();
         // The path is made absolute so that it no longer depends on the working directory, then
         // tidied as text: "games/../data" typed in /home/x becomes "/home/x/data". The folder
         // does not have to exist, and symbolic links are not followed.
         o.dataDir = dir.lexically_normal().string();
         return {};
       }},
      {"--seed", kPlaying, 1,
       [](Options& o, const std::string& v) -> std::string {
         // WholeIn reads signed numbers, so it could not take the upper half of the seeds. Here
         // the range goes up to 2^64 - 1, and from_chars refuses a minus sign for an unsigned
         // type.
         uint64_t s = 0;
         auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
         if (ec != std::errc() || p != v.data() + v.size() || v.empty())
           return "--seed needs a whole number (got \"" + v + "\")";
         o.seed = s;
         return {};
       }},
      {"--now", kWindow | kAutomate, 1,
       [](Options& o, const std::string& v) -> std::string {
         auto t = engine::ParseDateTime(v);
         if (!t) return "--now needs a local date and time as \"YYYY-MM-DD HH:MM:SS\" (got \"" + v + "\")";
         // A well-formed time can still be missing from the local calendar: where the clocks jump
         // from 02:00 to 03:00, 02:30 of that day never comes. It gets its own message, since the
         // spelling is not what is wrong.
         if (!engine::ExistsInLocalTime(*t))
           return "--now " + v + " is a local time that does not exist: the clocks skip it when they go forward";
         o.now = *t;
         return {};
       }},
      {"--screenshot", kWindow, 1,
       [](Options& o, const std::string& v) -> std::string {
         if (v.empty()) return "--screenshot needs a file name";
         o.screenshot = v;
         return {};
       }},
      {"--after", kWindow, 1,
       [](Options& o, const std::string& v) -> std::string {
         double s = 0;
         if (!SecondsIn(v, kMaxAfterSeconds, s))
           return "--after needs a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxAfterSeconds)) +
                  " (got \"" + v + "\")";
         // 0 is a valid moment, so "not given" is the field's starting value of -1, and Parse
         // later tests for below 0 rather than for 0.
         o.screenshotAfter = s;
         return {};
       }},
      {"--deck", kWindow | kAutomate, 1,
       [](Options& o, const std::string& v) -> std::string {
         // A folder name under carddecks/, never a path: nothing outside the deck folders is read.
         bool plain = !v.empty() && v.size() <= 128 && v != "." && v != "..";
         // The loop variable is unsigned because isalnum is undefined for negative values, which
         // bytes above 127 would be where char is signed. A slash fails the test, which keeps the
         // name to a single folder.
         for (unsigned char c : v)
           plain = plain && (std::isalnum(c) || c == '-' || c == '_' || c == '.');
         if (!plain) return "--deck needs a deck's folder name, as --list-decks prints it (got \"" + v + "\")";
         o.deck = v;
         return {};
       }},
      {"--csv", kHistory, 0, [](Options& o, const std::string&) { o.csv = true; return std::string(); }},
      {"--list-decks", kWindow, 0, [](Options& o, const std::string&) { o.listDecks = true; return std::string(); }},
      // Not for players: screenshots of a larger output, to see the cards drawn for its pixels.
      {"--screenshot-size", kAutomate, 1,
       [](Options& o, const std::string& v) -> std::string {
         const size_t x = v.find('x');
         int64_t w = 0, h = 0;
         // For "1920x1080" the x is at 4, giving "1920" and "1080". Only the first x splits:
         // "1920x1080x2" leaves "1080x2" as the height, which WholeIn refuses. The test for a
         // missing x comes first, so substr is not reached without a position.
         if (x == std::string::npos || !WholeIn(v.substr(0, x), 160, 4096, w) || !WholeIn(v.substr(x + 1), 90, 4096, h))
           return "--screenshot-size needs WIDTHxHEIGHT, each from 160 / 90 to 4096 (got \"" + v + "\")";
         o.screenshotWidth = static_cast<int>(w);
         o.screenshotHeight = static_cast<int>(h);
         return {};
       }},
      {"--matches", kSimulate, 1, [](Options& o, const std::string& v) { return Count(o, "--matches", v); }},
      {"--boot", kSimulate, 1, [](Options& o, const std::string& v) { return Count(o, "--boot", v); }},
      {"--chips", kSimulate, 1, [](Options& o, const std::string& v) { return Count(o, "--chips", v); }},
      {"--log", kSimulate | kAutomate, 1,
       [](Options& o, const std::string& v) -> std::string {
         if (v.empty()) return "--log needs a file name";
         o.log = v;
         return {};
       }},
      {"--user", kSimulate | kOnline, 1,
       [](Options& o, const std::string& v) -> std::string {
         if (v != "robot" && v != "careless") return "--user is robot or careless (got \"" + v + "\")";
         o.user = v;
         return {};
       }},
      {"--robots", kSimulate | kOnline, 1,
       [](Options& o, const std::string& v) -> std::string {
         if (v != "classic" && v != "strong") return "--robots is classic or strong (got \"" + v + "\")";
         // Kept in lower case, as typed. ParseOnline turns it into the capitalised spelling that
         // the online request uses.
         o.robots = v;
         return {};
       }},
      {"--turn", kOnline, 1,
       [](Options& o, const std::string& v) -> std::string {
         int64_t n = 0;
         if (!WholeIn(v, 15, 120, n)) return "--turn needs a whole number of seconds from 15 to 120 (got \"" + v + "\")";
         o.turnSeconds = static_cast<int>(n);
         return {};
       }},
      {"--duel", kSimulate, 1,
       [](Options& o, const std::string& v) -> std::string {
         if (v != "classic:strong") return "--duel is classic:strong (got \"" + v + "\")";
         // The pairing has one accepted spelling, so a flag is enough to hold it.
         o.duel = true;
         return {};
       }},
      {"--deals", kSimulate, 1,
       [](Options& o, const std::string& v) -> std::string {
         int64_t n = 0;
         if (!WholeIn(v, 1, kMaxDeals, n))
           return "--deals needs a whole number from 1 to " + std::to_string(kMaxDeals) + " (got \"" + v + "\")";
         o.deals = static_cast<int>(n);
         return {};
       }},
      {"--jobs", kSimulate, 1,
       [](Options& o, const std::string& v) -> std::string {
         int64_t n = 0;
         if (!WholeIn(v, 1, kMaxJobs, n))
           return "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) + " (got \"" + v + "\")";
         o.jobs = static_cast<int>(n);
         return {};
       }},
      {"--shard", kSimulate, 1,
       [](Options& o, const std::string& v) -> std::string {
         const size_t slash = v.find('/');
         int64_t k = 0, n = 0;
         // N is read before K because it is K's upper limit. "3/8" reads 8, then 3 within 1 to 8,
         // and is taken; "9/8" fails on the second step. Neither field is set unless both numbers
         // hold, so shards above 0 means that a full --shard was given.
         if (slash == std::string::npos || !WholeIn(v.substr(slash + 1), 1, kMaxShards, n) ||
             !WholeIn(v.substr(0, slash), 1, n, k))
           return "--shard needs K/N, shard K of N, with K from 1 to N and N from 1 to " + std::to_string(kMaxShards) +
                  " (got \"" + v + "\")";
         o.shard = static_cast<int>(k);
         o.shards = static_cast<int>(n);
         return {};
       }},
      // Not for players: the full table's worker processes of a run.
      {"--worker", kSimulate, 1,
       [](Options& o, const std::string& v) -> std::string {
         int64_t pid = 0;
         // Starts at 1 because 0 in workerOf means that this process is no worker, and ends at the
         // largest int because the field is one.
         if (!WholeIn(v, 1, std::numeric_limits<int>::max(), pid)) return "--worker needs the process id of its run";
         o.workerOf = static_cast<int>(pid);
         return {};
       }},
      // Not for players: a worker also sends back its matches' log records.
      {"--worker-records", kSimulate, 0, [](Options& o, const std::string&) { o.workerRecords = true; return std::string(); }},
      {"--table", kSimulate, 1,
       [](Options& o, const std::string& v) -> std::string {
         if (v != "full" && v != "none") return "--table is full or none (got \"" + v + "\")";
         o.table = v;
         return {};
       }},
      // Not for players: the window asks another process of the game which GL the display
      // offers, so that GL's libraries never load in the game's own process.
      {"--gl-probe", kWindow, 1,
       [](Options& o, const std::string& v) -> std::string {
         if (v.empty()) return "--gl-probe needs a video driver's name";
         o.glProbe = v;
         return {};
       }},
      // Not for players: the build draws the installed icons with the game's own art.
      {"--write-icon", kWindow, 2, [](Options& o, const std::string& v) -> std::string {
         // apply is called once for the size and once for the file, and writeIcon tells the calls
         // apart. With "--write-icon 64 icon.png" the first call stores 64 and sets the flag, so
         // the second one stores "icon.png" as the path.
         if (!o.writeIcon) {
           int64_t n = 0;
           if (!WholeIn(v, 16, kMaxIconSize, n))
             return "--write-icon needs a size from 16 to " + std::to_string(kMaxIconSize) + " pixels";
           o.writeIcon = true;
           o.iconSize = static_cast<int>(n);
           return {};
         }
         if (v.empty()) return "--write-icon needs a file name";
         o.iconPath = v;
         return {};
       }}};
  return known;
}

// Exact names only: a shortened option such as "--seeds" or "--verb" is unknown and gives nullptr.
// The name must come without its "=value", which Parse cuts off beforehand.
const OptionRule* Find(std::string_view name) {
  for (const OptionRule& s : Known())
    if (s.name == name) return &s;
  return nullptr;
}

// Lists the commands that take an option, for the message that refuses it elsewhere. Modes are
// named in the order of the loop's list, whatever order the rule wrote them in.
std::string Owners(unsigned modes) {
  std::string out;
  std::vector<Mode> list;
  for (Mode m : {kWindow, kAutomate, kSimulate, kNotify, kHistory, kAccount, kOnline})
    if (modes & m) list.push_back(m);
  for (size_t i = 0; i < list.size(); ++i) {
    // Puts " and " before the last name and commas before the others. --seed, with three owners,
    // reads: the game window (plain "tarnwick"), "tarnwick automate" and "tarnwick simulate".
    if (i) out += i + 1 == list.size() ? " and " : ", ";
    out += CommandName(list[i]);
  }
  return out;
}

// online's words: what to do, the table's code, the seats; and which options fit the action.
std::string ParseOnline(Options& o, const std::vector<std::string>& words, size_t first,
                        const std::function<bool(std::string_view)>& givenAs) {
  // first is the index after the command word: for "online join CODE" it is 1, and rest holds
  // "join" and the code.
  const std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
  static const std::array<std::string_view, 6> kActions{"new", "join", "seat", "deal", "play", "leave"};
  if (rest.empty() || std::find(kActions.begin(), kActions.end(), rest[0]) == kActions.end())
    return "online needs what to do: new, join CODE, seat CODE SEATS, deal CODE, play CODE or leave CODE";
  const std::string& action = rest[0];
  o.onlineAction = action;
  // Counts the words including the action itself: new stands alone, seat has the action, a code
  // and four seats (6), the others an action and a code (2).
  const size_t wanted = action == "new" ? 1 : action == "seat" ? 6 : 2;
  if (rest.size() < wanted) {
    if (action == "seat")
      return "online seat needs the table's code and its four seats, each a member's number or \"robot\"";
    return "online " + action + " needs the table's code, as \"tarnwick online new\" printed it";
  }
  // Names the first word too many: in "online new abc" wanted is 1, so rest[1], "abc", is
  // reported. From here on rest has exactly the wanted length, which the indexing below depends
  // on.
  if (rest.size() > wanted) return "unexpected argument \"" + rest[wanted] + "\"";
  if (wanted > 1) {
    // The code is stored in the form NormalizeCode returns, not as typed, while the complaint
    // quotes what the user wrote.
    auto code = platform::desktop::NormalizeCode(rest[1], platform::desktop::OnlineTables::kCodeLength);
    if (!code) return "\"" + rest[1] + "\" is not a table's code: six letters and digits, as \"tarnwick online new\" prints them";
    o.onlineCode = *code;
  }
  // Does nothing for the other actions. For seat the words are rest[2] to rest[5], there because
  // six words were required above.
  for (size_t s = 0; action == "seat" && s < 4; ++s) {
    const std::string& v = rest[2 + s];
    int64_t n = 0;
    // A robot's seat is left as an empty optional. It cannot be marked by 0, since 0 is accepted
    // as a member's number.
    if (v == "robot") continue;
    if (!WholeIn(v, 0, 999, n)) return "a seat is a member's number or \"robot\" (got \"" + v + "\")";
    o.onlineSeats[s] = static_cast<int>(n);
  }
  // The rule table knows commands but not their actions, so it lets --turn, --robots and --user
  // through for all of online. These checks narrow them to the actions that use them.
  if (action != "new" && action != "seat")
    for (std::string_view name : {"--turn", "--robots"})
      if (givenAs(name)) return std::string(name) + " is for online new and online seat";
  if (action != "play" && givenAs("--user")) return "--user is for online play";
  // Set only when the option was typed. o.robots reads "classic" either way, so without the
  // question to givenAs a default could not be told from a choice, and onlineRobots would never
  // stay empty.
  if (givenAs("--robots")) o.onlineRobots = o.robots == "strong" ? "Strong" : "Classic";
  return {};
}

// An option that has been read but not yet applied; it waits until the command is known. rule
// points into the table of Known, and values is empty for a switch.
struct Given {
  const OptionRule* rule;
  std::string written;  // as typed, for messages
  std::vector<std::string> values;
};
}  // namespace

// Returns at the first complaint, so the order of the checks decides which message a command line
// with several mistakes gets.
Options Parse(const std::vector<std::string>& args) {
  Options o;
  std::vector<Given> given;
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Plain words are whatever follows "--", and before that an empty argument, a lone "-" and
    // anything without a leading dash. Of the short options only -h is known, so "-5" or "-v"
    // standing as a word is refused just below.
    if (optionsEnded || a.size() < 2 || a[0] != '-' || (a[1] != '-' && a != "-h")) {
      if (!optionsEnded && a.size() >= 2 && a[0] == '-') {
        o.error = "unknown option \"" + a + "\"";
        return o;
      }
      words.push_back(a);
      continue;
    }
    // Only the first "--" ends the options; a second one is caught by the test above and becomes a
    // word. One standing where an option expects its value is taken as that value and ends
    // nothing.
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = a == "-h" ? "--help" : a;
    std::optional<std::string> inlineValue;
    // Splits at the first "=", so "--log=a=b" gives the value "a=b". "--data-dir=" gives an empty
    // value, which is not the same as none: it counts as the option's value, and the rule itself
    // refuses it.
    if (auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionRule* rule = Find(name);
    if (!rule) {
      o.error = "unknown option \"" + name + "\"";
      return o;
    }
    Given g{rule, name, {}};
    if (rule->values == 0) {
      // An "=" after a switch is an error even with nothing behind it, because inlineValue is then
      // set to an empty string.
      if (inlineValue) {
        o.error = name + " takes no value";
        return o;
      }
    } else {
      int wanted = rule->values;
      if (inlineValue) {
        g.values.push_back(*inlineValue);
        --wanted;
      }
      // Takes the missing values from the arguments that follow. An inline value counts as the
      // first, so "--write-icon=64 icon.png" needs one more.
      for (; wanted > 0; --wanted) {
        if (i + 1 >= args.size()) {
          o.error = name + (rule->values == 2 ? " needs two values" : " needs a value");
          return o;
        }
        // The next argument is taken as it stands, even with a leading dash: "--log --csv" names a
        // log file "--csv". Moving i here keeps the value from being read again as an option or a
        // word.
        g.values.push_back(args[++i]);
      }
    }
    // Only stored for now. In "tarnwick --csv history" the command comes after its option, and
    // applying at once would judge --csv against the window.
    given.push_back(std::move(g));
  }

  // The command is the first word that is not an option's value, wherever it stands.
  Mode mode = kWindow;
  // Index of the first word that is still to be explained: 0 in the window, which has no command
  // word, and 1 after a command. A branch that takes all its words moves it to the end, and the
  // loop over leftovers then has nothing to refuse.
  size_t firstArgument = 0;
  if (!words.empty()) {
    for (const Command& c : kCommands)
      if (words[0] == c.word) {
        mode = c.mode;
        o.command = std::string(c.word);
        firstArgument = 1;
      }
  }
  for (const Given& g : given) {
    // Tested before apply, so an option of another command is refused as such even when its value
    // is bad too.
    if (!(g.rule->modes & mode)) {
      o.error = g.written + " is an option of " + Owners(g.rule->modes) + ", not of " + CommandName(mode);
      return o;
    }
    // A switch has no values for the loop below, so it is applied here. An option given an empty
    // value does have one entry and goes through the loop, where its rule can refuse it.
    if (g.values.empty()) o.error = g.rule->apply(o, std::string());
    for (const std::string& v : g.values) {
      // Stops at the first refused value: a bad icon size must not be followed by the file name,
      // which apply would then read as a size.
      if (!o.error.empty()) break;
      o.error = g.rule->apply(o, v);
    }
    if (!o.error.empty()) return o;
  }
  // Asks what was typed rather than what Options holds. "--robots classic" and no --robots leave
  // the same value behind, and the checks below need to tell them apart.
  const auto givenAs = [&](std::string_view name) {
    return std::any_of(given.begin(), given.end(), [&](const Given& g) { return g.rule->name == name; });
  };
  // merge is an action word of simulate, recognised only straight after it. The words that follow
  // are all taken as shard logs; whether there are any is checked further down.
  if (mode == kSimulate && firstArgument < words.size() && words[firstArgument] == "merge") {
    o.merge = true;
    o.shardLogs.assign(words.begin() + static_cast<std::ptrdiff_t>(firstArgument) + 1, words.end());
    firstArgument = words.size();
  }
  if (mode == kAccount) {
    const std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(firstArgument), words.end());
    if (rest.empty() || (rest[0] != "link" && rest[0] != "join" && rest[0] != "delete")) {
      o.error = "account needs what to do: link, join CODE or delete";
      return o;
    }
    o.accountAction = rest[0];
    const size_t wanted = rest[0] == "join" ? 2 : 1;
    // rest has at least one word here, so only join, which wants two, can come up short. That is
    // why the message speaks of join alone.
    if (rest.size() < wanted) {
      o.error = "account join needs the code \"tarnwick account link\" printed on the other computer";
      return o;
    }
    if (rest.size() > wanted) {
      o.error = "unexpected argument \"" + rest[wanted] + "\"";
      return o;
    }
    if (wanted == 2) {
      // Eight characters of the code's alphabet, written as the user likes.
      auto code = platform::desktop::NormalizeCode(rest[1], 8);
      if (!code) {
        o.error = "\"" + rest[1] + "\" is not a link code: eight letters and digits, as \"tarnwick account link\" prints them";
        return o;
      }
      o.accountCode = *code;
    }
    firstArgument = words.size();
  }
  if (mode == kOnline) {
    // ParseOnline reports by its return value and leaves o.error alone; an empty string means that
    // the words were taken.
    if (std::string why = ParseOnline(o, words, firstArgument, givenAs); !why.empty()) {
      o.error = why;
      return o;
    }
    firstArgument = words.size();
  }
  for (size_t k = firstArgument; k < words.size(); ++k) {
    // automate takes one word, its script. A second word, or an empty one, falls through to the
    // complaint, as do words left over for the other commands.
    if (mode == kAutomate && o.script.empty() && !words[k].empty()) {
      o.script = words[k];
      continue;
    }
    // In the window the first word is already a mistake: had it been a command, the mode would be
    // another. "tarnwick play" therefore complains of an unknown command, "tarnwick simulate 5" of
    // an unexpected argument.
    if (mode == kWindow && k == 0)
      o.error = "unknown command \"" + words[k] + "\" (the commands are automate, simulate, notify, history, account and online)";
    else
      o.error = "unexpected argument \"" + words[k] + "\"";
    return o;
  }
  if (o.screenshotAfter >= 0 && o.screenshot.empty()) {
    o.error = "--after says when to take --screenshot, which is not given";
    return o;
  }
  // Fills in the default moment, 3 seconds, so that a screenshot never keeps the -1 that stands
  // for "not given". Help states the 3 in its own text.
  if (!o.screenshot.empty() && o.screenshotAfter < 0) o.screenshotAfter = 3;
  // The duel seats robots of both kinds and plays bare matches: a table's options do not apply.
  if (o.merge) {
    // The shard logs name the run they are part of: nothing else is to be said of it.
    for (const Given& g : given)
      if (g.rule->name != "--log" && g.rule->name != "--verbose" && g.rule->name != "--help") {
        o.error = g.written + " does not apply to simulate merge: the shard logs hold the run's options";
        return o;
      }
    if (o.shardLogs.empty()) o.error = "simulate merge needs the shard logs to put together";
    // Leaves before the checks on duels, shards and profiles, whose options have been refused for
    // a merge by now.
    return o;
  }
  if (!o.duel) {
    // Has to ask givenAs, since deals holds 100 whether or not the option was typed.
    if (givenAs("--deals")) {
      o.error = "--deals belongs to --duel classic:strong, which is not given";
      return o;
    }
  } else {
    // These are refused even when typed with their default values. --shard is among them, so the
    // shard checks below only ever meet an ordinary run.
    for (std::string_view name : {"--matches", "--boot", "--chips", "--log", "--user", "--table", "--robots", "--shard"})
      if (givenAs(name)) {
        o.error = std::string(name) + " does not apply to --duel, which plays robots against robots on bare deals";
        return o;
      }
  }
  // Without a log the shard's matches would leave nothing for "simulate merge" to put together.
  if (o.shards > 0 && o.log.empty()) {
    o.error = "--shard writes its matches to a shard log: it needs --log";
    return o;
  }
  if (o.shards > 0 && !o.dataDir.empty()) {
    o.error = "--shard plays its matches apart from the run's others: it keeps no profile, and takes no --data-dir";
    return o;
  }
  // One profile carries over from match to match, so its matches cannot be shared out among
  // workers. Only a typed count above 1 is refused: "--jobs 1" passes, and so does the 0 that
  // stands for no --jobs. With --table none or a duel the rule does not apply.
  if (o.jobs > 1 && !o.dataDir.empty() && o.table == "full" && !o.duel) {
    o.error = "--data-dir keeps one profile, played one match after another at the full table: it takes no --jobs";
    return o;
  }
  // Compares the value, not whether it was typed: "--user robot" says what --table none does
  // anyway and passes, "--user careless" does not.
  if (o.table == "none" && o.user != "robot")
    o.error = "--table none plays the user's seat by the robots' rules; --user needs the full table";
  return o;
}

// Plain text, not drawn from the rule table, so a new or changed option has to be written here by
// hand. The options marked "Not for players" in the table are left out here and in Help.
std::string Usage() {
  return "usage:\n"
         "  tarnwick [--data-dir DIR] [--seed N] [--now \"YYYY-MM-DD HH:MM:SS\"] [--deck NAME]\n"
         "           [--screenshot FILE [--after SECONDS]]\n"
         "      play in a window\n"
         "  tarnwick --list-decks\n"
         "      print the card decks to choose from: name, then folder, tab-separated\n"
         "  tarnwick automate [--data-dir DIR] [--seed N] [--now \"YYYY-MM-DD HH:MM:SS\"] [--deck NAME] [SCRIPT]\n"
         "      run headless, reading commands from SCRIPT or standard input\n"
         "  tarnwick simulate [--matches N] [--seed S] [--boot B] [--chips C] [--log FILE] [--data-dir DIR]\n"
         "                   [--user robot|careless] [--table full|none] [--robots classic|strong]\n"
         "                   [--jobs J] [--shard K/N]\n"
         "      play N matches headless: three robots and an autoplayer in your seat\n"
         "  tarnwick simulate merge [--log FILE] SHARD_LOG...\n"
         "      put the logs of a run's shards together: the run's log and its figures\n"
         "  tarnwick simulate --duel classic:strong [--deals N] [--seed S] [--jobs J]\n"
         "      play N deals twice each, Classic robots against Strong ones, and compare\n"
         "  tarnwick notify [--data-dir DIR]\n"
         "      raise the reminders that are due (what a user timer runs); a click on one\n"
         "      within 5 s starts the game\n"
         "  tarnwick history [--data-dir DIR] [--csv]\n"
         "      print the history of settled matches, as a table or as CSV with a header row\n"
         "  tarnwick account link|join CODE|delete [--data-dir DIR]\n"
         "      the data folder's account on the games service: link prints a one-time code\n"
         "      (its last line) that join takes on another computer; delete removes the account\n"
         "  tarnwick online new [--robots classic|strong] [--turn SECONDS] [--data-dir DIR]\n"
         "      open a private table on the games service; its code is the last line printed\n"
         "  tarnwick online join CODE | deal CODE | leave CODE [--data-dir DIR]\n"
         "  tarnwick online seat CODE SEAT0 SEAT1 SEAT2 SEAT3 [--robots classic|strong] [--turn SECONDS]\n"
         "      join a table; as its opener, seat it (each seat a member's number or robot) and deal;\n"
         "      leave it, a robot playing the seat from then on\n"
         "  tarnwick online play CODE [--data-dir DIR]\n"
         "      play the account's seat of the match in play (or the next one dealt) to its end,\n"
         "      headless, by the Classic robots' rules, one line per move\n"
         "  tarnwick --help | --version\n"
         "Every command also takes --verbose. Options may be written --name=value; \"--\" ends them.\n";
}

// Puts the usage first and explains the rest below it. The defaults and ranges are typed out, such
// as 3 for --after, 100 for --boot and --deals, and 15 to 120 for --turn; they have to follow the
// rules above and the starting values in Options. The exit statuses repeat the kExit constants in
// the same way.
std::string Help() {
  return Usage() +
         "\n"
         "options:\n"
         "  --data-dir DIR     keep the profile in DIR instead of $XDG_DATA_HOME/tarnwick\n"
         "  --seed N           make every shuffle and random delay repeatable\n"
         "  --now TIME         start the game's clock at this local date and time (window, automate);\n"
         "                     a time the clocks skip when they go forward does not exist\n"
         "  --screenshot FILE  render the frame SECONDS in (--after, default 3) to a PNG and exit\n"
         "  --deck NAME        the card deck for this run (window, automate): builtin, builtin-4colour or\n"
         "                     an installed deck's folder; the settings screen's choice is kept otherwise\n"
         "  --list-decks       print the card decks to choose from, one a line: name, tab, folder\n"
         "  --matches N        simulate: matches to play (default 1)\n"
         "  --boot B           simulate: the table's boot (default 100)\n"
         "  --chips C          simulate: the user's chips before the first match\n"
         "  --log FILE         simulate: one JSON line per match\n"
         "  --user robot|careless   simulate: who sits in your seat\n"
         "  --table full|none       simulate: the whole table, or the rules alone\n"
         "  --robots classic|strong simulate, online: the robots' level (default: classic)\n"
         "  --turn SECONDS     online new / seat: each player's time for a decision, 15 to 120 (default 30)\n"
         "  --duel classic:strong   simulate: each deal twice, Strong in seats 0 and 2 then 1 and 3\n"
         "  --deals N          simulate --duel: paired deals to play (default 100)\n"
         "  --jobs J           simulate: workers (default: every core); the log and the figures are the\n"
         "                     same for every J\n"
         "  --shard K/N        simulate: only shard K of N of the matches, to --log for simulate merge\n"
         "  --csv              history: comma-separated values with a header row instead of a table\n"
         "  --verbose          show the log's information lines too\n"
         "\n"
         "keys in the window:\n"
         "  mouse / touch      tap buttons and cards; drag a card to play it\n"
         "  Tab / Shift+Tab    move the focus (a white ring) to the next / previous button\n"
         "  arrows             move the focus that way; Left / Right move a focused slider\n"
         "  Enter, Space       press the focused button; at the table, play the raised card\n"
         "  Left / Right       at the table: raise the previous / next card you may play\n"
         "  16 ... 28, P       bid while the bid popup asks; P passes\n"
         "  1 ... 4            choose the hidden trump from the four cards shown\n"
         "  H                  a hint for the decision that is yours now\n"
         "  Escape             back: closes the menu and dialogs\n"
         "  F11                full screen on and off\n"
         "  Ctrl+Q             quit (the profile is saved)\n"
         "\n"
         "environment:\n"
         "  XDG_DATA_HOME      where the data folder is kept (default ~/.local/share)\n"         "  XDG_DATA_DIRS      where installed card decks are found (carddecks/svg-*)\n"
         "  XDG_CACHE_HOME     where drawn card decks are kept for the next start (default ~/.cache)\n"
         "  TARNWICK_LOG       info, warning or error: the least serious log lines shown (default warning)\n"
         "  DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER   the display the window opens on\n"
         "  SDL_AUDIODRIVER    the sound output (dummy for none)\n"
         "  SDL_RENDER_DRIVER  the renderer (software draws without the graphics card; by default it\n"
         "                     does where GL would draw on the processor, as llvmpipe does)\n"
         "  TMPDIR             where simulate keeps its throwaway data folder\n"
         "  TARNWICK_GAMES_SERVICE   the games service: https://host[:port] (http:// only to this\n"
         "                     machine), or a folder for a store on this disk\n"
         "\n"
         "exit status:\n"
         "  0  done\n"
         "  1  the run failed: a log, script, screenshot or standard output could not be written or\n"
         "     read, a font is missing, a simulation stalled\n"
         "  2  the command line cannot be used as given\n"
         "  3  there is no display to open the window on (use tarnwick automate or simulate)\n"
         "  4  the data folder is in use by another copy, unreadable or unwritable (also when the\n"
         "     run's last save of the profile failed)\n";
}

}  // namespace cli
