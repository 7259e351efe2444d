// The local clock and its date helpers: the stored text form, strict reading, calendar days.
#include "engine/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "support/dates.hpp"
#include "support/engine_fixture.hpp"

using engine::LocalDateTime;

namespace {

using testsupport::At;

// A fixture for the tests that set the local clock. The clock is reached through static calls, so
// a date set in one test would still be there in the next. The tests of the pure date helpers set
// no clock and do without it.
class ClockTest : public testsupport::EngineTest {
 protected:
  // Resetting the engine leaves a set date in place, as a test below requires, so the clock has to
  // be cleared by itself.
  void TearDown() override {
    engine::LocalClock::Reset();
    EngineTest::TearDown();
  }
};

}  // namespace

TEST(DateText, ReadsBackWhatItWrites) {
  struct Case {
    LocalDateTime t;
    const char* text;
  };
  // The first and last years taken, 1 and 9999, also show that the year is padded to four digits.
  const Case cases[] = {
      {{2025, 3, 1, 10, 0, 0}, "2025-03-01 10:00:00"},
      {{1999, 12, 31, 23, 59, 59}, "1999-12-31 23:59:59"},
      {{2024, 2, 29, 0, 0, 1}, "2024-02-29 00:00:01"},
      {{1, 1, 1, 0, 0, 0}, "0001-01-01 00:00:00"},
      {{9999, 12, 31, 23, 59, 59}, "9999-12-31 23:59:59"},
      {{2000, 2, 29, 7, 8, 9}, "2000-02-29 07:08:09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::FormatDateTime(c.t), c.text);
    auto back = engine::ParseDateTime(c.text);
    // An ASSERT, because the next line dereferences the optional, which must not be empty.
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_EQ(*back, c.t) << c.text;
  }
}

TEST(DateText, AnythingButTheExactFormIsNotADate) {
  // Most entries break a single rule: a calendar limit, a field's width, a separator or the
  // length. "+025-01-01 10:00:00" has the right 19 characters, so only a check for digits refuses
  // it; a number reader that takes a sign would let it through.
  const char* refused[] = {
      "",
      "garbage",
      "2025-02-30 10:00:00",   // no 30 February
      "2023-02-29 10:00:00",   // not a leap year
      "1900-02-29 10:00:00",   // centuries are not, unless divisible by 400
      "2025-04-31 10:00:00",
      "2025-13-01 10:00:00",
      "2025-00-10 10:00:00",
      "2025-01-00 10:00:00",
      "0000-01-01 00:00:00",
      "2025-01-01 24:00:00",
      "2025-01-01 23:60:00",
      "2025-01-01 23:59:60",
      "2025-1-01 10:00:00",
      "2025-01-01 1:00:00",
      " 2025-01-01 10:00:00",
      "2025-01-01 10:00:00 ",
      "2025-01-01T10:00:00",
      "2025/01/01 10:00:00",
      "2025-01-01 10-00-00",
      "+025-01-01 10:00:00",
      "2025-01-01 10:00:0a",
      "2025-01-01 10:00",
      "2025-01-01",
      "03/01/2025 10:00:00",
      "2025-01-01 10:00:00.5",
  };
  // The quotes make a leading or trailing space visible in the failure message.
  for (const char* text : refused) EXPECT_FALSE(engine::ParseDateTime(text).has_value()) << '"' << text << '"';
  // A NUL inside is part of the text, not its end.
  EXPECT_FALSE(engine::ParseDateTime(std::string("2025-01-01 10:00:0\0", 19)).has_value());
}

// Wall-clock times as a zone with summer time has them: the hour the clocks skip in spring does
// not exist; the hour they go back over in autumn comes twice and exists. Any date exists in UTC.
TEST(LocalTimeZone, ATimeTheClocksSkipDoesNotExist) {
  // With no zone data the C library may quietly fall back to UTC, where 02:30 exists, and the
  // cases below would fail for a misleading reason.
  ASSERT_TRUE(std::ifstream("/usr/share/zoneinfo/Europe/Berlin").good()) << "the zone data (tzdata) is missing";
  struct Case {
    const char* zone;
    const char* text;
    bool exists;
  };
  const Case cases[] = {
      {"Europe/Berlin", "2030-03-31 01:59:59", true},
      {"Europe/Berlin", "2030-03-31 02:00:00", false},  // the clocks go from 02:00 to 03:00
      {"Europe/Berlin", "2030-03-31 02:30:00", false},
      {"Europe/Berlin", "2030-03-31 02:59:59", false},
      {"Europe/Berlin", "2030-03-31 03:00:00", true},
      {"Europe/Berlin", "2030-03-31 03:30:00", true},
      {"Europe/Berlin", "2030-10-27 02:30:00", true},  // comes twice: from 03:00 back to 02:00
      {"Europe/Berlin", "2030-10-27 01:30:00", true},
      {"Europe/Berlin", "2030-06-15 12:00:00", true},
      {"UTC", "2030-03-31 02:30:00", true},
      {"UTC", "0001-01-01 00:00:00", true},
      {"UTC", "9999-12-31 23:59:59", true},
  };
  const char* before = std::getenv("TZ");
  // Copied before the loop, since setenv may invalidate the pointer getenv returned. After that,
  // `before` is only tested for null.
  const std::string saved = before ? before : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.text);
    setenv("TZ", c.zone, 1);
    // localtime_r need not reread TZ by itself, so the change is applied here.
    tzset();
    // An EXPECT, so that a failure still reaches the code that restores the zone.
    EXPECT_EQ(engine::ExistsInLocalTime(At(c.text)), c.exists);
  }
  // A variable that was not set is removed again, not left set to an empty value.
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(CalendarDays, CountMidnightToMidnight) {
  struct Case {
    const char* from;
    const char* to;
    int64_t days;
  };
  // Dates count, not elapsed time: one minute across midnight is 1 day, and nearly 48 hours from
  // 00:01 to the next day's 23:59:59 is also 1. From 10 March 08:00 back to 5 March 20:00 is four
  // and a half days, yet gives -5. The last case is 2024 years of 365 days plus 491 leap days.
  const Case cases[] = {
      {"2025-03-01 00:00:00", "2025-03-01 23:59:59", 0},
      {"2025-03-01 23:59:00", "2025-03-02 00:00:00", 1},
      {"2025-03-01 00:01:00", "2025-03-02 23:59:59", 1},
      {"2025-02-28 12:00:00", "2025-03-01 12:00:00", 1},
      {"2024-02-28 12:00:00", "2024-03-01 12:00:00", 2},  // through 29 February
      {"2024-12-31 23:59:59", "2025-01-01 00:00:00", 1},
      {"2024-01-01 00:00:00", "2025-01-01 00:00:00", 366},
      {"2025-01-01 00:00:00", "2026-01-01 00:00:00", 365},
      {"2025-03-10 08:00:00", "2025-03-05 20:00:00", -5},  // the stored day lies ahead
      {"0001-01-01 00:00:00", "2025-01-01 00:00:00", 739251},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::DaysBetween(At(c.from), At(c.to)), c.days) << c.from << " -> " << c.to;
}

TEST(CalendarDays, SecondsSinceMidnight) {
  struct Case {
    const char* at;
    int64_t seconds;
  };
  // 13:53:20 is 46800 + 3180 + 20 = 50000.
  const Case cases[] = {{"2025-03-01 00:00:00", 0},
                        {"2025-03-01 00:00:01", 1},
                        {"2025-03-01 13:53:20", 50000},
                        {"2025-03-01 20:00:00", 72000},
                        {"2025-03-01 23:59:59", 86399}};
  for (const auto& c : cases) EXPECT_EQ(engine::SecondsSinceMidnight(At(c.at)), c.seconds) << c.at;
}

TEST(CalendarDays, AddingSecondsRollsOverDaysMonthsAndYears) {
  struct Case {
    const char* from;
    int64_t seconds;
    const char* to;
  };
  // The same 3600 seconds from 28 February 23:00 reach the 29th in 2024 but 1 March in 2025. A
  // negative count borrows back through day, month and year.
  const Case cases[] = {
      {"2025-03-01 23:59:59", 1, "2025-03-02 00:00:00"},
      {"2024-02-28 23:00:00", 3600, "2024-02-29 00:00:00"},
      {"2025-02-28 23:00:00", 3600, "2025-03-01 00:00:00"},
      {"2025-12-31 23:59:59", 1, "2026-01-01 00:00:00"},
      {"2025-01-01 00:00:00", -1, "2024-12-31 23:59:59"},
      {"2025-03-01 10:00:00", 86400 * 365, "2026-03-01 10:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine::FormatDateTime(engine::AddSeconds(At(c.from), c.seconds)), c.to) << c.from << " + " << c.seconds;
}

TEST_F(ClockTest, ASetNowRunsOnWithTheGamesRealTime) {
  engine::LocalClock::SetNow(At("2025-03-01 23:58:30"));
  EXPECT_TRUE(engine::LocalClock::IsSet());
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2025-03-01 23:58:30");
  engine::Engine::FastForward(29.9);
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2025-03-01 23:58:59");
  // The fractions add up: 29.9 + 61.2 is 91.1 seconds after 23:58:30, so 00:00:01. Dropping the
  // fraction at each step would give 90 seconds and 00:00:00.
  engine::Engine::FastForward(61.2);  // across midnight
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2025-03-02 00:00:01");
  // Setting again starts from the new value, whatever time has gone by.
  engine::LocalClock::SetNow(At("2024-02-29 12:00:00"));
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2024-02-29 12:00:00");
}

TEST_F(ClockTest, ARuntimeResetKeepsTheSetDateFromRunningBackwards) {
  // Real time must be above zero when the clock is set; otherwise the reset would not put it
  // before that moment. Counting the -100 seconds would show 09:58:20.
  engine::Engine::FastForward(100);
  engine::LocalClock::SetNow(At("2025-03-01 10:00:00"));
  engine::Engine::Reset();  // real time back to zero, before the moment the clock was set
  EXPECT_EQ(engine::FormatDateTime(engine::LocalClock::Now()), "2025-03-01 10:00:00");
}

TEST_F(ClockTest, ResetFollowsTheSystemsLocalTimeAgain) {
  // A date long past, so that a clock still set would be far outside the tolerance below.
  engine::LocalClock::SetNow(At("2001-01-01 00:00:00"));
  engine::LocalClock::Reset();
  EXPECT_FALSE(engine::LocalClock::IsSet());
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ASSERT_TRUE(localtime_r(&now, &tm));
  // tm counts years from 1900 and months from 0.
  LocalDateTime system{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  LocalDateTime clock = engine::LocalClock::Now();
  EXPECT_TRUE(engine::IsValid(clock));
  // Days and seconds together stay right if midnight falls between the two readings: 23:59:59 then
  // 00:00:00 is 86400 + 0 - 86399 = 1.
  int64_t apart = engine::DaysBetween(system, clock) * 86400 + engine::SecondsSinceMidnight(clock) -
                  engine::SecondsSinceMidnight(system);
  // The system time was read first, so the seconds may tick over before the clock is read.
  EXPECT_LE(std::llabs(apart), 2) << engine::FormatDateTime(clock);
}
