#include "engine/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// Why an open of the name with O_NOFOLLOW | O_NONBLOCK failed, when the answer is "something
// other than a regular file is there"; empty for any other failure.
std::string NotRegularWhy(const std::string& path, int e) {
  if (e != ELOOP && e != ENXIO && e != EISDIR) return "";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return std::string("it is ") + KindOf(st.st_mode);
}

// Opens a name for writing without following a link at it and without waiting for a FIFO's
// reader; -1 with `why` set for anything but a regular file.
int OpenRegularForWriting(const std::string& path, int flags, std::string& why) {
  int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0600);
  if (fd < 0) {
    const int e = errno;
    why = NotRegularWhy(path, e);
    if (why.empty()) why = std::strerror(e);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = std::string("it is ") + KindOf(st.st_mode);
    ::close(fd);
    return -1;
  }
  // A second name may be a file anywhere else on the disk: writing here would write there.
  if (st.st_nlink > 1) {
    why = "it has other names (hard links)";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void SyncFolder(const std::string& path) {
  int dfd = ::open(Dirname(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// "<name>.tmp-<digits>" or "<name>.tmp-<digits>-<digits>": what WriteAtomic names its
// temporaries, and nothing a person would call a file.
bool IsTemporaryOf(const std::string& entry, const std::string* name) {
  auto at = entry.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return false;
  if (name && entry.compare(0, at, *name) != 0) return false;
  int groups = 0;
  bool digit = false;
  for (size_t i = at + 5; i < entry.size(); ++i) {
    char c = entry[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c == '-' && digit && groups == 0) {
      ++groups;
      digit = false;
    } else {
      return false;
    }
  }
  return digit;
}

void RemoveTemporaries(const std::string& dir, const std::string* name) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    if (!IsTemporaryOf(entry, name)) continue;
    const std::string full = dir + "/" + entry;
    struct stat st {};
    // unlink() takes away a link itself, never what it points to; a folder is nobody's save.
    if (::lstat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlink(full.c_str()) == 0) Log::Info("removed unfinished save " + full);
  }
  ::closedir(d);
}

std::string KeptName(const std::string& path, const std::string& reason, int n) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string word;
  for (char c : reason) word += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  if (word.empty()) word = "unknown";
  std::string name = path + ".unreadable-" + stamp + "-" + word;
  if (n > 0) name += "-" + std::to_string(n);
  return name;
}

// How many numbered names a kept copy or a temporary tries before giving up.
constexpr int kMaxKeptNames = 1000;
}  // namespace

void SetAtomicWriteProbe(std::function<void(const char*)> probe) { Probe() = std::move(probe); }

ReadResult Read(const std::string& path, size_t maxBytes) {
  ReadResult r;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) return r;
    r.why = NotRegularWhy(path, e);
    r.status = r.why.empty() ? ReadStatus::Failed : ReadStatus::NotRegular;
    if (r.why.empty()) r.why = std::strerror(e);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.status = ReadStatus::Failed;
    r.why = std::strerror(errno);
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.status = ReadStatus::NotRegular;
    r.why = std::string("it is ") + KindOf(st.st_mode);
    ::close(fd);
    return r;
  }
  auto tooLarge = [&] {
    r.status = ReadStatus::TooLarge;
    r.why = "it is larger than the " + std::to_string(maxBytes) + " bytes allowed";
    r.bytes.clear();
    ::close(fd);
    return r;
  };
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  r.bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.status = ReadStatus::Failed;
      r.why = std::strerror(errno);
      r.bytes.clear();
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    // The size said at the open is no promise: a file still growing stops at the cap too.
    if (r.bytes.size() + static_cast<size_t>(n) > maxBytes) return tooLarge();
    r.bytes.insert(r.bytes.end(), buf, buf + n);
  }
  ::close(fd);
  r.status = ReadStatus::Ok;
  return r;
}

std::optional<std::vector<uint8_t>> ReadAll(const std::string& path, size_t maxBytes) {
  ReadResult r = Read(path, maxBytes);
  if (r.status == ReadStatus::Ok) return std::move(r.bytes);
  if (r.status != ReadStatus::Missing) Log::Warning("not reading " + path + ": " + r.why);
  return std::nullopt;
}

std::optional<std::string> ReadText(const std::string& path, size_t maxBytes) {
  auto bytes = ReadAll(path, maxBytes);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string why;
  // No O_TRUNC at the open: it would empty a FIFO's or device's buffer before the check.
  int fd = OpenRegularForWriting(path, 0, why);
  if (fd < 0) {
    Log::Error("cannot write " + path + ": " + why);
    return false;
  }
  bool ok = ::ftruncate(fd, 0) == 0;
  ok = ok && WriteLoop(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok) Log::Error("cannot write " + path + ": " + std::strerror(errno));
  return ok;
}

bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* why) {
  // O_EXCL: the temporary is always a file this call made, never an entry someone left at the
  // name (a link there would otherwise be written through). The first number is free unless
  // something was put in the way: the last save renamed its temporary.
  std::string tmp;
  int fd = -1;
  for (int n = 0; n < kMaxKeptNames && fd < 0; ++n) {
    tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const std::string reason = std::strerror(errno);
    Log::Error("cannot save " + path + ": " + reason);
    if (why) *why = reason;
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
    const std::string reason = std::strerror(errno);
    Log::Error("cannot save " + path + ": " + reason);
    if (why) *why = reason;
    ::unlink(tmp.c_str());
    return false;
  }
  Step("renamed");
  // The rename itself must reach the disk, or a power cut can bring back the old name.
  SyncFolder(path);
  return true;
}

bool Append(const std::string& path, const std::string& bytes, size_t maxBytes) {
  std::string why;
  int fd = OpenRegularForWriting(path, O_APPEND, why);
  if (fd < 0) {
    Log::Warning("cannot append to " + path + ": " + why);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) + bytes.size() > maxBytes) {
    Log::Warning("not appending to " + path + ": it has reached its " + std::to_string(maxBytes) + " bytes");
    ::close(fd);
    return false;
  }
  bool ok = WriteLoop(fd, bytes.data(), bytes.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok) Log::Warning("cannot append to " + path + ": " + std::strerror(errno));
  return ok;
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
  const std::string name = Basename(path);
  RemoveTemporaries(Dirname(path), &name);
}

void RemoveStaleTemporariesIn(const std::string& folder) { RemoveTemporaries(folder, nullptr); }

std::string MoveAside(const std::string& path, const std::string& reason, const std::string& why) {
  for (int n = 0; n < kMaxKeptNames; ++n) {
    const std::string target = KeptName(path, reason, n);
    // Never over an earlier copy: the rename fails rather than replace a name that is taken.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      SyncFolder(path);
      Log::Warning(path + " " + why + "; kept as " + target);
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without the flag: a hard link also refuses a name that is taken.
      if (::link(path.c_str(), target.c_str()) == 0) {
        ::unlink(path.c_str());
        SyncFolder(path);
        Log::Warning(path + " " + why + "; kept as " + target);
        return target;
      }
      if (errno == EEXIST) continue;
    }
    break;
  }
  Log::Error("cannot move aside " + path + " (" + why + "): " + std::strerror(errno));
  return "";
}

std::string KeepCopy(const std::string& path, const std::string& bytes, const std::string& reason) {
  for (int n = 0; n < kMaxKeptNames; ++n) {
    const std::string target = KeptName(path, reason, n);
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    bool ok = WriteLoop(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
      Log::Error("cannot keep a copy as " + target + ": " + std::strerror(errno));
      ::unlink(target.c_str());
      return "";
    }
    SyncFolder(target);
    return target;
  }
  Log::Error("cannot keep a copy beside " + path + ": " + std::strerror(errno));
  return "";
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
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tarnwick";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/tarnwick";
  return "";
}

std::string NoDataPathMessage() {
  return "there is no folder to keep the profile in: neither XDG_DATA_HOME nor HOME is set to an "
         "absolute path; set one of them or pass --data-dir DIR";
}

const std::string& persistentDataPath() {
  if (DataPath().empty()) SetPersistentDataPath(DefaultDataPath());
  return DataPath();
}

void SetPersistentDataPath(const std::string& folder) {
  std::string f = folder;
  if (f.empty()) {
    Log::Error(NoDataPathMessage());
    return;
  }
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  DataPath() = f;
  Files::MakeDirs(f);
}

NetworkReachability internetReachability() { return Reach(); }
void SetInternetReachability(NetworkReachability r) { Reach() = r; }

}  // namespace Application
}  // namespace engine
