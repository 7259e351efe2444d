#pragma once
// How fast the game can pay: the highest balance a player can hold `elapsed` after holding
// `balance`, playing as fast as the game's own timings allow. A score report above it is not a
// balance the game paid.
//
// What pays, and how fast at best (the game's tables and timings):
//   - Hi-Lo: a stake of up to the whole balance, five right guesses pay five times the stake.
//     Each guess waits for the new card's 0.5 s fade and a right one for two 0.5 s turns, so a
//     won game lasts at least 5 × 1.5 = 7.5 s and multiplies the balance by at most 5.
//   - A match: the boot (at most the largest table's, 500,000, and at most the balance) is
//     taken, a win pays back twice the boot: at most ×2 per match. Its fixed steps alone (1 s
//     start, 2.9 s boot collection, 3 s per half of the deal, 0.5 s after the hidden trump,
//     2 s before the result, 1 s closing the result) last 13.4 s, longer than a Hi-Lo game,
//     which pays more: a match never outgrows a Hi-Lo game in the same time.
//   - A rewarded video: adds the ad unit's amount (the build's 500) and lasts at least 5 s.
//   - The bonus wheel: adds at most its largest prize (10,000), once per calendar day, so at
//     most twice within any day (just before and just after midnight).
// Any order of these in `elapsed` seconds gives at most
//   (balance + videos × reward + wheels × prize) × 5^games
// (adding before multiplying only raises the result), with games = ⌊t / 7.5⌋ + 1,
// videos = ⌊t / 5⌋ + 1 and wheels = ⌊t / 86,400⌋ + 2, where t is `elapsed` plus the time a
// report can spend in flight (the client's 15 s time-out: the balance was read when the report
// left, not when it arrived); the +1s count an event that straddles the previous report.
#include <cstdint>

namespace service::growth {

struct Rules {
  int64_t hiloFactor = 5;
  double hiloSeconds = 7.5;
  int64_t largestBoot = 500'000;
  double matchSeconds = 13.4;
  int64_t videoReward = 500;
  double videoSeconds = 5.0;
  int64_t wheelPrize = 10'000;
  double inFlightSeconds = 15.0;
  // A new profile's balance: the base for an account that has never reported.
  int64_t startingChips = 150'000;
  // The highest balance a profile may hold.
  int64_t cap = 100'000'000'000'000'000;
};

// The highest balance reachable from `balance` after `elapsedMs` (negative counts as 0),
// never above rules.cap.
int64_t Reachable(const Rules& rules, int64_t balance, int64_t elapsedMs);

}  // namespace service::growth
