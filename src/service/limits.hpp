#pragma once
// Token buckets kept in one process: the everyday request rate of an address and of an
// account. They protect the process that holds them; with N processes behind a balancer a
// client may reach N times the rate (the limits every process must share, account creation and
// link-code guesses per address, are counted in the store instead).
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace service {

class RateLimiter {
 public:
  // `perSecond` 0 lets everything through.
  RateLimiter(double perSecond, double burst, size_t maxKeys = 200'000);
  // 0 when a request may go ahead (it takes a token), else the milliseconds until it may.
  int64_t Take(const std::string& key, int64_t nowMs);

 private:
  struct Bucket {
    double tokens;
    int64_t at;
  };
  double perSecond_, burst_;
  size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace service
