#include "service/api.hpp"

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "service/crypto.hpp"
#include "service/log.hpp"
#include "service/text.hpp"
#include "services/savedata.hpp"

namespace service {

using nlohmann::json;

namespace {

constexpr int64_t kHourMs = 3600 * 1000;
constexpr int64_t kTenMinutesMs = 600 * 1000;
constexpr int64_t kMaxPlayedTime = 1'000'000'000;  // seconds
constexpr size_t kMaxDepth = 8;

int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Response Json(int status, const json& body) {
  Response r;
  r.status = status;
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

Response Error(int status, const std::string& code, const std::string& message) {
  return Json(status, {{"error", code}, {"message", message}});
}

Response TooMany(int64_t retryAfterMs, const std::string& message) {
  Response r = Error(429, "rate_limited", message);
  r.headers.emplace_back("Retry-After", std::to_string(std::max<int64_t>(1, (retryAfterMs + 999) / 1000)));
  return r;
}

Response Unauthorized() {
  Response r = Error(401, "unauthorized", "send the account id and its secret as HTTP Basic credentials");
  r.headers.emplace_back("WWW-Authenticate", "Basic realm=\"tarnwick\", charset=\"UTF-8\"");
  return r;
}

Response NotAllowed(const char* allow) {
  Response r = Error(405, "method_not_allowed", std::string("this path answers ") + allow);
  r.headers.emplace_back("Allow", allow);
  return r;
}

// How deep arrays and objects nest, strings skipped: a body that nests deeper than any request
// of ours is refused before a parser spends time or stack on it.
bool ShallowEnough(const std::string& body) {
  size_t depth = 0;
  bool inString = false, escaped = false;
  for (char c : body) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// The body as a JSON object, or the answer that refuses it.
std::optional<json> Object(const Request& request, Response* refusal) {
  if (!ShallowEnough(request.body)) {
    *refusal = Error(400, "bad_json", "the body nests too deeply");
    return std::nullopt;
  }
  json j = json::parse(request.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    *refusal = Error(400, "bad_json", "the body must be a JSON object");
    return std::nullopt;
  }
  return j;
}

// An integer member within [lo, hi]; `fallback` when it is missing and one is given.
std::optional<int64_t> Integer(const json& j, const char* key, int64_t lo, int64_t hi, Response* refusal,
                               std::optional<int64_t> fallback = std::nullopt) {
  auto it = j.find(key);
  if (it == j.end() && fallback) return fallback;
  bool ok = it != j.end() && it->is_number_integer();
  int64_t v = 0;
  if (ok && it->is_number_unsigned()) {
    ok = it->get<uint64_t>() <= static_cast<uint64_t>(hi);
    if (ok) v = static_cast<int64_t>(it->get<uint64_t>());
  } else if (ok) {
    v = it->get<int64_t>();
  }
  if (!ok || v < lo || v > hi) {
    *refusal = Error(400, "bad_field",
                     std::string("\"") + key + "\" must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    return std::nullopt;
  }
  return v;
}

std::optional<std::string> String(const json& j, const char* key, Response* refusal, std::optional<std::string> fallback = std::nullopt) {
  auto it = j.find(key);
  if (it == j.end() && fallback) return fallback;
  if (it == j.end() || !it->is_string()) {
    *refusal = Error(400, "bad_field", std::string("\"") + key + "\" must be a string");
    return std::nullopt;
  }
  return it->get<std::string>();
}

json EntryJson(const BoardEntry& e) {
  json j = {{"rank", e.rank}, {"name", e.name}, {"score", e.score}};
  if (e.you) j["you"] = true;
  return j;
}

bool IsHex(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsBase64Url(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

Request RequestFor(const std::string& method, const std::string& target) {
  Request r;
  r.method = method;
  size_t q = target.find('?');
  r.path = target.substr(0, q);
  for (size_t at = q; at != std::string::npos && at < target.size();) {
    size_t end = target.find('&', at + 1);
    std::string arg = target.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    size_t eq = arg.find('=');
    r.query[arg.substr(0, eq)] = eq == std::string::npos ? "" : arg.substr(eq + 1);
    at = end;
  }
  return r;
}

Api::Api(Store& store, ApiLimits limits, std::function<int64_t()> now)
    : store_(store),
      limits_(limits),
      now_(now ? std::move(now) : std::function<int64_t()>(SystemNow)),
      byAddress_(limits.addressRate, limits.addressBurst),
      byAccount_(limits.accountRate, limits.accountBurst) {}

Response Api::Handle(const Request& request) {
  Response r;
  try {
    r = Route(request);
  } catch (const db::Error& e) {
    if (e.kind == db::Error::Kind::Unavailable) {
      Log("store unavailable: " + std::string(e.what()));
      r = Error(503, "store_unavailable", "the store does not answer; try again shortly");
      r.headers.emplace_back("Retry-After", "1");
    } else {
      Log("store error: " + std::string(e.what()));
      r = Error(500, "internal", "the store refused the request");
    }
  } catch (const std::exception& e) {
    Log("internal error: " + std::string(e.what()));
    r = Error(500, "internal", "the service failed to answer");
  }
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

Response Api::Route(const Request& req) {
  const std::string& p = req.path;
  const std::string& m = req.method;
  if (p == "/v1/health") {
    if (m != "GET") return NotAllowed("GET");
    if (store_.Healthy()) return Json(200, {{"status", "ok"}});
    Response r = Json(503, {{"status", "store_unreachable"}});
    r.headers.emplace_back("Retry-After", "1");
    return r;
  }
  if (int64_t wait = byAddress_.Take(req.peer, now_())) return TooMany(wait, "too many requests from this address");
  if (p == "/v1/accounts") return m == "POST" ? CreateAccount(req) : NotAllowed("POST");
  if (p == "/v1/accounts/me") {
    if (m == "GET") return Me(req);
    if (m == "DELETE") return DeleteMe(req);
    return NotAllowed("GET, DELETE");
  }
  if (p == "/v1/accounts/me/link-code") return m == "POST" ? LinkCode(req) : NotAllowed("POST");
  if (p == "/v1/accounts/join") return m == "POST" ? Join(req) : NotAllowed("POST");
  if (p == "/v1/scores") return m == "POST" ? ReportScore(req) : NotAllowed("POST");
  if (p == "/v1/leaderboard") return m == "GET" ? Leaderboard(req) : NotAllowed("GET");
  if (p.starts_with("/v1/slots/")) {
    std::string name = p.substr(10);
    if (name != kSlotName) return Error(404, "no_such_slot", std::string("the only slot is ") + kSlotName);
    if (m == "GET") return ReadSlot(req, name);
    if (m == "PUT") return WriteSlot(req, name);
    return NotAllowed("GET, PUT");
  }
  return Error(404, "not_found", "no such path");
}

std::optional<Caller> Api::Authenticated(const Request& req, Response* refusal) {
  *refusal = Unauthorized();
  const std::string& h = req.authorization;
  if (h.size() < 6 || h.size() > 200) return std::nullopt;
  std::string scheme = h.substr(0, 6);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "basic ") return std::nullopt;
  std::optional<std::string> pair = crypto::FromBase64(h.substr(6));
  if (!pair) return std::nullopt;
  size_t colon = pair->find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string account = pair->substr(0, colon), secret = pair->substr(colon + 1);
  // Well-formed credentials only reach the store.
  if (!IsHex(account, 32) || !IsBase64Url(secret, 43)) return std::nullopt;
  if (int64_t wait = byAccount_.Take(account, now_())) {
    *refusal = TooMany(wait, "too many requests for this account");
    return std::nullopt;
  }
  return store_.Authenticate(account, secret);
}

Response Api::CreateAccount(const Request& req) {
  if (auto wait = store_.CountAddress(req.peer, "account", kHourMs, limits_.accountsPerAddress, now_()))
    return TooMany(*wait, "too many new accounts from this address");
  NewCredential c = store_.CreateAccount(now_());
  Log("account created");
  return Json(201, {{"account", c.account}, {"secret", c.secret}});
}

Response Api::Me(const Request& req) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  auto info = store_.Account(*caller);
  if (!info) return Unauthorized();
  json j = {{"account", caller->account}, {"computers", info->computers}};
  j["name"] = info->name ? json(*info->name) : json(nullptr);
  j["score"] = info->score ? json(*info->score) : json(nullptr);
  return Json(200, j);
}

Response Api::DeleteMe(const Request& req) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  store_.DeleteAccount(*caller);
  Log("account deleted");
  Response r;
  r.status = 204;
  return r;
}

Response Api::LinkCode(const Request& req) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  int64_t wait = 0;
  auto code = store_.CreateLinkCode(*caller, now_(), &wait);
  if (!code) return TooMany(wait, "this account already has the most live link codes");
  return Json(201, {{"code", *code}, {"expiresIn", Store::kLinkCodeMs / 1000}});
}

Response Api::Join(const Request& req) {
  if (auto wait = store_.CountAddress(req.peer, "join", kTenMinutesMs, limits_.joinsPerAddress, now_()))
    return TooMany(*wait, "too many link codes tried from this address");
  Response refusal;
  auto body = Object(req, &refusal);
  if (!body) return refusal;
  auto typed = String(*body, "code", &refusal);
  if (!typed) return refusal;
  auto code = typed->size() <= 32 ? NormalizeLinkCode(*typed) : std::nullopt;
  NewCredential c;
  Store::JoinResult result = code ? store_.Join(*code, now_(), &c) : Store::JoinResult::BadCode;
  if (result == Store::JoinResult::BadCode)
    return Error(403, "bad_code", "the code is not one this service gave, was used already, or has expired");
  if (result == Store::JoinResult::TooManyComputers)
    return Error(422, "too_many_computers", "the account has " + std::to_string(Store::kComputers) + " computers already");
  Log("computer joined an account");
  return Json(201, {{"account", c.account}, {"secret", c.secret}});
}

Response Api::ReportScore(const Request& req) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  auto body = Object(req, &refusal);
  if (!body) return refusal;
  auto score = Integer(*body, "score", 0, profile_limits::kMaxChips, &refusal);
  if (!score) return refusal;
  auto name = String(*body, "name", &refusal);
  if (!name) return refusal;
  if (auto problem = text::NameProblem(*name)) return Error(400, "bad_name", *problem);
  Store::Report r = store_.ReportScore(*caller, *name, *score, now_());
  if (!r.accepted) {
    if (r.limit == 0 && !store_.Account(*caller)) return Unauthorized();
    return Json(422, json{{"error", "score_rises_too_fast"},
                      {"message", "the game cannot pay so many chips in the time since this account's last accepted score"},
                      {"limit", r.limit}});
  }
  return Json(200, {{"score", *score}});
}

Response Api::Leaderboard(const Request& req) {
  int top = 10;
  if (auto it = req.query.find("top"); it != req.query.end()) {
    const std::string& t = it->second;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), top);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || top < 0 || top > kMaxTop)
      return Error(400, "bad_top", "top must be a whole number from 0 to " + std::to_string(kMaxTop));
  }
  std::optional<Caller> caller;
  if (!req.authorization.empty()) {
    Response refusal;
    caller = Authenticated(req, &refusal);
    if (!caller) return refusal;
  }
  Board b = store_.Leaderboard(top, caller);
  json entries = json::array();
  for (const auto& e : b.entries) entries.push_back(EntryJson(e));
  json j = {{"entries", entries}};
  if (caller) {
    j["player"] = b.player ? EntryJson(*b.player) : json(nullptr);
    json around = json::array();
    for (const auto& e : b.neighbours) around.push_back(EntryJson(e));
    j["neighbours"] = around;
  }
  return Json(200, j);
}

Response Api::ReadSlot(const Request& req, const std::string& name) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  auto slot = store_.ReadSlot(*caller, name);
  if (!slot) return Json(404, {{"error", "no_slot"}, {"message", "nothing was written to this slot yet"}, {"revision", 0}});
  return Json(200, {{"name", name},
                    {"revision", slot->revision},
                    {"data", crypto::Base64(slot->data)},
                    {"description", slot->description},
                    {"playedTime", slot->playedTime},
                    {"totalGamePlay", slot->totalGamePlay},
                    {"modified", slot->modified}});
}

Response Api::WriteSlot(const Request& req, const std::string& name) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  auto body = Object(req, &refusal);
  if (!body) return refusal;
  auto base = Integer(*body, "baseRevision", 0, INT64_MAX - 1, &refusal);
  if (!base) return refusal;
  auto data64 = String(*body, "data", &refusal);
  if (!data64) return refusal;
  auto description = String(*body, "description", &refusal, std::string());
  if (!description) return refusal;
  auto played = Integer(*body, "playedTime", 0, kMaxPlayedTime, &refusal, 0);
  if (!played) return refusal;
  if (auto problem = text::DescriptionProblem(*description)) return Error(400, "bad_description", *problem);
  if (data64->size() > (kMaxSlot + 2) / 3 * 4) return Error(413, "slot_too_large", "a slot holds at most 65536 bytes");
  auto data = crypto::FromBase64(*data64);
  if (!data) return Error(400, "bad_data", "\"data\" must be base64 (RFC 4648, with padding)");
  if (data->size() > kMaxSlot) return Error(413, "slot_too_large", "a slot holds at most 65536 bytes");
  // The game's own reader decides what a slot may hold; its count of games is the metadata
  // the merge compares.
  SAVEDATA record;
  try {
    record = savedata::DeserializeObject(std::vector<uint8_t>(data->begin(), data->end()));
  } catch (const std::exception& e) {
    return Error(422, "bad_savedata", e.what());
  }
  Slot slot;
  slot.data = std::move(*data);
  slot.description = *description;
  slot.playedTime = *played;
  slot.totalGamePlay = record.myStatistic.totalGamePlay;
  int64_t current = 0;
  auto revision = store_.WriteSlot(*caller, name, *base, slot, now_(), &current);
  if (!revision)
    return Json(409, {{"error", "stale_revision"},
                      {"message", "the slot has changed since that revision: read it again and merge"},
                      {"revision", current}});
  return Json(200, {{"revision", *revision}, {"totalGamePlay", slot.totalGamePlay}});
}

}  // namespace service
