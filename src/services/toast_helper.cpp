/*
 * Forwards a message to the current platform's toast service, looked up afresh on each call, with
 * the duration converted from int to double.
 */
#include "services/toast_helper.hpp"

#include "platform/services.hpp"
#include "platform/toasts.hpp"

namespace ToastPlugin {

void ToastHelper::ShowToast(const std::string& toastMsg, int duration) { AndroidToastMsg(toastMsg, duration); }

void ToastHelper::AndroidToastMsg(const std::string& str, int duration) {
  getActivity().ShowToast(str, static_cast<double>(duration));
}

platform::ToastService& ToastHelper::getActivity() { return *platform::Current().toasts; }

}  // namespace ToastPlugin
