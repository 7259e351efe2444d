/*
 * Picks stakes by exact integer comparison and maps slider positions to list indexes.
 * AutoStakeIndex takes one factor from StakeFactor, then asks Covers from the last stake down, so
 * it finds the largest only in an ascending list.
 */
#include "app/economy.hpp"

#include <cmath>

namespace economy {

int64_t StakeFactor(int64_t balance) {
  // Strict bounds: exactly 1,000,000 still gets 15.
  if (balance > 1'000'000) return 10;
  if (balance > 50'000) return 15;
  return 20;
}

bool Covers(int64_t balance, int64_t factor, int64_t stake) {
  int64_t product = 0;
  // Past the range the product lies above every balance when positive, below every one when not.
  if (__builtin_mul_overflow(factor, stake, &product)) return (factor < 0) != (stake < 0);
  return balance >= product;
}

size_t AutoStakeIndex(int64_t balance, const std::vector<int64_t>& stakes) {
  const int64_t factor = StakeFactor(balance);
  for (size_t i = stakes.size(); i-- > 0;)
    if (Covers(balance, factor, stakes[i])) return i;
  return 0;
}

bool CanAfford(int64_t balance, int64_t stake) { return balance >= stake; }

size_t SliderIndex(float value, size_t count) {
  if (count == 0 || std::isnan(value) || value < 1.0f) return 0;
  const float last = static_cast<float>(count - 1);
  // Tested before the cast, because converting a float beyond size_t's range is undefined.
  if (value >= last) return count - 1;
  return static_cast<size_t>(std::trunc(value));
}

}  // namespace economy
