#include "platform/desktop/programs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/desktop/dbus.hpp"

extern char** environ;

namespace platform::desktop {

namespace {
// Started and not yet collected.
std::vector<pid_t>& Running() {
  static std::vector<pid_t> running;
  return running;
}

std::vector<char*> Words(const std::vector<std::string>& argv) {
  std::vector<char*> words;
  for (const std::string& a : argv) words.push_back(const_cast<char*>(a.c_str()));
  words.push_back(nullptr);
  return words;
}

pid_t Spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions,
            const posix_spawnattr_t* attr, std::string* why) {
  if (argv.empty() || argv[0].empty()) {
    if (why) *why = "no program";
    return 0;
  }
  std::vector<char*> words = Words(argv);
  pid_t pid = 0;
  const bool path = argv[0].find('/') == std::string::npos;
  const int err = path ? posix_spawnp(&pid, words[0], actions, attr, words.data(), environ)
                       : posix_spawn(&pid, words[0], actions, attr, words.data(), environ);
  if (err != 0) {
    if (why) *why = argv[0] + ": " + std::strerror(err);
    return 0;
  }
  return pid;
}
}  // namespace

pid_t Start(const std::vector<std::string>& argv, bool detached, std::string* why) {
  // Some desktops keep an opener running as long as what it opened: never wait for one, only
  // collect those that have finished.
  std::erase_if(Running(), [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (detached) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  }
  const pid_t pid = Spawn(argv, &actions, &attr, why);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (pid > 0) Running().push_back(pid);
  return pid;
}

std::optional<std::string> OutputOf(const std::vector<std::string>& argv, double seconds) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const pid_t pid = Spawn(argv, &actions, nullptr, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (pid <= 0) {
    close(fds[0]);
    return std::nullopt;
  }
  // Read until the program closes its output or the deadline passes; a program that prints
  // without end is cut off at a size no answer of the desktop's comes near.
  constexpr size_t kMaxBytes = 64 * 1024;
  std::string out;
  bool ended = false;
  const double deadline = dbus::SteadySeconds() + std::max(0.0, seconds);
  for (;;) {
    const double left = deadline - dbus::SteadySeconds();
    if (left <= 0 || out.size() > kMaxBytes) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[4096];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  // Its output closed, it is on its way out: collected within what is left of the deadline.
  int status = 0;
  pid_t done = 0;
  while (ended && (done = waitpid(pid, &status, WNOHANG)) == 0 && dbus::SteadySeconds() < deadline) usleep(1000);
  if (done != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace platform::desktop
