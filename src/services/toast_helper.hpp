#pragma once
// Toasts: the game's short messages, handed to the front end's toast layer as a system toast
// would be, at once and unqueued by the game.
#include <string>

namespace platform {
class ToastService;
}

namespace ToastPlugin {

class ToastHelper {
 public:
  static void ShowToast(const std::string& toastMsg, int duration);
  static void AndroidToastMsg(const std::string& str, int duration);
  // What a toast is shown on: the front end's toast layer.
  static platform::ToastService& getActivity();
};

}  // namespace ToastPlugin
