#include "cli/options.hpp"

#include <charconv>
#include <algorithm>
#include <filesystem>

namespace cli {

std::string Usage() {
  return "usage:\n"
         "  tarnwick [--data-dir DIR] [--seed N] [--screenshot FILE --after SECONDS]\n"
         "      play in a window\n"
         "  tarnwick automate [--data-dir DIR] [--seed N] [SCRIPT]\n"
         "      run headless, reading commands from SCRIPT or standard input\n"
         "  tarnwick simulate --matches N --seed S [--boot B] [--chips C] [--log FILE] [--data-dir DIR]\n"
         "                   [--user robot|careless] [--table full|none]\n"
         "      play N matches headless: three robots and an autoplayer in your seat;\n"
         "      --user careless taps, drags and presses anything at random moments instead;\n"
         "      --table none plays the same matches by the rules alone, with no table drawn\n"
         "  tarnwick --help | --version\n";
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
      if (auto v = value("--data-dir")) o.dataDir = std::filesystem::absolute(*v).lexically_normal().string();
    } else if (a == "--seed") {
      if (auto v = value("--seed")) {
        uint64_t s = 0;
        auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), s);
        if (ec != std::errc() || p != v->data() + v->size())
          o.error = "--seed needs a whole number";
        else
          o.seed = s;
      }
    } else if (a == "--screenshot") {
      if (auto v = value("--screenshot")) o.screenshot = *v;
    } else if (a == "--after") {
      if (auto v = value("--after")) {
        try {
          o.screenshotAfter = std::stod(*v);
        } catch (...) {
          o.error = "--after needs a number of seconds";
        }
      }
    } else if (a == "--matches" || a == "--boot" || a == "--chips") {
      std::string flag = a;
      if (auto v = value(a.c_str())) {
        int64_t n = 0;
        auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        if (ec != std::errc() || p != v->data() + v->size() || n < 0 || (flag != "--chips" && n == 0))
          o.error = flag + " needs a positive whole number";
        else if (flag == "--matches")
          o.matches = static_cast<int>(std::min<int64_t>(n, 100000000));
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
