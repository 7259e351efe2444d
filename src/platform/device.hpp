#pragma once

namespace platform {

// The device the game runs on: screen sleep, multi-touch, vibration.
class DeviceService {
 public:
  virtual ~DeviceService() = default;
  virtual void SetScreenSleepAllowed(bool allowed) = 0;
  virtual void Vibrate() = 0;
};

}  // namespace platform
