#pragma once
#include <string>

namespace platform {

// The operating system's small answers: whether another application is installed and the
// platform's API level. A failing lookup throws.
class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  virtual bool IsAppInstalled(const std::string& packageName) = 0;
  virtual int SdkInt() = 0;
};

}  // namespace platform
