#pragma once
// The notification plug-in on the desktop: pending reminders kept in a file of the data folder
// (one per id, a later one replacing it), raised when due by the running game or by
// `tarnwick notify`, and moved on by a day when they repeat. The file also keeps, per reminder
// id, the desktop's id of its last notification, which the next one replaces.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/notifications.hpp"

namespace platform::desktop {

struct Reminder {
  int32_t id = 0;
  int64_t due = 0;     // local seconds since 1970-01-01 00:00
  int64_t repeat = 0;  // seconds between repeats; 0 for once
  std::string title, message, bigIcon;
  int32_t color = 0;
  bool sound = true, vibrate = true, lights = true;
  // The desktop notification this reminder was last shown as (0: none yet), for the next to
  // replace; whoever raises it sets the new one.
  uint32_t shownAs = 0;
};

class NotificationStore : public NotificationPlugin {
 public:
  static constexpr size_t kMaxReminders = 64;
  using Deliver = std::function<void(Reminder&)>;

  // `path` is the store's file; `deliver` raises one reminder (on the desktop, as a toast).
  NotificationStore(std::string path, std::vector<Deliver> deliver);

  void CallStatic(const std::string& className, const std::string& method, const std::vector<PluginArg>& args) override;
  void DeliverDue() override;
  std::optional<double> SecondsUntilNextDue() override;
  // Raises what is due at `now`; how many were raised.
  size_t DeliverDueAt(int64_t now);

  std::vector<Reminder> Pending() const;
  // The desktop's id of each reminder's last notification, by reminder id.
  std::map<int32_t, uint32_t> Shown() const;
  // The game's clock as local seconds since 1970-01-01.
  static int64_t Now();

 private:
  struct Contents {
    std::vector<Reminder> pending;
    std::map<int32_t, uint32_t> shown;
  };
  Contents Load() const;
  void Store(const Contents& contents) const;
  std::string path_;
  std::vector<Deliver> deliver_;
};

}  // namespace platform::desktop
