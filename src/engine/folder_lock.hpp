#pragma once
// One copy of the game per data folder: an advisory lock on a file in the folder, held from
// before the profile is read until the process lets it go or ends. Another copy asking for
// the same folder is told so and touches nothing.
#include <string>

namespace engine {

class FolderLock {
 public:
  static constexpr const char* kFileName = "tarnwick.lock";
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { Release(); }

  // False, with the reason in `why`, when another holder has the folder or the lock file cannot
  // be opened (it must be a regular file: a link is never followed).
  bool Acquire(const std::string& folder, std::string* why = nullptr);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace engine
