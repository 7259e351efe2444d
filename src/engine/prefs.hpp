#pragma once
// Stored preferences: one JSON object in "prefs.json" of the data folder. Changes live in
// memory until Save(), which replaces the file atomically.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

namespace PlayerPrefs {
bool HasKey(const std::string& key);
int GetInt(const std::string& key, int defaultValue = 0);
void SetInt(const std::string& key, int value);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
void SetFloat(const std::string& key, float value);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetString(const std::string& key, const std::string& value);
void DeleteKey(const std::string& key);
void DeleteAll();
// Writes the store to its file; false (with a log line) when it could not.
bool Save();
// Why the last Save() failed, in words naming the file ("cannot save FILE: reason"), or empty
// when it succeeded (or nothing was saved since Open()). Close() keeps it, so a host can still tell once the game is
// down whether the session's last changes reached the disk.
const std::string& SaveError();
// How many times the store has reached its file in this process: a change that should cost one
// write can be counted.
uint64_t WritesMade();

// The stored value as JSON text (what the file holds for the key), or nullopt.
std::optional<std::string> RawJson(const std::string& key);
// The whole store as JSON text.
std::string DumpJson();

// Binds the store to a file and reads it; a file that is not a JSON object is moved aside, not
// overwritten. So is one nested deeper than kMaxDepth.
void Open(const std::string& filePath);
// Why the bound file could not be read although something is there (a permission or read
// error, a symbolic link, a FIFO or other non-regular file, more than kMaxFileBytes), or empty.
// While it is set nothing is saved: the file is somebody's profile.
std::string OpenError();

// The most a store file may hold, read or written; far above any profile the game makes.
inline constexpr size_t kMaxFileBytes = size_t{4} << 20;

// How deep stored JSON may nest, the outermost object or array counting as one. Writing JSON out
// recurses once per level: a file nested a hundred thousand deep would overflow the stack at
// the next save.
inline constexpr int kMaxDepth = 64;
// Whether the JSON text nests deeper than kMaxDepth (brackets inside strings do not count).
bool NestsTooDeep(std::string_view json);
// Forgets the in-memory store (tests); the next access reopens the data folder's file.
void Close();
std::string FilePath();
}  // namespace PlayerPrefs

}  // namespace engine
