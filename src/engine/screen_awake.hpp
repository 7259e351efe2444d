#pragma once
// The screen kept awake while the player watches without touching anything: a match being
// played, a rewarded video. What the desktop does about it (its screen saver) is the host's
// business: it asks ScreenAwakeFor() every frame and lets the screen blank otherwise.
#include <functional>
#include <optional>
#include <string>

#include "engine/behaviour.hpp"

namespace engine {

// Holds the screen awake while its node is active, the behaviour enabled and `holds` (when
// set) answers true.
class KeepScreenAwake : public Behaviour {
 public:
  KeepScreenAwake();
  ~KeepScreenAwake() override;
  KeepScreenAwake(const KeepScreenAwake&) = delete;
  KeepScreenAwake& operator=(const KeepScreenAwake&) = delete;

  std::string activity = "Playing a match";  // what the desktop is told the screen stays on for
  std::function<bool()> holds;

  bool Holding() const;
};

// The activity of the first holder in force, in the order they were made; nullopt when none
// is: the screen may blank.
std::optional<std::string> ScreenAwakeFor();

}  // namespace engine
