/*
 * Takes plug-in calls by method name, turns them into reminders and keeps those in a JSON file.
 * The methods work from the file: they load it, change the contents and write the whole of it
 * back. DeliverDueAt hands due reminders to the deliver callbacks, drops the one-off ones and
 * moves repeating ones ahead. Beside the pending list the file maps a reminder's id to the id its
 * notification was shown under, and that outlives the reminder itself.
 */
#include "platform/desktop/notification_store.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/clock.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"

namespace platform::desktop {

namespace {
namespace Log = engine::Log;
constexpr size_t kMaxFileBytes = 256 * 1024;
// Far past any reminder the game sets (a day and a half): a delay beyond it is not one.
constexpr int64_t kMaxDelaySeconds = int64_t{10} * 366 * 86400;

// Succeeds only if argument i holds exactly the type T: std::get_if does not convert, so an
// int32_t is refused where an int64_t is asked for. On failure out is left as it was.
template <class T>
bool Get(const std::vector<PluginArg>& args, size_t i, T& out) {
  if (i >= args.size()) return false;
  if (const T* v = std::get_if<T>(&args[i])) {
    out = *v;
    return true;
  }
  return false;
}

nlohmann::json ToJson(const Reminder& r) {
  return {{"id", r.id},       {"due", r.due},         {"repeat", r.repeat}, {"title", r.title},
          {"message", r.message}, {"bigIcon", r.bigIcon}, {"color", r.color},   {"sound", r.sound},
          {"vibrate", r.vibrate}, {"lights", r.lights}};
}

// A single field that is missing, of the wrong type or out of range rejects the whole entry. r may
// be half filled by then, so the caller must drop it when this returns false.
bool FromJson(const nlohmann::json& j, Reminder& r) {
  if (!j.is_object()) return false;
  auto num = [&](const char* k, int64_t lo, int64_t hi, int64_t& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_number_integer()) return false;
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) return false;
    out = v;
    return true;
  };
  auto text = [&](const char* k, std::string& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto flag = [&](const char* k, bool& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  int64_t id, color;
  // due may use only half of the int64_t range, which leaves room to add repeat periods without
  // overflow.
  bool ok = num("id", INT32_MIN, INT32_MAX, id) && num("due", 0, std::numeric_limits<int64_t>::max() / 2, r.due) &&
            num("repeat", 0, kMaxDelaySeconds, r.repeat) && text("title", r.title) && text("message", r.message) &&
            text("bigIcon", r.bigIcon) && num("color", 0, 0xFFFFFF, color) && flag("sound", r.sound) &&
            flag("vibrate", r.vibrate) && flag("lights", r.lights);
  // The && chain stops at the first failure, so id and color may never have been set; they are
  // read only when ok is true.
  r.id = static_cast<int32_t>(ok ? id : 0);
  r.color = static_cast<int32_t>(ok ? color : 0);
  return ok;
}
}  // namespace

NotificationStore::NotificationStore(std::string path, std::vector<Deliver> deliver)
    : path_(std::move(path)), deliver_(std::move(deliver)) {}

// Counts seconds on the local calendar, so a stored due time keeps its wall-clock hour if the time
// zone changes. At 01:30 on day 3 the result is 3 * 86400 + 5400 = 264600.
int64_t NotificationStore::Now() {
  engine::LocalDateTime t = engine::LocalClock::Now();
  return engine::DaysFromCivil(t.year, t.month, t.day) * 86400 + engine::SecondsSinceMidnight(t);
}

NotificationStore::Contents NotificationStore::Load() const {
  Contents c;
  auto read = engine::Files::Read(path_, kMaxFileBytes);
  // No file yet is the normal first start, so it gives empty contents without a warning.
  if (read.status == engine::Files::ReadStatus::Missing) return c;
  if (read.status != engine::Files::ReadStatus::Ok) {
    Log::Warning("reminders: " + path_ + " cannot be read (" + read.why + ")");
    return c;
  }
  // The last argument turns exceptions off: a syntax error gives a discarded value, which the
  // check below catches.
  auto j = nlohmann::json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false);
  auto pending = j.is_object() ? j.find("pending") : j.end();
  if (j.is_discarded() || !j.is_object() || pending == j.end() || !pending->is_array()) {
    // Done before returning, because the next Store writes to the same path.
    std::string kept = engine::Files::MoveAside(path_, "not-reminders", "is not a file of reminders");
    (void)kept;
    return c;
  }
  for (const auto& e : *pending) {
    Reminder r;
    // A bad entry is skipped on its own and the rest still load; entries past kMaxReminders are
    // dropped.
    if (FromJson(e, r) && c.pending.size() < kMaxReminders) c.pending.push_back(r);
  }
  // Written by older versions without it; an entry of another form is only forgotten.
  if (auto shown = j.find("shown"); shown != j.end() && shown->is_object()) {
    for (const auto& [key, value] : shown->items()) {
      if (c.shown.size() >= kMaxReminders || !value.is_number_unsigned()) continue;
      const uint64_t desktopId = value.get<uint64_t>();
      char* end = nullptr;
      // JSON keys are text, so the id is parsed back from it. end must reach the end of the key:
      // "12" passes, "12x" does not. A desktop id of 0 is refused because it stands for not shown.
      const long long id = std::strtoll(key.c_str(), &end, 10);
      if (key.empty() || *end != '\0' || id < INT32_MIN || id > INT32_MAX || desktopId == 0 || desktopId > UINT32_MAX)
        continue;
      c.shown[static_cast<int32_t>(id)] = static_cast<uint32_t>(desktopId);
    }
  }
  return c;
}

void NotificationStore::Store(const Contents& c) const {
  nlohmann::json j = {{"pending", nlohmann::json::array()}, {"shown", nlohmann::json::object()}};
  for (const auto& r : c.pending) j["pending"].push_back(ToJson(r));
  for (const auto& [id, desktopId] : c.shown) j["shown"][std::to_string(id)] = desktopId;
  // The replace handler swaps invalid UTF-8 in a title or message for the replacement character;
  // by default dump would throw on it.
  if (!engine::Files::WriteAtomic(path_, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"))
    Log::Error("reminders: " + path_ + " could not be written");
}

std::vector<Reminder> NotificationStore::Pending() const { return Load().pending; }

std::map<int32_t, uint32_t> NotificationStore::Shown() const { return Load().shown; }

void NotificationStore::CallStatic(const std::string&, const std::string& method, const std::vector<PluginArg>& args) {
  Contents contents = Load();
  std::vector<Reminder>& all = contents.pending;
  auto replace = [&](const Reminder& r) {
    // The old entry goes first, so setting a known id again works even when the list is full. A
    // new id is not added to a full list.
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Reminder& o) { return o.id == r.id; }), all.end());
    if (all.size() < kMaxReminders) all.push_back(r);
  };
  auto bad = [&] { Log::Error("reminders: the plug-in call " + method + " has arguments of the wrong form; ignored"); };
  Reminder r;
  int64_t delayMs = 0, timeoutMs = 0;
  int32_t sound = 0, vibrate = 0, lights = 0, color = 0, mode = 0;
  std::string ticker, small, activity;
  // Both set calls take 13 arguments, so the count cannot tell them apart. This one has no
  // timeout, which leaves timeoutMs at 0 and the reminder one-off.
  if (method == "SetNotification") {
    if (args.size() != 13 || !Get(args, 0, r.id) || !Get(args, 1, delayMs) || !Get(args, 2, r.title) ||
        !Get(args, 3, r.message) || !Get(args, 4, ticker) || !Get(args, 5, sound) || !Get(args, 6, vibrate) ||
        !Get(args, 7, lights) || !Get(args, 8, r.bigIcon) || !Get(args, 9, small) || !Get(args, 10, color) ||
        !Get(args, 11, mode) || !Get(args, 12, activity))
      return bad();
  } else if (method == "SetRepeatingNotification") {
    // The timeout sits at index 5 and moves the later arguments up by one; there is no mode, so
    // the total stays 13.
    if (args.size() != 13 || !Get(args, 0, r.id) || !Get(args, 1, delayMs) || !Get(args, 2, r.title) ||
        !Get(args, 3, r.message) || !Get(args, 4, ticker) || !Get(args, 5, timeoutMs) || !Get(args, 6, sound) ||
        !Get(args, 7, vibrate) || !Get(args, 8, lights) || !Get(args, 9, r.bigIcon) || !Get(args, 10, small) ||
        !Get(args, 11, color) || !Get(args, 12, activity))
      return bad();
  } else if (method == "CancelNotification") {
    int32_t id;
    if (args.size() != 1 || !Get(args, 0, id)) return bad();
    // Only the pending entry goes. The shown map is kept, so the same id set again can still
    // replace its notification.
    all.erase(std::remove_if(all.begin(), all.end(), [id](const Reminder& o) { return o.id == id; }), all.end());
    return Store(contents);
  } else if (method == "CancelAll") {
    // What was shown stays known: a reminder set again replaces its notification still.
    all.clear();
    return Store(contents);
  } else {
    Log::Error("reminders: the plug-in has no call " + method);
    return;
  }
  // Whole seconds only: 1999 ms becomes 1, and a negative delay becomes 0, due at the next
  // delivery.
  int64_t delay = std::clamp<int64_t>(delayMs / 1000, 0, kMaxDelaySeconds);
  r.due = Now() + delay;
  // Less than 1000 ms becomes 0, which DeliverDueAt takes as one-off, so it never divides by a
  // zero period.
  r.repeat = std::clamp<int64_t>(timeoutMs / 1000, 0, kMaxDelaySeconds);
  // Keeps the low 24 bits, the range FromJson accepts. A value with its top bits set could be
  // negative, and the entry would be rejected at the next load.
  r.color = color & 0xFFFFFF;
  r.sound = sound != 0;
  r.vibrate = vibrate != 0;
  r.lights = lights != 0;
  replace(r);
  Store(contents);
}

void NotificationStore::DeliverDue() { DeliverDueAt(Now()); }

std::optional<double> NotificationStore::SecondsUntilNextDue() {
  std::optional<double> next;
  const int64_t now = Now();
  for (const Reminder& r : Load().pending) {
    // An overdue reminder counts as 0 seconds away; with nothing pending the result stays empty.
    double in = static_cast<double>(std::max<int64_t>(r.due - now, 0));
    if (!next || in < *next) next = in;
  }
  return next;
}

size_t NotificationStore::DeliverDueAt(int64_t now) {
  Contents contents = Load();
  size_t raised = 0;
  std::vector<Reminder> keep;
  // Taken by value, since shownAs and due are changed on the copy before it goes into keep.
  for (Reminder r : contents.pending) {
    if (r.due > now) {
      keep.push_back(r);
      continue;
    }
    ++raised;
    auto shown = contents.shown.find(r.id);
    // Tells the callbacks which notification this id had before, or 0 for none. The field is read
    // again after they have run, and a value other than 0 is what gets remembered.
    r.shownAs = shown == contents.shown.end() ? 0 : shown->second;
    for (auto& d : deliver_)
      if (d) d(r);
    if (r.shownAs != 0 && (shown != contents.shown.end() || contents.shown.size() < kMaxReminders))
      contents.shown[r.id] = r.shownAs;
    if (r.repeat > 0) {
      // Missed days are not raised one by one: the next one is the first still ahead.
      int64_t periods = (now - r.due) / r.repeat + 1;
      r.due += periods * r.repeat;
      keep.push_back(r);
    }
  }
  contents.pending = std::move(keep);
  // If nothing was due, the contents are unchanged and the file is not rewritten.
  if (raised > 0) Store(contents);
  return raised;
}

}  // namespace platform::desktop
