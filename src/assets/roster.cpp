/*
 * Hands out one fixed JSON text of twelve entries, held in a function-local static so that all
 * callers share a single string.
 */
#include "assets/roster.hpp"

namespace assets {

const std::string& RobotRosterJson() {
  // Built once, on the first call, even with several threads, so the returned reference stays
  // valid between calls.
  static const std::string kRoster = R"json([
  {"id": 101, "un": "Priya", "chip": 4500000},
  {"id": 102, "un": "Marco", "chip": "6200000"},
  {"id": 103, "un": "Aisha", "chip": 3800000},
  {"id": 104, "un": "Tomas", "chip": 7150000},
  {"id": 105, "un": "Mei", "chip": "5300000"},
  {"id": 106, "un": "Kofi", "chip": 3250000},
  {"id": 107, "un": "Ingrid", "chip": 8400000},
  {"id": 108, "un": "Rafael", "chip": "4900000"},
  {"id": 109, "un": "Yuki", "chip": 6650000},
  {"id": 110, "un": "Amara", "chip": 3600000},
  {"id": 111, "un": "Dmitri", "chip": "7800000"},
  {"id": 112, "un": "Leila", "chip": 5550000}
])json";
  return kRoster;
}

}  // namespace assets
