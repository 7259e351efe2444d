/*
 * Holds the stake, payout and draw arithmetic as functions that keep no state between calls;
 * refusals come back as nullopt, false or 0, never as exceptions of their own.
 */
#include "hilo/hilo_rules.hpp"

#include <algorithm>
#include <limits>

namespace hilo {

namespace {
constexpr int64_t kMaxChips = std::numeric_limits<int64_t>::max();

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

std::optional<int64_t> ParseStake(std::string_view typed) {
  if (typed.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : typed) {
    if (!IsDigit(c)) return std::nullopt;
    const int d = c - '0';
    // Tested before multiplying, because signed overflow is undefined. For d = 7 the bound is
    // 922337203685477580, which still gives the largest amount exactly; d = 8 lowers it by one.
    if (value > (kMaxChips - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  if (value <= 0) return std::nullopt;
  return value;
}

bool TakesStakeEntry(std::string_view held, std::string_view entry) {
  return !entry.empty() && held.size() + entry.size() <= kStakeDigits &&
         std::all_of(entry.begin(), entry.end(), IsDigit);
}

bool CanAfford(int64_t chips, int64_t stake) {
  return stake > 0 && chips >= stake;
}

bool GuessIsRight(bool lastCardIsHigh, int32_t referenceValue, int32_t nextValue) {
  return lastCardIsHigh ? referenceValue > nextValue : referenceValue < nextValue;
}

int64_t Payout(int64_t stake, int32_t multiplier) {
  if (stake <= 0 || multiplier <= 0) return 0;
  // Dividing the limit avoids an overflowing product.
  if (stake > kMaxChips / multiplier) return kMaxChips;
  return stake * multiplier;
}

std::optional<size_t> DrawCard(std::span<const int32_t> values, int32_t avoid, const IndexPick& pick) {
  const size_t n = values.size();
  if (n == 0) return std::nullopt;
  if (avoid != 0 && std::all_of(values.begin(), values.end(), [avoid](int32_t v) { return v == avoid; }))
    return std::nullopt;
  size_t at = 0;
  for (int tries = 0; tries <= kMaxRedraws; ++tries) {
    at = pick(n) % n;
    if (avoid == 0 || values[at] != avoid) return at;
  }
  // Starts one past the last pick, already known to hold the avoided value, and wraps round: from
  // 3 of 5 it looks at 4, 0, 1, 2.
  for (size_t k = 1; k < n; ++k)
    if (values[(at + k) % n] != avoid) return (at + k) % n;
  return std::nullopt;
}

}  // namespace hilo
