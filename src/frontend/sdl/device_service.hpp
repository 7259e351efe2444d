#pragma once
// The game's device service on the desktop: vibration becomes a screen shake. A screen kept from
// sleeping is kept so only while it is watched (a match, a video: see screen_saver.hpp); one
// allowed to sleep never has the screen saver held off.
#include "platform/device.hpp"
#include "platform/share.hpp"
#include "platform/toasts.hpp"

namespace frontend {

class SdlDeviceService : public platform::DeviceService {
 public:
  static constexpr double kVibrateSeconds = 0.15;
  void SetScreenSleepAllowed(bool allowed) override;
  void Vibrate() override;
};

}  // namespace frontend

namespace frontend {

// Sharing on the desktop: the invitation goes to the clipboard, and a toast says so.
class SdlShareService : public platform::ShareService {
 public:
  static constexpr const char* kCopiedMessage = "Invitation copied to the clipboard";
  void Share(const platform::ShareRequest& request) override;
};

class SdlToastService : public platform::ToastService {
 public:
  void ShowToast(const std::string& text, double seconds) override;
};

}  // namespace frontend
