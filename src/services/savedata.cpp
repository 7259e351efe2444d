/*
 * Turns the cloud profile record into CBOR bytes and back, and joins two copies that grew from one
 * base. Reading goes through small typed getters that end in Fail at the first wrong field, so a
 * caller gets a fully checked record or an exception. The writer and the reader each spell out the
 * keys, so a renamed key must change in both.
 */
#include "services/savedata.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace savedata {

namespace {
using nlohmann::json;
constexpr int kVersion = 1;
// More than any profile holds; a slot larger than this is not one of ours.
constexpr size_t kMaxBytes = 64 * 1024;

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error("not a SAVEDATA: " + why); }

// The reference points into the parsed document, which must outlive it. A key holding null counts
// as present and is refused by the caller's type check.
const json& Member(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) Fail(std::string("no \"") + key + "\"");
  return *it;
}

// Both bounds are inclusive, and `hi` must not be negative, because the unsigned branch casts it.
int64_t Integer(const json& obj, const char* key, int64_t lo, int64_t hi) {
  const json& v = Member(obj, key);
  if (!v.is_number_integer()) Fail(std::string("\"") + key + "\" is not an integer");
  int64_t n;
  // The check against `hi` comes before the cast: 18446744073709551615 would otherwise become -1,
  // which lies within the range of "id".
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) Fail(std::string("\"") + key + "\" is out of range");
    n = static_cast<int64_t>(u);
  } else {
    n = v.get<int64_t>();
  }
  if (n < lo || n > hi) Fail(std::string("\"") + key + "\" is out of range");
  return n;
}

std::string Text(const json& obj, const char* key) {
  const json& v = Member(obj, key);
  if (!v.is_string()) Fail(std::string("\"") + key + "\" is not text");
  return v.get<std::string>();
}

bool Flag(const json& obj, const char* key) {
  const json& v = Member(obj, key);
  if (!v.is_boolean()) Fail(std::string("\"") + key + "\" is not a boolean");
  return v.get<bool>();
}

const json& Object(const json& obj, const char* key) {
  const json& v = Member(obj, key);
  if (!v.is_object()) Fail(std::string("\"") + key + "\" is not a record");
  return v;
}
}  // namespace

std::vector<uint8_t> SerializeObject(const SAVEDATA& r) {
  const PlayerDetail& p = r.myInfo;
  const UserStatistics& s = r.myStatistic;
  // nlohmann reads a braced list as an object only when each entry is a pair that starts with a
  // string; any other shape becomes an array, which DeserializeObject refuses.
  json j = {
      {"type", "SAVEDATA"},
      {"version", kVersion},
      {"myInfo",
       {{"id", p.id},
        {"username", p.username},
        {"chip", p.chip},
        {"highChip", p.highChip},
        {"isFBLogin", p.isFBLogin},
        {"FBUrl", p.FBUrl},
        {"profileUrl", p.profileUrl}}},
      {"myStatistic",
       {{"totalGamePlay", s.totalGamePlay},
        {"totalGameWon", s.totalGameWon},
        {"highestChipsLevel", s.highestChipsLevel},
        {"highestHandWon", s.highestHandWon},
        {"currentLevel",
         {{"Level", s.currentLevel.Level},
          {"TotalPoint", s.currentLevel.TotalPoint},
          {"ReachedPoint", s.currentLevel.ReachedPoint}}}}},
  };
  // Left out at zero; DeserializeObject accepts the missing key and keeps the field's initial
  // value.
  if (s.hintsUsed > 0) j["myStatistic"]["hintsUsed"] = s.hintsUsed;
  // Texts the game holds are UTF-8, but a name from an older store may not be: the encoder
  // would throw, so such bytes are replaced instead.
  std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
  // The replacements exist only in the dumped text, so the bytes are made from that text and not
  // from `j`.
  return json::to_cbor(json::parse(text));
}

SAVEDATA DeserializeObject(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) Fail("the slot is empty");
  if (bytes.size() > kMaxBytes) Fail("the slot is too large");
  // Strict mode refuses extra bytes after the map. With exceptions off, a parse failure gives a
  // discarded value, so it leaves through Fail like the other refusals.
  json j = json::from_cbor(bytes, true, false);
  if (j.is_discarded()) Fail("the bytes are not CBOR");
  if (!j.is_object()) Fail("the bytes are not a record");
  if (Text(j, "type") != "SAVEDATA") Fail("the record is of another type");
  // Older and newer versions are both refused, so raising kVersion makes stored copies unreadable
  // unless they are converted here.
  if (Integer(j, "version", 0, INT32_MAX) != kVersion) Fail("the record is of another version");
  namespace lim = profile_limits;
  SAVEDATA r;
  const json& p = Object(j, "myInfo");
  r.myInfo.id = static_cast<int32_t>(Integer(p, "id", INT32_MIN, INT32_MAX));
  r.myInfo.username = Text(p, "username");
  r.myInfo.chip = Integer(p, "chip", 0, lim::kMaxChips);
  r.myInfo.highChip = Integer(p, "highChip", 0, lim::kMaxChips);
  r.myInfo.isFBLogin = Flag(p, "isFBLogin");
  r.myInfo.FBUrl = Text(p, "FBUrl");
  r.myInfo.profileUrl = Text(p, "profileUrl");
  const json& s = Object(j, "myStatistic");
  r.myStatistic.totalGamePlay = static_cast<int32_t>(Integer(s, "totalGamePlay", 0, lim::kMaxCount));
  r.myStatistic.totalGameWon = static_cast<int32_t>(Integer(s, "totalGameWon", 0, lim::kMaxCount));
  r.myStatistic.highestChipsLevel = Integer(s, "highestChipsLevel", 0, lim::kMaxChips);
  r.myStatistic.highestHandWon = Integer(s, "highestHandWon", 0, lim::kMaxChips);
  if (s.contains("hintsUsed"))
    r.myStatistic.hintsUsed = static_cast<int32_t>(Integer(s, "hintsUsed", 0, lim::kMaxCount));
  const json& l = Object(s, "currentLevel");
  r.myStatistic.currentLevel.Level = static_cast<int32_t>(Integer(l, "Level", 0, lim::kMaxLevel));
  r.myStatistic.currentLevel.TotalPoint = static_cast<int32_t>(Integer(l, "TotalPoint", 0, lim::kMaxLevel));
  r.myStatistic.currentLevel.ReachedPoint = static_cast<int32_t>(Integer(l, "ReachedPoint", 0, lim::kMaxLevel));
  return r;
}

// Counts become theirs + (mine - base): chips of 1000 in the base, 1500 in mine and 700 in theirs
// give 700 + 500 = 1200.
SAVEDATA Merge(const SAVEDATA& base, const SAVEDATA& mine, const SAVEDATA& theirs) {
  namespace lim = profile_limits;
  // Both may have spent the same chips at once: a sum below nothing is nothing.
  auto sum = [](int64_t b, int64_t m, int64_t t, int64_t most) { return std::clamp<int64_t>(t + (m - b), 0, most); };
  // The sum runs in 64 bits and is clamped before narrowing, so it cannot overflow int32_t.
  auto count = [&](int32_t b, int32_t m, int32_t t) { return static_cast<int32_t>(sum(b, m, t, lim::kMaxCount)); };
  const UserStatistics &b = base.myStatistic, &m = mine.myStatistic, &t = theirs.myStatistic;
  // Fields not overwritten below keep this side's value, and so would a newly added one.
  SAVEDATA r = t.totalGamePlay > m.totalGamePlay ? theirs : mine;
  // The picture address stays this device's own even when the other copy supplies the name.
  r.myInfo.profileUrl = mine.myInfo.profileUrl;
  r.myInfo.chip = sum(base.myInfo.chip, mine.myInfo.chip, theirs.myInfo.chip, lim::kMaxChips);
  r.myInfo.highChip = std::max(mine.myInfo.highChip, theirs.myInfo.highChip);
  UserStatistics& s = r.myStatistic;
  s.totalGamePlay = count(b.totalGamePlay, m.totalGamePlay, t.totalGamePlay);
  s.totalGameWon = count(b.totalGameWon, m.totalGameWon, t.totalGameWon);
  s.hintsUsed = count(b.hintsUsed, m.hintsUsed, t.hintsUsed);
  s.highestChipsLevel = std::max(m.highestChipsLevel, t.highestChipsLevel);
  s.highestHandWon = std::max(m.highestHandWon, t.highestHandWon);
  // A side that gained no points keeps the other's record as it is.
  const int64_t fromBase = level_points::Earned(b.currentLevel);
  // When neither side gained, this first test keeps mine. When both did, say from 100 to 130 in
  // mine and 150 in theirs, Reached gets 150 + 30 = 180.
  if (level_points::Earned(t.currentLevel) == fromBase)
    s.currentLevel = m.currentLevel;
  else if (level_points::Earned(m.currentLevel) == fromBase)
    s.currentLevel = t.currentLevel;
  else
    s.currentLevel = level_points::Reached(level_points::Earned(t.currentLevel) + (level_points::Earned(m.currentLevel) - fromBase));
  return r;
}

}  // namespace savedata
