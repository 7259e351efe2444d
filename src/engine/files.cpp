#include "engine/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/log.hpp"

namespace engine {

namespace Files {

namespace {
std::function<void(const char*)>& Probe() {
  static std::function<void(const char*)> probe;
  return probe;
}
void Step(const char* name) {
  if (Probe()) Probe()(name);
}
std::string Dirname(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
std::string Basename(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
bool WriteLoop(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

void SetAtomicWriteProbe(std::function<void(const char*)> probe) { Probe() = std::move(probe); }

std::optional<std::vector<uint8_t>> ReadAll(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::optional<std::string> ReadText(const std::string& path) {
  auto bytes = ReadAll(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Error("cannot write " + path + ": " + std::strerror(errno));
    return false;
  }
  bool ok = WriteLoop(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok) Log::Error("cannot write " + path + ": " + std::strerror(errno));
  return ok;
}

bool WriteAtomic(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Error("cannot save " + path + ": " + std::strerror(errno));
    return false;
  }
  Step("open");
  // Two halves, so a test can stop the process with the temporary half written; one write()
  // of a regular file would never leave that state to observe.
  size_t half = bytes.size() / 2;
  bool ok = WriteLoop(fd, bytes.data(), half);
  Step("partial");
  ok = ok && WriteLoop(fd, bytes.data() + half, bytes.size() - half);
  Step("written");
  ok = ok && ::fsync(fd) == 0;
  Step("synced");
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    Log::Error("cannot save " + path + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  Step("renamed");
  // The rename itself must reach the disk, or a power cut can bring back the old name.
  int dfd = ::open(Dirname(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      Log::Error("cannot create folder " + partial + ": " + std::strerror(errno));
      return false;
    }
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RemoveStaleTemporaries(const std::string& path) {
  std::string dir = Dirname(path);
  std::string prefix = Basename(path) + ".tmp-";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind(prefix, 0) == 0) {
      ::unlink((dir + "/" + name).c_str());
      Log::Info("removed unfinished save " + dir + "/" + name);
    }
  }
  ::closedir(d);
}

std::string MoveAside(const std::string& path, const std::string& why) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string target = path + ".unreadable-" + stamp;
  for (int i = 1; Exists(target); ++i) target = path + ".unreadable-" + stamp + "-" + std::to_string(i);
  if (::rename(path.c_str(), target.c_str()) != 0) {
    Log::Error("cannot move aside " + path + " (" + why + "): " + std::strerror(errno));
    return "";
  }
  Log::Warning(path + " " + why + "; kept as " + target);
  return target;
}

}  // namespace Files

namespace Application {

namespace {
std::string& DataPath() {
  static std::string path;
  return path;
}
NetworkReachability& Reach() {
  static NetworkReachability r = NetworkReachability::NotReachable;
  return r;
}
}  // namespace

std::string DefaultDataPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/share";
  }
  return base + "/tarnwick";
}

const std::string& persistentDataPath() {
  if (DataPath().empty()) SetPersistentDataPath(DefaultDataPath());
  return DataPath();
}

void SetPersistentDataPath(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  DataPath() = f;
  Files::MakeDirs(f);
}

NetworkReachability internetReachability() { return Reach(); }
void SetInternetReachability(NetworkReachability r) { Reach() = r; }

}  // namespace Application
}  // namespace engine
