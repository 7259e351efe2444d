/*
 * Writes prefixed lines to standard error under one mutex, with an atomic switch to silence them.
 */
#include "service/log.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace service {

namespace {
std::atomic<bool> logging{true};
}

void SetLogging(bool on) { logging = on; }

void Log(const std::string& line) {
  if (!logging) return;
  static std::mutex mutex;
  std::string text = "tarnwick-service: " + line + "\n";
  std::lock_guard lock(mutex);
  size_t done = 0;
  // write may take only part of the text, so the loop continues from there.
  while (done < text.size()) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace service
