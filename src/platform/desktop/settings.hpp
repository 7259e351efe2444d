#pragma once
// The desktop's configuration: one JSON file, $XDG_CONFIG_HOME/tarnwick/settings.json, read
// at start, each value overridable from the environment. The promotion token is a secret: it
// is never logged, shown or written anywhere by the game.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform::desktop {

struct Settings {
  std::string promotionUrl;    // empty: no promotion request
  std::string promotionToken;  // 41 characters, or empty
  std::string gamesServiceDir;
  std::string gamesServiceAddress;  // set: the games service over the network, not the folder
  bool adsOn = true;
  double rewardAmount = 500;
  bool companionInstalled = true;
  bool signInOk = true;

  static constexpr size_t kTokenLength = 41;
  // Both set and the token of the right form.
  bool promotionConfigured() const { return !promotionUrl.empty() && !promotionToken.empty(); }
};

// Where the file is looked for: $XDG_CONFIG_HOME (absolute only) or ~/.config.
std::string SettingsPath(const std::function<const char*(const char*)>& getenv);
// The games service's default folder: $XDG_DATA_HOME/tarnwick-games-service (or ~/.local/share).
std::string DefaultGamesServiceDir(const std::function<const char*(const char*)>& getenv);

// Reads `path` (a missing file is no error) and then the environment. A file that does not
// parse, or a value of the wrong kind, is named in one log line and its defaults stand; the
// file itself is never written.
Settings LoadSettings(const std::string& path, const std::function<const char*(const char*)>& getenv);
// From the process environment and its settings file.
Settings LoadSettings();

// What LoadSettings() last gave; what the desktop services were built from.
const Settings& CurrentSettings();
void SetCurrentSettings(Settings s);

}  // namespace platform::desktop
