#include "app/profile.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

#include "app/game_utility.hpp"
#include "engine/log.hpp"

using Json = nlohmann::ordered_json;

engine::SpritePtr PlayerDetail::getUserProfilePicture() const {
  return GameUtility::Inst ? GameUtility::Inst->profile_pic : nullptr;
}

namespace profile_json {

namespace {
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

  template <class T>
  void Int(const Json& obj, const char* key, T& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_number_integer()) {
      if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        Problem(where, key);
        return;
      }
      int64_t v = it->get<int64_t>();
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        Problem(where, key);
        return;
      }
      out = static_cast<T>(v);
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
    Int(j, "chip", p.chip, where);
    Int(j, "highChip", p.highChip, where);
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
  j["userStatistic"] = st;
  Json robots = Json::array();
  for (const auto& r : profile.RoboPlayerDetails) robots.push_back(PlayerToJson(*r));
  j["RoboPlayerDetails"] = robots;
  return j.dump();
}

ReadResult Read(const std::string& text) {
  ReadResult out;
  Reader rd(out.problems);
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
  if (rd.Object(j, "myInfo", obj, "")) rd.Player(*obj, *out.profile.myInfo, "myInfo");
  if (rd.Object(j, "userStatistic", obj, "")) {
    auto& s = out.profile.userStatistic;
    rd.Int(*obj, "totalGamePlay", s.totalGamePlay, "userStatistic");
    rd.Int(*obj, "totalGameWon", s.totalGameWon, "userStatistic");
    rd.Int(*obj, "highestChipsLevel", s.highestChipsLevel, "userStatistic");
    rd.Int(*obj, "highestHandWon", s.highestHandWon, "userStatistic");
    const Json* lv = nullptr;
    if (rd.Object(*obj, "currentLevel", lv, "userStatistic")) {
      rd.Int(*lv, "Level", s.currentLevel.Level, "currentLevel");
      rd.Int(*lv, "TotalPoint", s.currentLevel.TotalPoint, "currentLevel");
      rd.Int(*lv, "ReachedPoint", s.currentLevel.ReachedPoint, "currentLevel");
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
  std::string t = v.is_string() ? v.get<std::string>() : v.dump();
  if (t.empty()) return false;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return ec == std::errc() && ptr == t.data() + t.size();
}
}  // namespace

void AppendRoster(const std::string& rosterJson, std::vector<PlayerDetailPtr>& out) {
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
    if (idIt == e.end() || !idIt->is_number_integer() || !DecimalOf(*idIt, id) || id < INT32_MIN ||
        id > INT32_MAX) {
      engine::Log::Error("robot roster entry " + std::to_string(i) + " has no integer \"id\"; skipped");
      continue;
    }
    auto p = std::make_shared<PlayerDetail>();
    p->id = static_cast<int32_t>(id);
    if (auto un = e.find("un"); un != e.end()) p->username = un->is_string() ? un->get<std::string>() : un->dump();
    if (auto ch = e.find("chip"); ch != e.end()) {
      int64_t c = 0;
      if (DecimalOf(*ch, c))
        p->chip = c;
      else
        engine::Log::Error("robot roster entry " + std::to_string(i) + " has an unreadable \"chip\"; default kept");
    }
    out.push_back(p);
  }
}

}  // namespace profile_json
