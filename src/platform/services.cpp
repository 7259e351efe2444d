#include "platform/services.hpp"

namespace platform {

namespace {
Services& Slot() {
  static Services s;
  return s;
}
void FillDefaults(Services& s) {
  if (!s.analytics) s.analytics = std::make_shared<RecordingAnalytics>();
  if (!s.device) s.device = std::make_shared<RecordingDevice>();
}
}  // namespace

Services& Current() {
  FillDefaults(Slot());
  return Slot();
}

void Install(Services services) {
  FillDefaults(services);
  Slot() = std::move(services);
}

}  // namespace platform
