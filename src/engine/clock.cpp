/*
 * Gives the local date and time, either from the system or from a set moment plus the engine's
 * elapsed real time, and does the calendar arithmetic behind it. SetNow stores the moment as a
 * count of seconds together with the real-time reading; Now adds the whole seconds passed since
 * that reading and turns the sum back into fields. Dates pass through a day count in both
 * directions, so additions and differences cross months and leap years without special cases.
 */
#include "engine/clock.hpp"

#include <ctime>

#include "engine/time.hpp"

namespace engine {

namespace {
struct SetClock {
  bool set = false;
  int64_t baseSeconds = 0;       // local seconds since 1970-01-01 00:00:00 when set
  double anchorRealtime = 0;     // Time::realtimeSinceStartup when set
};
SetClock clockState;

constexpr int64_t kSecondsPerDay = 86400;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Rounds down where plain division rounds toward zero. One second before 1970 gives day -1 with
// 86399 seconds left, which is 23:59:59 on 31 December 1969.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t ToLocalSeconds(const LocalDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kSecondsPerDay + SecondsSinceMidnight(t);
}

LocalDateTime FromLocalSeconds(int64_t s) {
  int64_t days = FloorDiv(s, kSecondsPerDay);
  int64_t rem = s - days * kSecondsPerDay;
  // Hinnant's civil_from_days.
  int64_t z = days + 719468;
  // An era is 400 years, or 146097 days. Years here begin on 1 March, which puts the leap day
  // last. For 1970-01-01, z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10.
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  LocalDateTime t;
  // January and February belong to the March-based year before, so they add one: 1969 becomes 1970
  // in that example.
  t.year = static_cast<int>(y + (m <= 2));
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem / 60 % 60);
  t.second = static_cast<int>(rem % 60);
  return t;
}

LocalDateTime SystemNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&now, &tm)) return {1970, 1, 1, 0, 0, 0};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The caller must ensure the range lies inside the text. Signs and spaces fail, and `out` is
// written only when every character is a digit.
bool ReadDigits(std::string_view text, size_t at, size_t count, int& out) {
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Pads with zeros up to `width` and never cuts a longer number: 7 at width 2 gives "07". A minus
// sign is not counted in the width.
void Append(std::string& out, int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += '0';
  out += digits;
}
}  // namespace

int64_t DaysFromCivil(int year, int month, int day) {
  // Hinnant's days_from_civil: exact for every proleptic Gregorian date.
  int64_t y = static_cast<int64_t>(year) - (month <= 2);
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t mp = month > 2 ? month - 3 : month + 9;
  // The fraction gives the days before each month counted from March: 0 for March, 31 for April,
  // 61 for May.
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

namespace LocalClock {
LocalDateTime Now() {
  if (!clockState.set) return SystemNow();
  double elapsed = Time::realtimeSinceStartup - clockState.anchorRealtime;
  // A runtime reset winds real time back to zero; "now" then stays where it was set.
  if (!(elapsed > 0)) elapsed = 0;
  // The cast drops part seconds, so 0.9 seconds after SetNow the clock still shows the second that
  // was set.
  return FromLocalSeconds(clockState.baseSeconds + static_cast<int64_t>(elapsed));
}

void SetNow(const LocalDateTime& now) {
  clockState.set = true;
  clockState.baseSeconds = ToLocalSeconds(now);
  clockState.anchorRealtime = Time::realtimeSinceStartup;
}

void Reset() { clockState = SetClock{}; }

bool IsSet() { return clockState.set; }
}  // namespace LocalClock

bool IsValid(const LocalDateTime& t) {
  // The month is checked before DaysInMonth uses it as a table index.
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return false;
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60;
}

bool ExistsInLocalTime(const LocalDateTime& t) {
  // mktime moves a skipped time by the size of the gap; a time that exists comes back as it went.
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // -1 lets mktime work out whether daylight saving applies at that time.
  tm.tm_isdst = -1;
  const std::time_t at = std::mktime(&tm);
  std::tm back{};
  if (!localtime_r(&at, &back)) return false;
  return back.tm_year == t.year - 1900 && back.tm_mon == t.month - 1 && back.tm_mday == t.day &&
         back.tm_hour == t.hour && back.tm_min == t.minute && back.tm_sec == t.second;
}

std::string FormatDateTime(const LocalDateTime& t) {
  std::string out;
  out.reserve(19);
  Append(out, t.year, 4);
  out += '-';
  Append(out, t.month, 2);
  out += '-';
  Append(out, t.day, 2);
  out += ' ';
  Append(out, t.hour, 2);
  out += ':';
  Append(out, t.minute, 2);
  out += ':';
  Append(out, t.second, 2);
  return out;
}

std::optional<LocalDateTime> ParseDateTime(std::string_view text) {
  // "YYYY-MM-DD HH:MM:SS": nothing before, after or in between but these separators.
  if (text.size() != 19) return std::nullopt;
  // The length check above keeps these fixed positions in range.
  if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
  LocalDateTime t;
  if (!ReadDigits(text, 0, 4, t.year) || !ReadDigits(text, 5, 2, t.month) || !ReadDigits(text, 8, 2, t.day) ||
      !ReadDigits(text, 11, 2, t.hour) || !ReadDigits(text, 14, 2, t.minute) || !ReadDigits(text, 17, 2, t.second))
    return std::nullopt;
  // Digits alone would let through 30 February or hour 24.
  if (!IsValid(t)) return std::nullopt;
  return t;
}

int64_t DaysBetween(const LocalDateTime& from, const LocalDateTime& to) {
  // Times of day are ignored: 23:59 to 00:01 the next day counts as 1.
  return DaysFromCivil(to.year, to.month, to.day) - DaysFromCivil(from.year, from.month, from.day);
}

int64_t SecondsSinceMidnight(const LocalDateTime& t) {
  return int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

LocalDateTime AddSeconds(const LocalDateTime& t, int64_t seconds) {
  // Negative seconds go back: 2024-03-01 00:00:10 less 11 seconds is 2024-02-29 23:59:59.
  return FromLocalSeconds(ToLocalSeconds(t) + seconds);
}

}  // namespace engine
