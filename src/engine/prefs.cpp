#include "engine/prefs.hpp"

#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/log.hpp"

namespace engine::PlayerPrefs {

namespace {
using Json = nlohmann::ordered_json;
struct Store {
  bool open = false;
  std::string path;
  Json values = Json::object();
  std::string readError;  // the file is there but could not be read: never save over it
};
Store& S() {
  static Store s;
  return s;
}
// Apart from the store: a session's end outlives the store it closes.
std::string& LastSaveError() {
  static std::string error;
  return error;
}
Store& Opened() {
  auto& s = S();
  if (s.open) return s;
  const std::string& folder = Application::persistentDataPath();
  if (folder.empty()) {
    // Nowhere to read from is not a first launch: a store saved to a made-up place would be
    // lost to the next start, so this one stays empty and is never saved.
    s.open = true;
    s.readError = Application::NoDataPathMessage();
    return s;
  }
  Open(folder + "/prefs.json");
  return s;
}

// A string set with bytes that are not UTF-8 must not make a save throw: those bytes are
// written as U+FFFD instead, with a log line, and everything else is stored as it is.
std::string Text(const Json& values, int indent) {
  try {
    return values.dump(indent);
  } catch (const Json::type_error&) {
    Log::Warning("a stored preference is not valid UTF-8; its bad bytes are kept as U+FFFD");
    return values.dump(indent, ' ', false, Json::error_handler_t::replace);
  }
}
}  // namespace

bool NestsTooDeep(std::string_view json) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : json) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

void Open(const std::string& filePath) {
  auto& s = S();
  s.open = true;
  s.path = filePath;
  s.values = Json::object();
  s.readError.clear();
  LastSaveError().clear();
  Files::RemoveStaleTemporaries(filePath);
  Files::ReadResult read = Files::Read(filePath, kMaxFileBytes);
  if (read.status == Files::ReadStatus::Missing) return;  // a first launch
  if (read.status != Files::ReadStatus::Ok) {
    // Present but unreadable, a link, a FIFO or too large: somebody's profile, or something put
    // in its place. Neither is a first launch to save over, and a link or FIFO moved aside
    // would only move the trouble: the start stops and says so.
    s.readError = "cannot read " + filePath + ": " + read.why;
    Log::Error(s.readError);
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  if (NestsTooDeep(text)) {
    Files::MoveAside(filePath, "too-deep", "nests deeper than " + std::to_string(kMaxDepth) + " levels");
    return;
  }
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    Files::MoveAside(filePath, "not-json", "is not a readable preference file");
    return;
  }
  s.values = std::move(parsed);
}

void Close() { S() = Store{}; }
std::string FilePath() { return Opened().path; }

bool HasKey(const std::string& key) { return Opened().values.contains(key); }

int GetInt(const std::string& key, int defaultValue) {
  auto& v = Opened().values;
  auto it = v.find(key);
  if (it == v.end() || !it->is_number_integer()) return defaultValue;
  // A number above INT64_MAX is held unsigned; read as signed it would wrap to a small value.
  if (it->is_number_unsigned()) {
    auto u = it->get<uint64_t>();
    return u > static_cast<uint64_t>(INT32_MAX) ? defaultValue : static_cast<int>(u);
  }
  auto n = it->get<int64_t>();
  if (n < INT32_MIN || n > INT32_MAX) return defaultValue;
  return static_cast<int>(n);
}
void SetInt(const std::string& key, int value) { Opened().values[key] = value; }

float GetFloat(const std::string& key, float defaultValue) {
  auto& v = Opened().values;
  auto it = v.find(key);
  if (it == v.end() || !it->is_number_float()) return defaultValue;
  return it->get<float>();
}
void SetFloat(const std::string& key, float value) { Opened().values[key] = static_cast<double>(value); }

std::string GetString(const std::string& key, const std::string& defaultValue) {
  auto& v = Opened().values;
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return defaultValue;
  return it->get<std::string>();
}
void SetString(const std::string& key, const std::string& value) { Opened().values[key] = value; }

void DeleteKey(const std::string& key) { Opened().values.erase(key); }
void DeleteAll() { Opened().values = Json::object(); }

static uint64_t& Writes() {
  static uint64_t writes = 0;
  return writes;
}

bool Save() {
  auto& s = Opened();
  std::string& error = LastSaveError();
  if (!s.readError.empty()) {
    error = s.path.empty() ? s.readError : "not saving over " + s.path + ", which could not be read";
    Log::Error(error);
    return false;
  }
  std::string text = Text(s.values, 2) + "\n";
  if (text.size() > kMaxFileBytes) {
    // The next start would refuse such a file: the last one it can read stays instead.
    error = "not saving " + s.path + ": " + std::to_string(text.size()) + " bytes, more than the " +
            std::to_string(kMaxFileBytes) + " a store may hold";
    Log::Error(error);
    return false;
  }
  std::string why;
  if (!Files::WriteAtomic(s.path, text, &why)) {
    error = "cannot save " + s.path + ": " + why;
    return false;
  }
  error.clear();
  ++Writes();
  return true;
}

const std::string& SaveError() { return LastSaveError(); }
uint64_t WritesMade() { return Writes(); }

std::string OpenError() { return Opened().readError; }

std::optional<std::string> RawJson(const std::string& key) {
  auto& v = Opened().values;
  auto it = v.find(key);
  if (it == v.end()) return std::nullopt;
  return Text(*it, -1);
}

std::string DumpJson() { return Text(Opened().values, -1); }

}  // namespace engine::PlayerPrefs
