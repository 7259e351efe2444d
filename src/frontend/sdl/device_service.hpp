#pragma once
// The game's device service on the desktop: vibration becomes a screen shake, and the screen
// saver follows the game's wish to keep the screen awake.
#include "platform/services.hpp"

namespace frontend {

class SdlDeviceService : public platform::DeviceService {
 public:
  static constexpr double kVibrateSeconds = 0.15;
  void SetScreenSleepAllowed(bool allowed) override;
  void Vibrate() override;
};

}  // namespace frontend
