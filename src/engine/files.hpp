#pragma once
// The data folder and whole-file access. Writes that must survive a crash go through
// WriteAtomic: a reader sees either the old file or the new one, never a torn mix.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

namespace Files {
std::optional<std::vector<uint8_t>> ReadAll(const std::string& path);
std::optional<std::string> ReadText(const std::string& path);
bool Exists(const std::string& path);
// Plain write (truncate and write); false on any failure, with a log line.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes);
// Temporary file in the same folder, write loop, fsync, rename, fsync of the folder.
bool WriteAtomic(const std::string& path, const std::string& bytes);
// Creates the folder and its parents with mode 0700; true if it exists afterwards.
bool MakeDirs(const std::string& path);
// Removes temporaries of `WriteAtomic` for `path` left by a process that died mid-write.
void RemoveStaleTemporaries(const std::string& path);
// Renames an unreadable file out of the way and returns the new name ("" on failure).
std::string MoveAside(const std::string& path, const std::string& why);

// Test hook: called at each step of WriteAtomic ("open", "partial", "written", "synced",
// "renamed"), so a test can stop the process at any point of a save.
void SetAtomicWriteProbe(std::function<void(const char* step)> probe);
}  // namespace Files

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

namespace Application {
// XDG data home + "/tarnwick" unless SetPersistentDataPath chose another folder.
const std::string& persistentDataPath();
void SetPersistentDataPath(const std::string& folder);
// The default folder from the environment: $XDG_DATA_HOME (absolute only) or ~/.local/share.
std::string DefaultDataPath();
NetworkReachability internetReachability();
void SetInternetReachability(NetworkReachability r);
}  // namespace Application

}  // namespace engine
