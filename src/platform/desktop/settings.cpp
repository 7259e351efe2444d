/*
 * Builds the desktop's Settings in layers: built-in defaults, then the JSON file, then the
 * environment, so a later layer replaces an earlier one. One table ties a file key and a variable
 * to a setter that checks the text, and both layers go through it. A refused value is logged,
 * leaves its field as the earlier layers set it, and does not stop the load. Loading only returns
 * the result: CurrentSettings gives plain defaults until SetCurrentSettings is called.
 */
#include "platform/desktop/settings.hpp"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "platform/desktop/service_client.hpp"

namespace platform::desktop {

namespace {
// A settings file is a handful of lines; anything larger is not one.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
// Far beyond any reward an advert pays, and exactly representable, so the chips it credits
// can never overflow a balance on their own.
constexpr double kMaxRewardAmount = 1e12;

// A relative path counts as unset, just like a null or empty variable, so callers fall through to
// their next choice.
std::string AbsoluteOrEmpty(const char* v) {
  if (!v || v[0] != '/') return "";
  return v;
}

std::string HomeDir(const std::function<const char*(const char*)>& getenv) { return AbsoluteOrEmpty(getenv("HOME")); }

// The match is exact, case included: "On" is refused where "on" is expected, and `out` then keeps
// its value.
bool ParseOnOff(const std::string& v, const char* on, const char* off, bool& out) {
  if (v == on) {
    out = true;
    return true;
  }
  if (v == off) {
    out = false;
    return true;
  }
  return false;
}

// The whole text must be the number: "250" gives 250, while "12abc" stops strtod at the 'a' and is
// refused. strtod also accepts "inf" and "nan", hence the finite check.
bool ParseReward(const std::string& text, double& out) {
  if (text.empty() || text.size() > 32) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v) || v < 0 || v > kMaxRewardAmount) return false;
  out = v;
  return true;
}

// Counts bytes and admits only visible ASCII, so a space or an accented letter refuses the whole
// token.
bool ValidToken(const std::string& t) {
  if (t.size() != Settings::kTokenLength) return false;
  for (unsigned char c : t)
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
  return true;
}

// One value, named by its file key and its variable; `apply` says whether the text was good.
struct Knob {
  const char* key;
  const char* variable;
  // Writes its field only when it returns true.
  std::function<bool(const std::string&)> apply;
  bool secret = false;
  const char* hint = nullptr;  // what the value may be, where the key's name does not say
};

void Refuse(const std::string& where, const Knob& k, const std::string& value) {
  // A token is never echoed, not even a wrong one.
  std::string shown = k.secret ? "(not shown)" : "\"" + value + "\"";
  engine::Log::Error("settings: " + where + " " + shown + " is not a valid value for " + k.key +
                     (k.hint ? std::string(" (") + k.hint + ")" : std::string()) + "; it is ignored");
}
}  // namespace

std::string SettingsPath(const std::function<const char*(const char*)>& getenv) {
  std::string base = AbsoluteOrEmpty(getenv("XDG_CONFIG_HOME"));
  if (base.empty()) {
    std::string home = HomeDir(getenv);
    // With no usable home either, the empty path makes LoadSettings skip the file and go straight
    // to the environment.
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/tarnwick/settings.json";
}

std::string DefaultGamesServiceDir(const std::function<const char*(const char*)>& getenv) {
  std::string base = AbsoluteOrEmpty(getenv("XDG_DATA_HOME"));
  if (base.empty()) {
    std::string home = HomeDir(getenv);
    if (home.empty()) return "";
    base = home + "/.local/share";
  }
  return base + "/tarnwick-games-service";
}

Settings LoadSettings(const std::string& path, const std::function<const char*(const char*)>& getenv) {
  Settings s;
  s.gamesServiceDir = DefaultGamesServiceDir(getenv);
  // The setters hold references to `s`, so this table must not outlive the call.
  std::vector<Knob> knobs = {
      {"promotion_url", "TARNWICK_PROMOTION_URL",
       [&](const std::string& v) {
         s.promotionUrl = v;
         return true;
       }},
      {"promotion_token", "TARNWICK_PROMOTION_TOKEN",
       [&](const std::string& v) {
         // Empty is accepted so that a variable set to nothing can clear a token the file gave.
         if (!v.empty() && !ValidToken(v)) return false;
         s.promotionToken = v;
         return true;
       },
       true},
      {"games_service", "TARNWICK_GAMES_SERVICE",
       [&](const std::string& v) {
         // A folder is the store on this disk; an address is a service many players share.
         if (!v.empty() && v[0] == '/') {
           s.gamesServiceDir = v;
           // A set address wins over the folder, so it has to go: with an address in the file and
           // /srv/games in the environment, the folder is used.
           s.gamesServiceAddress.clear();
           return true;
         }
         if (!IsServiceAddress(v)) return false;
         s.gamesServiceAddress = v;
         return true;
       },
       false, "an absolute folder, or a service's address: https://host[:port], or http:// to this machine"},
      {"ads", "TARNWICK_ADS", [&](const std::string& v) { return ParseOnOff(v, "on", "off", s.adsOn); }},
      {"reward_amount", "TARNWICK_REWARD_AMOUNT", [&](const std::string& v) { return ParseReward(v, s.rewardAmount); }},
      {"companion", "TARNWICK_COMPANION",
       [&](const std::string& v) { return ParseOnOff(v, "installed", "missing", s.companionInstalled); }},
      {"signin", "TARNWICK_SIGNIN", [&](const std::string& v) { return ParseOnOff(v, "ok", "fail", s.signInOk); }},
  };

  if (!path.empty()) {
    auto read = engine::Files::Read(path, kMaxSettingsBytes);
    if (read.status == engine::Files::ReadStatus::Ok) {
      // The last argument turns exceptions off: text that does not parse comes back as a discarded
      // value, tested next.
      auto j = nlohmann::json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        engine::Log::Error("settings: " + path +
                           " is not a JSON object of settings; the built-in defaults are used and the file is "
                           "left as it is");
      } else {
        // The loop runs over the table and not over the file, so keys the table does not know pass
        // without a word.
        for (const Knob& k : knobs) {
          auto it = j.find(k.key);
          if (it == j.end()) continue;
          std::string text;
          // Numbers become text so that one setter serves both forms: 250 and "250" give the same
          // reward. Other kinds are refused, so "ads" must be "on" or "off", not true or false.
          if (it->is_string())
            text = it->get<std::string>();
          else if (it->is_number())
            text = it->dump();
          else {
            Refuse(path + ": " + k.key, k, it->dump());
            continue;
          }
          if (!k.apply(text)) Refuse(path + ": " + k.key, k, text);
        }
      }
    } else if (read.status != engine::Files::ReadStatus::Missing) {
      engine::Log::Error("settings: " + path + " cannot be read (" + read.why + "); the built-in defaults are used");
    }
  }
  // Runs after the file so that the environment wins. A variable that is set but empty still
  // reaches its setter; only an unset one is skipped.
  for (const Knob& k : knobs) {
    const char* v = getenv(k.variable);
    if (!v) continue;
    // With 250 in the file and "abc" in the environment, the reward stays 250.
    if (!k.apply(v)) Refuse(std::string("the environment's ") + k.variable, k, v);
  }
  return s;
}

Settings LoadSettings() {
  auto env = [](const char* name) -> const char* { return std::getenv(name); };
  return LoadSettings(SettingsPath(env), env);
}

namespace {
// Made on first use, so it is ready even for code that runs before main.
Settings& Slot() {
  static Settings s;
  return s;
}
}  // namespace

const Settings& CurrentSettings() { return Slot(); }
void SetCurrentSettings(Settings s) { Slot() = std::move(s); }

}  // namespace platform::desktop
