#include "service/limits.hpp"

#include <algorithm>
#include <cmath>

namespace service {

RateLimiter::RateLimiter(double perSecond, double burst, size_t maxKeys)
    : perSecond_(perSecond), burst_(std::max(burst, 1.0)), maxKeys_(maxKeys) {}

int64_t RateLimiter::Take(const std::string& key, int64_t nowMs) {
  if (perSecond_ <= 0) return 0;
  std::lock_guard lock(mutex_);
  auto refill = [&](Bucket& b) {
    if (nowMs > b.at) b.tokens = std::min(burst_, b.tokens + static_cast<double>(nowMs - b.at) * perSecond_ / 1000.0);
    b.at = std::max(b.at, nowMs);
  };
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    // A full bucket is the same as none: those go first when the table is full, and a table
    // of only busy keys is cleared rather than grown.
    if (buckets_.size() >= maxKeys_) {
      for (auto i = buckets_.begin(); i != buckets_.end();) {
        refill(i->second);
        i = i->second.tokens >= burst_ ? buckets_.erase(i) : std::next(i);
      }
      if (buckets_.size() >= maxKeys_) buckets_.clear();
    }
    it = buckets_.emplace(key, Bucket{burst_, nowMs}).first;
  }
  Bucket& b = it->second;
  refill(b);
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return 0;
  }
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil((1.0 - b.tokens) * 1000.0 / perSecond_)));
}

}  // namespace service
