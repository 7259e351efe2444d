#pragma once
// The data folder and whole-file access. Writes that must survive a crash go through
// WriteAtomic: a reader sees either the old file or the new one, never a torn mix.
//
// Whatever the data folder holds may have been put there by someone else: a read opens only a
// regular file, never through a symbolic link and never waiting on a FIFO or a device, and
// stops at a size cap; a write never follows a link to a file outside the folder.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

namespace Files {
// The cap a read takes unless its caller knows better.
inline constexpr size_t kMaxReadBytes = size_t{16} << 20;

enum class ReadStatus {
  Ok,
  Missing,     // nothing by that name: not an error
  NotRegular,  // a link, FIFO, device, socket or folder: never opened for its content
  TooLarge,    // over the caller's cap; nothing past the cap was read
  Failed,      // there, but the system refused (permission, I/O error)
};
struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::vector<uint8_t> bytes;  // only for Ok
  std::string why;             // for the log: what was found instead of a readable file
};
// Reads a whole regular file of at most `maxBytes` bytes. Logs nothing: the caller decides
// whether a refusal is worth a warning or stops the start.
ReadResult Read(const std::string& path, size_t maxBytes);
// Read() that logs a refusal (a missing file is no refusal) and gives nullopt for anything but Ok.
std::optional<std::vector<uint8_t>> ReadAll(const std::string& path, size_t maxBytes = kMaxReadBytes);
std::optional<std::string> ReadText(const std::string& path, size_t maxBytes = kMaxReadBytes);
// Whether anything has the name, a dangling link included.
bool Exists(const std::string& path);
// Plain write (truncate and write) of a regular file; a link, FIFO or device at the name, or a
// file with other (hard-linked) names, is refused, not written through. False on any failure,
// with a log line.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes);
// Temporary file in the same folder, write loop, fsync, rename, fsync of the folder. The
// temporary is "<name>.tmp-<pid>-<n>", made fresh (never an entry already there); the rename
// replaces whatever held the name, a link included, and never writes through it. On failure
// `why` (when given) receives the system's reason.
bool WriteAtomic(const std::string& path, const std::string& bytes, std::string* why = nullptr);
// Appends to a regular file, creating it; refused (false, with a log line) for whatever Write
// refuses and once the file would grow past `maxBytes`.
bool Append(const std::string& path, const std::string& bytes, size_t maxBytes);
// Creates the folder and its parents with mode 0700; true if it exists afterwards.
bool MakeDirs(const std::string& path);
// Removes temporaries of `WriteAtomic` for `path` left by a process that died mid-write.
void RemoveStaleTemporaries(const std::string& path);
// The same for every file of the folder. Only for a folder this process holds locked: another
// copy's save under way would lose its temporary.
void RemoveStaleTemporariesIn(const std::string& folder);

// Keeping something aside. Every copy kept of something the game could not use is named
//   <name>.unreadable-<UTC yyyymmddThhmmssZ>-<reason>[-<n>]
// beside `path` ("<folder>/<name>"), where <reason> is one word (letters, digits and '-') and
// <n> counts from 1 when that name is taken: an earlier copy is never overwritten.
// Both return the new name, or "" (with a log line) when nothing could be kept.
//
// Renames the file at `path` aside; `why` completes the log line "<path> <why>; kept as ...".
std::string MoveAside(const std::string& path, const std::string& reason, const std::string& why);
// Writes `bytes` as a new kept copy for `path` (which need not exist) and syncs it to the disk.
std::string KeepCopy(const std::string& path, const std::string& bytes, const std::string& reason);

// Test hook: called at each step of WriteAtomic ("open", "partial", "written", "synced",
// "renamed"), so a test can stop the process at any point of a save.
void SetAtomicWriteProbe(std::function<void(const char* step)> probe);
}  // namespace Files

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

namespace Application {
// XDG data home + "/tarnwick" unless SetPersistentDataPath chose another folder; empty when
// neither was possible (see DefaultDataPath).
const std::string& persistentDataPath();
void SetPersistentDataPath(const std::string& folder);
// The default folder from the environment: $XDG_DATA_HOME, else $HOME/.local/share, each only
// when absolute. Empty when neither is: a relative or made-up folder would put the profile
// where the next start does not look for it.
std::string DefaultDataPath();
// What a host says when DefaultDataPath() is empty.
std::string NoDataPathMessage();
NetworkReachability internetReachability();
void SetInternetReachability(NetworkReachability r);
}  // namespace Application

}  // namespace engine
