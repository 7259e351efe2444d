// The preferences store read from any bytes. What it accepts, saved and opened again, is the same
// store; what it refuses is kept aside byte for byte, and the store then starts empty.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/profile.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "fuzz_support.hpp"

namespace {

using Json = nlohmann::ordered_json;
namespace Prefs = engine::PlayerPrefs;

std::string StorePath() {
  return fuzz::PrivateFolder() + "/prefs.json";
}

// The copies a refused store is kept as.
std::vector<std::string> AsideFiles() {
  std::vector<std::string> out;
  DIR* d = ::opendir(fuzz::PrivateFolder().c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind("prefs.json.unreadable-", 0) == 0) out.push_back(fuzz::PrivateFolder() + "/" + name);
  }
  ::closedir(d);
  return out;
}

bool ValidUtf8(const std::string& s) {
  try {
    (void)Json(s).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// The keys the game stores and the first few of the file's own, through every getter: each
// agrees with what the store holds.
void ReadEveryWay(const Json& store) {
  std::vector<std::string> keys{"playerInfo", "sound", "vibrate", ""};
  for (const auto& item : store.items()) {
    if (keys.size() == 12) break;
    keys.push_back(item.key());
  }
  for (const auto& key : keys) {
    const bool has = store.contains(key);
    FUZZ_CHECK(Prefs::HasKey(key) == has);
    const auto raw = Prefs::RawJson(key);
    FUZZ_CHECK(raw.has_value() == has);
    if (!has) {
      FUZZ_CHECK(Prefs::GetInt(key, 7) == 7);
      FUZZ_CHECK(Prefs::GetString(key, "d") == "d");
      continue;
    }
    const Json& v = store[key];
    FUZZ_CHECK(Json::parse(*raw, nullptr, false) == v);
    const int i = Prefs::GetInt(key, 7);
    if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX) &&
        v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
        v.get<int64_t>() <= std::numeric_limits<int32_t>::max())
      FUZZ_CHECK(i == v.get<int64_t>());
    else
      FUZZ_CHECK(i == 7);
    (void)Prefs::GetFloat(key, 0.5f);
    const std::string s = Prefs::GetString(key, "d");
    FUZZ_CHECK(s == (v.is_string() ? v.get<std::string>() : std::string("d")));
  }
  // The game reads its profile out of the store: that text is outside input as well.
  (void)profile_json::Read(Prefs::GetString("playerInfo"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetEchoEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = StorePath();
  fuzz::EmptyFolder(fuzz::PrivateFolder());
  FUZZ_CHECK(fuzz::WriteFile(path, input));

  Prefs::Open(path);
  FUZZ_CHECK(Prefs::OpenError().empty());
  const std::string dump = Prefs::DumpJson();
  const Json store = Json::parse(dump, nullptr, false);
  FUZZ_CHECK(store.is_object());
  ReadEveryWay(store);

  if (engine::Files::Exists(path)) {
    FUZZ_CHECK(AsideFiles().empty());
    FUZZ_CHECK(Prefs::Save());
    Prefs::Close();
    Prefs::Open(path);
    FUZZ_CHECK(engine::Files::Exists(path) && AsideFiles().empty());
    FUZZ_CHECK(Prefs::DumpJson() == dump);
  } else {
    FUZZ_CHECK(dump == "{}");
    const auto aside = AsideFiles();
    FUZZ_CHECK(aside.size() == 1);
    FUZZ_CHECK(engine::Files::ReadText(aside[0]) == input);
    // A fresh store saved beside the refused file leaves that file as it was.
    FUZZ_CHECK(Prefs::Save());
    FUZZ_CHECK(engine::Files::ReadText(aside[0]) == input);
  }

  // Whatever a value holds, even bytes that are not UTF-8, a save succeeds and opens again.
  const size_t asideBefore = AsideFiles().size();
  Prefs::SetString("fuzz", input);
  Prefs::SetInt("fuzzSize", static_cast<int>(size));
  Prefs::SetFloat("fuzzFloat", size ? static_cast<float>(data[0]) / 8.0f : 0.25f);
  FUZZ_CHECK(Prefs::Save());
  const std::string saved = Prefs::DumpJson();
  Prefs::Close();
  Prefs::Open(path);
  FUZZ_CHECK(engine::Files::Exists(path) && AsideFiles().size() == asideBefore);
  FUZZ_CHECK(Prefs::GetInt("fuzzSize", -1) == static_cast<int>(size));
  FUZZ_CHECK(Prefs::GetFloat("fuzzFloat", -1.0f) == (size ? static_cast<float>(data[0]) / 8.0f : 0.25f));
  if (ValidUtf8(input)) {
    FUZZ_CHECK(Prefs::GetString("fuzz") == input);
    FUZZ_CHECK(Prefs::DumpJson() == saved);
  }

  Prefs::Close();
  engine::Log::Clear();
  return 0;
}
