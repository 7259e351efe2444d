#pragma once
// The device's share sheet and what is handed to it.
#include <string>

namespace platform {

struct ShareRequest {
  std::string filePath;  // attached picture
  std::string subject;
  std::string text;
};

// The device's share sheet.
class ShareService {
 public:
  virtual ~ShareService() = default;
  virtual void Share(const ShareRequest& request) = 0;
};

}  // namespace platform
