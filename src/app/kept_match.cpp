/*
 * Turns a match record into JSON text and back. Both ToJson overloads and both parsers share one
 * form for a random stream, an array of two decimal strings, so the writing and reading sides must
 * change together. Parse takes nothing on faith: each field is checked for type and range before
 * it is used, and the first one that fails ends the read with a reason and no record. Nothing here
 * touches the disk or keeps state between calls.
 */
#include "app/kept_match.hpp"

#include <nlohmann/json.hpp>

#include "app/profile.hpp"

namespace kept_match {

using Json = nlohmann::ordered_json;

namespace {
// Stream states are full 64-bit numbers: as decimal text, exactly, whatever reads the file.
Json Stream(const engine::Pcg32::State& s) { return Json::array({std::to_string(s.state), std::to_string(s.inc)}); }

// Digits only: a sign, a space or an empty string is refused. The cap of 20 is the length of
// UINT64_MAX in decimal, and `out` is written only on success.
bool Whole(const Json& j, uint64_t& out) {
  if (!j.is_string()) return false;
  const std::string& t = j.get_ref<const std::string&>();
  if (t.empty() || t.size() > 20) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v never wraps. With v at 1844674407370955161, a next digit of 5
    // gives exactly UINT64_MAX and passes, while 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// A PCG increment has to be odd, so an even one cannot be a real stream. On failure `out` may
// already hold the new state half.
bool ReadStream(const Json& j, engine::Pcg32::State& out) {
  return j.is_array() && j.size() == 2 && Whole(j[0], out.state) && Whole(j[1], out.inc) && (out.inc & 1u);
}

bool Int(const Json& j, const char* key, int64_t lo, int64_t hi, int64_t& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return false;
  const int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// Parse compares against these same words; renaming one makes records already stored unreadable.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Bid: return "bid";
    case Kind::Hidden: return "hidden";
    case Kind::Card: return "card";
  }
  return "?";
}
}  // namespace

std::string ToJson(const Record& r) {
  Json j = Json::object();
  j["boot"] = r.boot;
  j["chipsBefore"] = r.chipsBefore;
  j["firstTurn"] = r.firstTurn;
  j["robots"] = r.strong ? "strong" : "classic";
  j["seats"] = Json::array({r.robots[0], r.robots[1], r.robots[2]});
  j["game"] = Stream(r.game);
  j["cosmetic"] = Stream(r.cosmetic);
  Json d = Json::array();
  for (const Decision& x : r.decisions) d.push_back(Json::array({KindName(x.kind), x.value}));
  j["decisions"] = std::move(d);
  return j.dump();
}

std::optional<Record> Parse(std::string_view text, std::string* problem) {
  auto fail = [problem](const std::string& why) -> std::optional<Record> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  // The last argument turns exceptions off: malformed text comes back as a discarded value.
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  Record r;
  int64_t v = 0;
  if (!Int(j, "boot", 1, profile_limits::kMaxChips, r.boot)) return fail("no stake");
  // The boot is the lower bound here, so it must be read first: with a boot of 500, chips of 400
  // are refused.
  if (!Int(j, "chipsBefore", r.boot, profile_limits::kMaxChips, r.chipsBefore)) return fail("no chips before the boot");
  if (!Int(j, "firstTurn", 0, 3, v)) return fail("no opening seat");
  r.firstTurn = static_cast<int>(v);
  auto level = j.find("robots");
  if (level == j.end() || !level->is_string() || (*level != "strong" && *level != "classic")) return fail("no robots' level");
  r.strong = *level == "strong";
  auto seats = j.find("seats");
  if (seats == j.end() || !seats->is_array() || seats->size() != 3) return fail("no seats");
  for (size_t i = 0; i < 3; ++i) {
    const Json& s = (*seats)[i];
    if (!s.is_number_integer() || s.get<int64_t>() < INT32_MIN || s.get<int64_t>() > INT32_MAX) return fail("a seat without a robot");
    r.robots[i] = s.get<int32_t>();
  }
  if (!j.contains("game") || !ReadStream(j["game"], r.game)) return fail("no game stream");
  if (!j.contains("cosmetic") || !ReadStream(j["cosmetic"], r.cosmetic)) return fail("no cosmetic stream");
  auto list = j.find("decisions");
  if (list == j.end() || !list->is_array() || list->size() > kMaxDecisions) return fail("no decisions");
  for (const Json& d : *list) {
    if (!d.is_array() || d.size() != 2 || !d[0].is_string() || !d[1].is_number_integer()) return fail("a decision that is none");
    const int64_t value = d[1].get<int64_t>();
    Decision x;
    // Only each value's own range is checked, not whether the sequence is legal play: a bid of 0
    // or 16 passes, 15 does not.
    if (d[0] == "bid" && (value == 0 || (value >= 16 && value <= 28)))
      x.kind = Kind::Bid;
    else if ((d[0] == "hidden" || d[0] == "card") && value >= 0 && value < 32)
      x.kind = d[0] == "hidden" ? Kind::Hidden : Kind::Card;
    else
      return fail("a decision that is none");
    x.value = static_cast<int>(value);
    r.decisions.push_back(x);
  }
  return r;
}

std::string ToJson(const engine::Pcg32::State& s) { return Stream(s).dump(); }

std::optional<engine::Pcg32::State> ParseStream(std::string_view text) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  engine::Pcg32::State s;
  if (j.is_discarded() || !ReadStream(j, s)) return std::nullopt;
  return s;
}

}  // namespace kept_match
