#include "cli/signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>

namespace cli {

namespace {
// Read from worker threads too (a duel's): an atomic that needs no lock is safe in the handler.
std::atomic<bool> stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStop(int sig) {
  if (sig == SIGINT && stop) _exit(130);  // asked twice: the user wants out now
  stop = true;
}
}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns and the loop around it sees the stop
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

bool StopRequested() { return stop; }

}  // namespace cli
