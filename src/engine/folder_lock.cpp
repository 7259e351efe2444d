/*
 * Claims a folder by an exclusive, non-blocking flock on a file inside it; the lock lives as long
 * as the open descriptor kept in `fd_`.
 */
#include "engine/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

bool FolderLock::Acquire(const std::string& folder, std::string* why) {
  // A lock already held is dropped first, so a failed call leaves nothing held.
  Release();
  const std::string path = folder + "/" + kFileName;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    if (why) *why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    if (why) *why = path + " is not a regular file";
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may overwrite errno.
    const int e = errno;
    close(fd);
    if (why)
      *why = e == EWOULDBLOCK ? "the profile in " + folder + " is in use by another copy of Tarnwick"
                              : "cannot lock " + path + ": " + std::strerror(e);
    return false;
  }
  fd_ = fd;
  return true;
}

// Safe to repeat; the lock file itself stays in the folder.
void FolderLock::Release() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

}  // namespace engine
