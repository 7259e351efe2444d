#pragma once

namespace cli {

// SIGTERM, SIGHUP and SIGINT ask the program to save and stop as a quit does; a second SIGINT
// stops it at once. Blocking reads are interrupted, not restarted, so a waiting program hears.
void InstallStopSignals();
bool StopRequested();

}  // namespace cli
