/*
 * Probes whether output files and folders can be written, picks the log level, and settles the
 * exit status once the work is done. The probes return false with a reason for the caller to
 * print. OutputWritten and SessionSaved take a status and hand one back, so they can be chained,
 * and an earlier failure is kept.
 */
#include "cli/checks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "engine/prefs.hpp"

namespace cli {

bool CanWriteFile(const std::string& path, std::string& why) {
  struct stat st {};
  // Needed before the open: with O_NONBLOCK, opening a FIFO for writing fails with ENXIO while
  // nobody reads it.
  if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) return true;
  // Appending creates nothing new in an existing file; O_NONBLOCK keeps a device from hanging us.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

bool CanWriteFolder(const std::string& dir, std::string& why) {
  std::filesystem::path p(dir);
  std::error_code ec;
  // Climbs to the nearest existing folder: for /a/b/c with only /a present, p goes to /a/b, then
  // /a.
  while (!std::filesystem::exists(p, ec)) {
    if (!p.has_parent_path() || p.parent_path() == p) break;
    p = p.parent_path();
  }
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = p.string() + " is not a folder";
    return false;
  }
  if (::access(p.c_str(), W_OK | X_OK) != 0) {
    why = (p.string() == dir ? std::string() : p.string() + ": ") + std::strerror(errno);
    return false;
  }
  return true;
}

int OutputWritten(int status) {
  // Cleared so that a failure which sets no errno is not explained by a stale one.
  errno = 0;
  const bool written = static_cast<bool>(std::cout.flush()) && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (written) return status;
  // Saved now, because readlink below may overwrite it.
  const int err = errno;
  // Where standard output goes, when it is a file with a name (/dev/full, a file on a full disk).
  std::string where;
  std::array<char, 4096> target{};
  const ssize_t n = ::readlink("/proc/self/fd/1", target.data(), target.size() - 1);
  // A pipe or socket reads as a name like pipe:[123], without a leading slash, and is left out.
  if (n > 0 && target[0] == '/') where = " (" + std::string(target.data(), static_cast<size_t>(n)) + ")";
  std::cerr << "tarnwick: cannot write to standard output" << where << ": "
            << (err ? std::strerror(err) : "a write failed") << "\n";
  return status == kExitOk ? kExitFailed : status;
}

int SessionSaved(int status) {
  const std::string& error = engine::PlayerPrefs::SaveError();
  if (error.empty()) return status;
  std::cerr << "tarnwick: " << error << "; the changes of this session are lost\n";
  return status == kExitOk ? kExitDataFolder : status;
}

std::optional<engine::LogLevel> LogLevelFor(const Options& o, const char* env, std::string& problem) {
  if (o.verbose) return engine::LogLevel::Info;
  if (!env || !*env) return std::nullopt;
  std::string word(env);
  // Taken as unsigned char, since tolower is undefined for negative values other than EOF.
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  if (word == "info") return engine::LogLevel::Info;
  if (word == "warning") return engine::LogLevel::Warning;
  if (word == "error") return engine::LogLevel::Error;
  problem = "TARNWICK_LOG is info, warning or error, not \"" + std::string(env) + "\"; it is ignored";
  return std::nullopt;
}

}  // namespace cli
