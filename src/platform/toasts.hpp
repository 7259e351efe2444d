#pragma once
#include <string>

namespace platform {

// Short messages over every screen.
class ToastService {
 public:
  virtual ~ToastService() = default;
  virtual void ShowToast(const std::string& text, double seconds) = 0;
};

}  // namespace platform
