#pragma once
// Other programs started by the game: the desktop's opener, a query of the desktop's settings,
// the game itself. Each gets its arguments as words of their own (never through a shell) and the
// game's environment; nothing here waits on one past its deadline.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::desktop {

// Starts `argv` (argv[0] looked up in PATH unless it holds a '/'); its pid, or 0 when it could
// not be started (`why` says so). A `detached` program gets a session of its own and no standard
// input, so it outlives the game and its terminal; otherwise it is collected once it has
// finished, at a later Start, never waited for.
pid_t Start(const std::vector<std::string>& argv, bool detached, std::string* why = nullptr);

// What `argv` writes on its standard output, once it has exited with status 0 within `seconds`;
// nullopt when it could not be started, failed, or took longer (it is then killed).
std::optional<std::string> OutputOf(const std::vector<std::string>& argv, double seconds);

}  // namespace platform::desktop
