#pragma once
// Bringing the whole game up and down, the same way for the window, the automation driver,
// simulations and tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/clock.hpp"

namespace assets {
struct Library;
}

namespace app {

struct BootOptions {
  std::string dataDir;                             // empty: the XDG data folder
  std::optional<uint64_t> seed;                    // empty: seeded from the clock
  std::shared_ptr<const assets::Library> library;  // empty: the shipped assets
  // Nobody will see this game (a simulation): with no library given, the shipped one without
  // the pictures only a screen needs (assets::Unseen).
  bool unseen = false;
  // The local date and time "now" is at boot, running on from there; empty keeps the clock as
  // it is (the system's local time unless something set it).
  std::optional<engine::LocalDateTime> now;
  // Installs the host's outside services once the data folder is open; empty keeps the
  // silent ones that record what they are asked.
  std::function<void()> installServices;
};

// Resets the runtime, takes the data folder for this copy, opens the preferences, registers
// the scenes and loads the start-up scene. False, with the reason in `error` and nothing read
// or written, when another copy holds the folder.
bool Boot(const BootOptions& options, std::string* error = nullptr);
// The application going to the background (saves the profile) or coming back.
void Pause(bool paused);
// Quitting: the profile is saved once, however many quit paths fire.
void Quit();
bool HasQuit();
// Quits, then takes the whole game down, so nothing still under way (a timed step, a tween, a
// match half played) outlives the program.
void Shutdown();

}  // namespace app
