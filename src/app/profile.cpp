/*
 * Converts the player's profile to JSON text and back, and builds robot players from a separate
 * roster text. Write and Read share their key names, so a key changed in one must change in the
 * other. Read starts from a default profile and overwrites the fields it can use, while Reader
 * collects the names of those it cannot; one bad field therefore costs only itself. AppendRoster
 * uses other keys and looser rules, and reports to the log instead of to a problem list.
 */
#include "app/profile.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/game_utility.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"

using Json = nlohmann::ordered_json;

engine::SpritePtr PlayerDetail::getUserProfilePicture() const {
  return GameUtility::Inst ? GameUtility::Inst->profile_pic : nullptr;
}

namespace profile_json {

namespace {
// Used for the user and the robots alike; Reader::Player reads the same keys back.
Json PlayerToJson(const PlayerDetail& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["username"] = p.username;
  j["chip"] = p.chip;
  j["highChip"] = p.highChip;
  j["isFBLogin"] = p.isFBLogin;
  j["FBUrl"] = p.FBUrl;
  j["profileUrl"] = p.profileUrl;
  return j;
}

// Reads one field when present; a value of the wrong kind keeps the default and is reported.
class Reader {
 public:
  explicit Reader(std::vector<std::string>& problems) : problems_(problems) {}

  // A number the field cannot hold is unreadable; one it can hold but outside [lo, hi] is
  // brought to the nearer bound, with a log line, so later sums on it cannot wrap.
  template <class T>
  void Int(const Json& obj, const char* key, T& out, const std::string& where,
           T lo = std::numeric_limits<T>::min(), T hi = std::numeric_limits<T>::max()) {
    // An absent key is not a problem: the field keeps its default and nothing is reported.
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_number_integer()) {
      // Converted to int64_t, such a number would come out negative and then be clamped to the
      // lower bound as if it had been stored that way.
      if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        Problem(where, key);
        return;
      }
      int64_t v = it->get<int64_t>();
      // Tests the type's own range, not lo and hi. For an int32_t count, 3000000000 is a problem
      // and the default stays; a chip value of -50 fits its type, passes here and is brought to 0
      // below.
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        Problem(where, key);
        return;
      }
      out = static_cast<T>(std::clamp<int64_t>(v, lo, hi));
      if (out != v)
        engine::Log::Warning("stored profile: " + (where.empty() ? "" : where + ".") + key + " " + std::to_string(v) +
                             " is out of range; read as " + std::to_string(out));
      return;
    }
    Problem(where, key);
  }
  void Bool(const Json& obj, const char* key, bool& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_boolean())
      out = it->get<bool>();
    else
      Problem(where, key);
  }
  void String(const Json& obj, const char* key, std::string& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_string())
      out = it->get<std::string>();
    else if (it->is_null())
      out.clear();  // a field with no value
    else
      Problem(where, key);
  }
  // `out` is set only when the result is true. It points into `obj`, so the parsed document must
  // outlive its use.
  bool Object(const Json& obj, const char* key, const Json*& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    if (!it->is_object()) {
      Problem(where, key);
      return false;
    }
    out = &*it;
    return true;
  }
  void Player(const Json& j, PlayerDetail& p, const std::string& where) {
    Int(j, "id", p.id, where);
    String(j, "username", p.username, where);
    // T is named because the literal 0 would otherwise be deduced as int, in conflict with the
    // int64_t field.
    Int<int64_t>(j, "chip", p.chip, where, 0, profile_limits::kMaxChips);
    Int<int64_t>(j, "highChip", p.highChip, where, 0, profile_limits::kMaxChips);
    Bool(j, "isFBLogin", p.isFBLogin, where);
    String(j, "FBUrl", p.FBUrl, where);
    String(j, "profileUrl", p.profileUrl, where);
  }
  void Problem(const std::string& where, const std::string& key) {
    problems_.push_back(where.empty() ? key : where + "." + key);
  }

 private:
  std::vector<std::string>& problems_;
};
}  // namespace

// myInfo and each robot pointer are dereferenced without a test, so none may be null.
std::string Write(const ProfileData& profile) {
  Json j = Json::object();
  j["myInfo"] = PlayerToJson(*profile.myInfo);
  const auto& s = profile.userStatistic;
  Json st = Json::object();
  st["totalGamePlay"] = s.totalGamePlay;
  st["totalGameWon"] = s.totalGameWon;
  st["highestChipsLevel"] = s.highestChipsLevel;
  st["highestHandWon"] = s.highestHandWon;
  Json lv = Json::object();
  lv["Level"] = s.currentLevel.Level;
  lv["TotalPoint"] = s.currentLevel.TotalPoint;
  lv["ReachedPoint"] = s.currentLevel.ReachedPoint;
  st["currentLevel"] = lv;
  // Left out while it is 0; Read takes the missing key as the default.
  if (s.hintsUsed > 0) st["hintsUsed"] = s.hintsUsed;
  j["userStatistic"] = st;
  Json robots = Json::array();
  for (const auto& r : profile.RoboPlayerDetails) robots.push_back(PlayerToJson(*r));
  j["RoboPlayerDetails"] = robots;
  // A name typed with bytes that are not UTF-8 must not stop the save: they become U+FFFD.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ReadResult Read(const std::string& text) {
  ReadResult out;
  Reader rd(out.problems);
  // Checked before parsing, so the parser is never given text nested beyond the limit. The caller
  // gets a default profile and one problem.
  if (engine::PlayerPrefs::NestsTooDeep(text)) {
    out.problems.push_back("nested deeper than " + std::to_string(engine::PlayerPrefs::kMaxDepth) + " levels");
    return out;
  }
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    out.problems.push_back("not JSON");
    return out;
  }
  if (!j.is_object()) {
    out.problems.push_back("not a JSON object");
    return out;
  }
  const Json* obj = nullptr;
  // Each section is read on its own: a missing or malformed myInfo does not keep the statistics or
  // robots from being read.
  if (rd.Object(j, "myInfo", obj, "")) rd.Player(*obj, *out.profile.myInfo, "myInfo");
  if (rd.Object(j, "userStatistic", obj, "")) {
    auto& s = out.profile.userStatistic;
    using profile_limits::kMaxChips, profile_limits::kMaxCount, profile_limits::kMaxLevel;
    rd.Int<int32_t>(*obj, "totalGamePlay", s.totalGamePlay, "userStatistic", 0, kMaxCount);
    rd.Int<int32_t>(*obj, "totalGameWon", s.totalGameWon, "userStatistic", 0, kMaxCount);
    rd.Int<int64_t>(*obj, "highestChipsLevel", s.highestChipsLevel, "userStatistic", 0, kMaxChips);
    rd.Int<int64_t>(*obj, "highestHandWon", s.highestHandWon, "userStatistic", 0, kMaxChips);
    if (obj->contains("hintsUsed")) rd.Int<int32_t>(*obj, "hintsUsed", s.hintsUsed, "userStatistic", 0, kMaxCount);
    const Json* lv = nullptr;
    if (rd.Object(*obj, "currentLevel", lv, "userStatistic")) {
      rd.Int<int32_t>(*lv, "Level", s.currentLevel.Level, "currentLevel", 0, kMaxLevel);
      rd.Int<int32_t>(*lv, "TotalPoint", s.currentLevel.TotalPoint, "currentLevel", 0, kMaxLevel);
      rd.Int<int32_t>(*lv, "ReachedPoint", s.currentLevel.ReachedPoint, "currentLevel", 0, kMaxLevel);
    }
  }
  if (auto it = j.find("RoboPlayerDetails"); it != j.end()) {
    if (!it->is_array()) {
      rd.Problem("", "RoboPlayerDetails");
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& e = (*it)[i];
        std::string where = "RoboPlayerDetails[" + std::to_string(i) + "]";
        if (!e.is_object()) {
          rd.Problem(where, "");
          // Skipped entries leave no gap, so later robots move up in the list, while the index in
          // `where` still counts positions in the stored array.
          continue;
        }
        auto p = std::make_shared<PlayerDetail>();
        rd.Player(e, *p, where);
        out.profile.RoboPlayerDetails.push_back(p);
      }
    }
  }
  return out;
}

namespace {
// "The number's text as written" with enclosing quotes removed, read as a decimal integer.
bool DecimalOf(const Json& v, int64_t& out) {
  // A string gives its content and a number its JSON text, so 250 and "250" both become the digits
  // 250.
  std::string t = v.is_string() ? v.get<std::string>() : v.dump();
  if (t.empty()) return false;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // The whole text must be used up: "250x" and 2.5 stop early and fail, and a number too large for
  // int64_t fails through ec.
  return ec == std::errc() && ptr == t.data() + t.size();
}
}  // namespace

void AppendRoster(const std::string& rosterJson, std::vector<PlayerDetailPtr>& out) {
  // With exceptions off, malformed text yields a discarded value, which the next test catches
  // together with JSON that is not an array.
  Json j = Json::parse(rosterJson, nullptr, false);
  if (j.is_discarded() || !j.is_array()) {
    engine::Log::Error("the robot roster is not a JSON array; no robots added");
    return;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    if (!e.is_object()) {
      engine::Log::Error("robot roster entry " + std::to_string(i) + " is not an object; skipped");
      continue;
    }
    auto idIt = e.find("id");
    int64_t id = 0;
    // The kind is tested first, so a quoted id is refused although DecimalOf could read it. The
    // INT32 bounds come before the cast below, which would otherwise change the value.
    if (idIt == e.end() || !idIt->is_number_integer() || !DecimalOf(*idIt, id) || id < INT32_MIN ||
        id > INT32_MAX) {
      engine::Log::Error("robot roster entry " + std::to_string(i) + " has no integer \"id\"; skipped");
      continue;
    }
    auto p = std::make_shared<PlayerDetail>();
    p->id = static_cast<int32_t>(id);
    // A name that is not a string is kept as its JSON text, so 42 becomes "42".
    if (auto un = e.find("un"); un != e.end()) p->username = un->is_string() ? un->get<std::string>() : un->dump();
    if (auto ch = e.find("chip"); ch != e.end()) {
      int64_t c = 0;
      // Unlike the id, the chips may be quoted, and an unreadable amount does not cost the robot
      // its place: it is still added, with the default chips.
      if (DecimalOf(*ch, c)) {
        p->chip = std::clamp<int64_t>(c, 0, profile_limits::kMaxChips);
        if (p->chip != c)
          engine::Log::Warning("robot roster entry " + std::to_string(i) + " has \"chip\" " + std::to_string(c) +
                               ", out of range; read as " + std::to_string(p->chip));
      } else
        engine::Log::Error("robot roster entry " + std::to_string(i) + " has an unreadable \"chip\"; default kept");
    }
    // Added after whatever `out` already holds, in roster order; entries skipped above never reach
    // this point.
    out.push_back(p);
  }
}

}  // namespace profile_json
