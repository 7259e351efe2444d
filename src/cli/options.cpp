#include "cli/options.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/profile.hpp"

namespace cli {

namespace {
constexpr int64_t kMaxMatches = 100'000'000;
constexpr double kMaxAfterSeconds = 24 * 60 * 60;

// Plain decimal digits, nothing before or after: "12 " or "0x10" are typing mistakes, not numbers.
bool WholeIn(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size() && out >= lo && out <= hi;
}

bool SecondsIn(const std::string& text, double hi, double& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size() && std::isfinite(out) && out >= 0 && out <= hi;
}
}  // namespace

std::string Usage() {
  return "usage:\n"
         "  tarnwick [--data-dir DIR] [--seed N] [--now \"YYYY-MM-DD HH:MM:SS\"] [--screenshot FILE --after SECONDS]\n"
         "      play in a window\n"
         "  tarnwick automate [--data-dir DIR] [--seed N] [--now \"YYYY-MM-DD HH:MM:SS\"] [SCRIPT]\n"
         "      run headless, reading commands from SCRIPT or standard input\n"
         "  tarnwick simulate --matches N --seed S [--boot B] [--chips C] [--log FILE] [--data-dir DIR]\n"
         "                   [--user robot|careless] [--table full|none]\n"
         "      play N matches headless: three robots and an autoplayer in your seat;\n"
         "      --user careless taps, drags and presses anything at random moments instead;\n"
         "      --table none plays the same matches by the rules alone, with no table drawn\n"
         "  tarnwick --help | --version\n"
         "  --now sets the local date and time the game starts at (the daily bonus reads it);\n"
         "      it then runs on with the game's own time\n";
}

Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* flag) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        o.error = std::string(flag) + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--data-dir") {
      if (auto v = value("--data-dir")) {
        std::error_code ec;
        if (v->empty()) {
          // Further on an empty folder name reads as "the default folder", and absolute() refuses it.
          o.error = "--data-dir needs a folder name";
        } else if (auto dir = std::filesystem::absolute(*v, ec); ec) {
          o.error = "--data-dir " + *v + " cannot be resolved: " + ec.message();
        } else {
          o.dataDir = dir.lexically_normal().string();
        }
      }
    } else if (a == "--seed") {
      if (auto v = value("--seed")) {
        uint64_t s = 0;
        auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), s);
        if (ec != std::errc() || p != v->data() + v->size())
          o.error = "--seed needs a whole number";
        else
          o.seed = s;
      }
    } else if (a == "--now") {
      if (auto v = value("--now")) {
        if (auto t = engine::ParseDateTime(*v))
          o.now = *t;
        else
          o.error = "--now needs a local date and time as \"YYYY-MM-DD HH:MM:SS\" (got \"" + *v + "\")";
      }
    } else if (a == "--screenshot") {
      if (auto v = value("--screenshot")) o.screenshot = *v;
    } else if (a == "--after") {
      if (auto v = value("--after")) {
        double s = 0;
        if (SecondsIn(*v, kMaxAfterSeconds, s))
          o.screenshotAfter = s;
        else
          o.error = "--after needs a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxAfterSeconds));
      }
    } else if (a == "--matches" || a == "--boot" || a == "--chips") {
      const std::string flag = a;
      const int64_t lo = flag == "--chips" ? 0 : 1;
      const int64_t hi = flag == "--matches" ? kMaxMatches
                         : flag == "--boot"  ? profile_limits::kMaxBoot
                                             : profile_limits::kMaxChips;
      if (auto v = value(a.c_str())) {
        int64_t n = 0;
        if (!WholeIn(*v, lo, hi, n))
          o.error = flag + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        else if (flag == "--matches")
          o.matches = static_cast<int>(n);
        else if (flag == "--boot")
          o.boot = n;
        else
          o.chips = n;
      }
    } else if (a == "--log") {
      if (auto v = value("--log")) o.log = *v;
    } else if (a == "--user" || a == "--table") {
      // Each takes one of two words; the first is the default.
      const bool user = a == "--user";
      const char* first = user ? "robot" : "full";
      const char* second = user ? "careless" : "none";
      if (auto v = value(a.c_str())) {
        if (*v == first || *v == second)
          (user ? o.user : o.table) = *v;
        else
          o.error = a + " is " + first + " or " + second;
      }
    } else if (o.command.empty() && (a == "automate" || a == "simulate")) {
      o.command = a;
    } else if (o.command == "automate" && o.script.empty() && !a.empty() && a[0] != '-') {
      o.script = a;
    } else {
      o.error = "unknown argument \"" + a + "\"";
    }
    if (!o.error.empty()) break;
  }
  if (o.error.empty() && !o.screenshot.empty() && o.screenshotAfter < 0) o.screenshotAfter = 3;
  return o;
}

}  // namespace cli
