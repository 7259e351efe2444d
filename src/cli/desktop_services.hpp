#pragma once
#include <string>

namespace cli {

// The desktop's own outside services: adverts drawn over the screens, the games service's
// store, reminders kept in the data folder, the analytics log, HTTP, the promotion feed and
// web addresses opened by the desktop, configured by the settings file and the environment.
// Installed once the data folder is open.
void InstallDesktopServices();
// What a simulation keeps of them: the analytics log and the web opener. No adverts over the
// table, no sign-in, no reminders, no promotion request.
void InstallSimulationServices();

// `tarnwick notify`: raises the reminders of the data folder that are due (the named one, or the
// default), then waits a few seconds for a click on one of them, which starts the game on that
// folder, and ends.
int DeliverDueReminders(const std::string& namedDataDir);

// Asks the session bus for a Hello, for a second at most, and hides it from the run (SDL, the
// game, programs it starts) when it takes the connection but does not answer: SDL says Hello as
// its video starts and waits for the answer without a limit, and no stop signal ends that wait.
// Before any thread is started.
void HideStuckSessionBus();

}  // namespace cli
