#pragma once
// Start-up art drawn in parallel with the rest of it.
#include <future>
#include <system_error>

namespace assets {

// `work` on a thread of its own when one can be had, otherwise on the first get().
template <typename Work>
auto Beside(Work work) {
  try {
    return std::async(std::launch::async, std::move(work));
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

}  // namespace assets
