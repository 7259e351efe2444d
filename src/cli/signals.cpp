#include "cli/signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace cli {

namespace {
volatile sig_atomic_t stop = 0;

void OnStop(int sig) {
  if (sig == SIGINT && stop) _exit(130);  // asked twice: the user wants out now
  stop = 1;
}
}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns and the loop around it sees the stop
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

bool StopRequested() { return stop != 0; }

}  // namespace cli
