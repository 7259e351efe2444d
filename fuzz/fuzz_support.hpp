#pragma once
// What the fuzz targets share. A broken invariant aborts with its reason, which libFuzzer reports
// as a crash and keeps the input of.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

inline void EmptyFolder(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
  }
  ::closedir(d);
}

// A folder of this process's own, made at the first call and removed at a normal exit, under
// $TMPDIR when it is set, else /dev/shm when there is one: every save fsyncs, and on a disk that
// alone would cost each input milliseconds.
inline const std::string& PrivateFolder() {
  // Never destroyed: the exit handler below needs the name after static strings are gone.
  static const std::string* dir = [] {
    std::string base = "/tmp";
    struct stat st {};
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/')
      base = t;
    else if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
      base = "/dev/shm";
    std::string tmpl = base + "/tarnwick-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      EmptyFolder(PrivateFolder());
      ::rmdir(PrivateFolder().c_str());
    });
    return new std::string(tmpl);
  }();
  return *dir;
}

inline bool WriteFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::Fail(__FILE__, __LINE__, #cond))
