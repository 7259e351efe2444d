#pragma once
// The one clock every rule that reads the date or the time of day asks. It follows the
// system's local time unless set: from a set "now" it advances with the game's real time, which
// is virtual under automation and tests, so a date rule can be driven across midnight.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct LocalDateTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Named apart from engine::Clock, the runtime's choice between game and real time.
namespace LocalClock {
LocalDateTime Now();
// "now" becomes `now` and advances from here with Time::realtimeSinceStartup.
void SetNow(const LocalDateTime& now);
// Back to the system's local time.
void Reset();
bool IsSet();
}  // namespace LocalClock

// "YYYY-MM-DD HH:MM:SS", local time, the form "LaunchDate" is stored in.
std::string FormatDateTime(const LocalDateTime& t);
// Strict: exactly that form, fields in range, a real calendar date; anything else is nullopt.
std::optional<LocalDateTime> ParseDateTime(std::string_view text);
bool IsValid(const LocalDateTime& t);
// Whether the local time zone (TZ) has this wall-clock time: false for one the clocks skip
// when they go forward. A time they go back over, which comes twice, exists.
bool ExistsInLocalTime(const LocalDateTime& t);
// Whole calendar days from `from`'s midnight to `to`'s midnight; negative when `from` is later.
int64_t DaysBetween(const LocalDateTime& from, const LocalDateTime& to);
int64_t SecondsSinceMidnight(const LocalDateTime& t);
// Days since 1970-01-01 of a proleptic Gregorian date, and its inverse.
int64_t DaysFromCivil(int year, int month, int day);
LocalDateTime AddSeconds(const LocalDateTime& t, int64_t seconds);

}  // namespace engine
