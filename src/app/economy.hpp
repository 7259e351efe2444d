#pragma once
// The lobby's chip arithmetic, apart from any screen: which stake Play Now picks for a balance,
// whether a balance pays a stake, and which stake step a slider position selects.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace economy {

// How many stakes a balance must cover before Play Now offers that stake: 10 above a million,
// 15 above fifty thousand, 20 otherwise.
int64_t StakeFactor(int64_t balance);

// balance >= factor × stake, decided exactly for every int64: a product beyond the int64 range
// is compared as what it is, never wrapped or held at the limit.
bool Covers(int64_t balance, int64_t factor, int64_t stake);

// The index of the largest stake whose factor-fold the balance covers, scanning from the top;
// 0 when none does (the smallest stake, which the affordability test may still refuse) or when
// there are no stakes at all.
size_t AutoStakeIndex(int64_t balance, const std::vector<int64_t>& stakes);

// A stake equal to the balance may be played; only a balance strictly below it is refused.
bool CanAfford(int64_t balance, int64_t stake);

// The stake step a slider value selects: truncated toward zero, then held inside [0, count - 1];
// a value that is not a number selects the first step. 0 when there are no steps.
size_t SliderIndex(float value, size_t count);

}  // namespace economy
