/*
 * Answers the HTTP API for accounts, linked computers, scores, the save slot, tables and ratings.
 * Handle calls Route, which takes a token for the peer's address and picks a handler by path and
 * method; the handler checks what it needs of credentials, body and fields before it calls store_
 * or tables_. The parsing helpers return an empty optional and fill a refusal, which the handler
 * returns as it stands. Exceptions that leave a handler become a 500 or 503 in Handle. A table
 * request may come back with waiting set instead of a body, to be finished later through its
 * callback.
 */
#include "service/api.hpp"

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "service/crypto.hpp"
#include "service/log.hpp"
#include "service/text.hpp"
#include "model/model.hpp"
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
  // With the default strict handler, dump throws on invalid UTF-8; replace puts U+FFFD there, so a
  // stray byte in a name or an error text cannot turn an answer into an exception.
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

Response Error(int status, const std::string& code, const std::string& message) {
  return Json(status, {{"error", code}, {"message", message}});
}

Response TooMany(int64_t retryAfterMs, const std::string& message) {
  Response r = Error(429, "rate_limited", message);
  // Milliseconds are rounded up to whole seconds, so that a client does not come back too early:
  // 1000 gives 1 and 1001 gives 2. The floor of 1 covers a wait of 0.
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
      // A backslash shields the next character, so an escaped quote does not end the string and
      // brackets after it are still skipped.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With kMaxDepth at 8, eight nested arrays pass and the ninth opening bracket refuses the
      // body.
      if (++depth > kMaxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned counter;
      // such a body is left for the parser to refuse.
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
  // The false argument turns parse exceptions off: malformed text comes back as a discarded value,
  // tested next, and the client gets a 400 rather than the 500 that Handle makes of an exception.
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
  // The fallback stands in for a missing member only; one that is present as null or with another
  // type is still refused.
  if (it == j.end() && fallback) return fallback;
  bool ok = it != j.end() && it->is_number_integer();
  int64_t v = 0;
  if (ok && it->is_number_unsigned()) {
    // The parser keeps non-negative integers as uint64_t, so the upper bound is tested before the
    // cast: 9223372036854775808 would otherwise turn into a negative int64_t. The cast of hi
    // relies on callers passing a bound that is not negative.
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
  // The member is left out rather than sent as false, so a reader has to take its absence as
  // "another player".
  if (e.you) j["you"] = true;
  return j;
}

// Takes exactly n lowercase digits; "A" to "F" are refused, so an account id has a single
// spelling.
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

// Splits the target at the first "?" and the rest at each "&": "/v1/leaderboard?top=5&x" gives
// that path, top = "5" and x = "". Nothing is percent-decoded, and when a key is repeated the last
// value stays.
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

// Without a clock passed in, the host's system time is used. ownClock_ remembers which case it is,
// because TableNow follows a clock that was passed in but otherwise goes by the store's.
Api::Api(Store& store, ApiLimits limits, std::function<int64_t()> now)
    : store_(store),
      limits_(limits),
      now_(now ? now : std::function<int64_t()>(SystemNow)),
      byAddress_(limits.addressRate, limits.addressBurst),
      byAccount_(limits.accountRate, limits.accountBurst),
      ownClock_(static_cast<bool>(now)),
      tables_(store) {}

// Runs Route and turns exceptions into answers. The exception's text goes to the log while the
// client gets a fixed message; an unavailable store gives a 503 with Retry-After, which marks it
// as worth another try, unlike the 500 for other failures.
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
  // Added after the catch blocks so that error answers carry it as well.
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

Response Api::Route(const Request& req) {
  const std::string& p = req.path;
  const std::string& m = req.method;
  // The health check comes before the address limit, so a frequent probe uses up no tokens and is
  // not answered with 429.
  if (p == "/v1/health") {
    if (m != "GET") return NotAllowed("GET");
    if (store_.Healthy()) return Json(200, {{"status", "ok"}});
    Response r = Json(503, {{"status", "store_unreachable"}});
    r.headers.emplace_back("Retry-After", "1");
    return r;
  }
  // Take gives the milliseconds to wait, and 0 lets the request through. Unknown paths and wrong
  // methods cost a token too, since they are told apart only below.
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
  if (p == "/v1/ratings") return m == "GET" ? Ratings(req) : NotAllowed("GET");
  if (p == "/v1/tables") return m == "POST" ? OpenTable(req) : NotAllowed("POST");
  if (p.starts_with("/v1/tables/")) {
    // 11 is the length of "/v1/tables/". "/v1/tables/K7PQ2M/join" gives the code "K7PQ2M" and the
    // action "join"; without a second slash the action is empty, which means viewing the table.
    // Any further slash stays in the action, which then matches no entry and ends in a 404.
    std::string rest = p.substr(11);
    size_t slash = rest.find('/');
    std::string code = rest.substr(0, slash), action = slash == std::string::npos ? "" : rest.substr(slash + 1);
    static const std::map<std::string, const char*> kMethods = {
        {"", "GET"}, {"join", "POST"}, {"seats", "PUT"}, {"deal", "POST"}, {"moves", "POST"}, {"leave", "POST"}};
    auto known = kMethods.find(action);
    if (known == kMethods.end()) return Error(404, "not_found", "no such path");
    if (m != known->second) return NotAllowed(known->second);
    return Table(req, code, action);
  }
  if (p.starts_with("/v1/slots/")) {
    // 10 is the length of "/v1/slots/"; the whole remainder has to equal kSlotName, so a trailing
    // slash is a 404.
    std::string name = p.substr(10);
    if (name != kSlotName) return Error(404, "no_such_slot", std::string("the only slot is ") + kSlotName);
    if (m == "GET") return ReadSlot(req, name);
    if (m == "PUT") return WriteSlot(req, name);
    return NotAllowed("GET, PUT");
  }
  return Error(404, "not_found", "no such path");
}

// Gives the caller behind the Basic credentials. The refusal is set to 401 before anything is
// checked, so a malformed header, an unknown account and a wrong secret all get the same answer;
// only the account's rate limit replaces it. After a success the refusal still holds that 401 and
// must be ignored.
std::optional<Caller> Api::Authenticated(const Request& req, Response* refusal) {
  *refusal = Unauthorized();
  const std::string& h = req.authorization;
  // The lower bound makes room for the scheme and its space. A valid header is 110 characters: 6
  // for "Basic " and 104 for the base64 of 32 + 1 + 43 bytes, so 200 leaves slack while long input
  // is dropped before it is decoded.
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
  // The token is taken before the secret is compared, so failed tries count against the account's
  // rate as well.
  if (int64_t wait = byAccount_.Take(account, now_())) {
    *refusal = TooMany(wait, "too many requests for this account");
    return std::nullopt;
  }
  return store_.Authenticate(account, secret);
}

// Needs no credentials, so new accounts are counted per address over an hour, and before the
// account is made. The secret goes out in this answer; Me does not repeat it.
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
  // The account can be deleted between the two store calls; the caller is then treated as unknown.
  if (!info) return Unauthorized();
  json j = {{"account", caller->account}, {"computers", info->computers}};
  // The name and score members are present even when unset, as null.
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
  // Built by hand because a 204 carries no body and Json would write one.
  Response r;
  r.status = 204;
  return r;
}

Response Api::LinkCode(const Request& req) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  // Filled in by the store when it gives no code: the time until the account may ask for another.
  int64_t wait = 0;
  auto code = store_.CreateLinkCode(*caller, now_(), &wait);
  if (!code) return TooMany(wait, "this account already has the most live link codes");
  return Json(201, {{"code", *code}, {"expiresIn", Store::kLinkCodeMs / 1000}});
}

// The caller has no account yet, so there is nothing to authenticate and tries are counted by
// address instead. Counting comes before the body is read, which makes a malformed body cost a try
// too.
Response Api::Join(const Request& req) {
  if (auto wait = store_.CountAddress(req.peer, "join", kTenMinutesMs, limits_.joinsPerAddress, now_()))
    return TooMany(*wait, "too many link codes tried from this address");
  Response refusal;
  auto body = Object(req, &refusal);
  if (!body) return refusal;
  auto typed = String(*body, "code", &refusal);
  if (!typed) return refusal;
  // Overlong input is dropped before it is normalized. Text that cannot be a code ends in the same
  // bad_code answer as a used or expired one, without a call to the store's Join.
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
    // A limit of 0 can also mean that the account went away after it was authenticated; a second
    // lookup tells that case, a 401, from a score that rose too fast.
    if (r.limit == 0 && !store_.Account(*caller)) return Unauthorized();
    return Json(422, json{{"error", "score_rises_too_fast"},
                      {"message", "the game cannot pay so many chips in the time since this account's last accepted score"},
                      {"limit", r.limit}});
  }
  return Json(200, {{"score", *score}});
}

// Reads what the two boards share. The sense is the reverse of the other helpers: a value is the
// refusal and nothing means go on. Without "top" the caller's default stays in place.
std::optional<Response> Api::BoardRequest(const Request& req, int* top, std::optional<Caller>* caller) {
  if (auto it = req.query.find("top"); it != req.query.end()) {
    const std::string& t = it->second;
    // from_chars stops at the first character it cannot use, so the end is compared as well: "5x"
    // is refused, and so is "+5", since it takes no plus sign. "-1" parses and fails the range
    // test.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *top);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || *top < 0 || *top > kMaxTop)
      return Error(400, "bad_top", "top must be a whole number from 0 to " + std::to_string(kMaxTop));
  }
  // The boards can be read without credentials, but bad ones are refused rather than ignored, so a
  // client does not mistake the anonymous board for its own.
  if (!req.authorization.empty()) {
    Response refusal;
    *caller = Authenticated(req, &refusal);
    if (!*caller) return refusal;
  }
  return std::nullopt;
}

Response Api::Leaderboard(const Request& req) {
  int top = 10;
  std::optional<Caller> caller;
  if (auto refusal = BoardRequest(req, &top, &caller)) return *refusal;
  Board b = store_.Leaderboard(top, caller);
  json entries = json::array();
  for (const auto& e : b.entries) entries.push_back(EntryJson(e));
  json j = {{"entries", entries}};
  // These members appear for an authenticated caller alone; "player" is null when the board has no
  // entry for them.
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
  // The revision of 0 tells a client that nothing is stored; it is also the lowest baseRevision
  // that WriteSlot accepts.
  if (!slot) return Json(404, {{"error", "no_slot"}, {"message", "nothing was written to this slot yet"}, {"revision", 0}});
  return Json(200, {{"name", name},
                    {"revision", slot->revision},
                    {"data", crypto::Base64(slot->data)},
                    {"description", slot->description},
                    {"playedTime", slot->playedTime},
                    {"totalGamePlay", slot->totalGamePlay},
                    {"modified", slot->modified}});
}

// Writes under a revision check: the client names the revision its data is based on, and if the
// slot has moved on the answer is a 409 with the current revision, so that a second computer's
// save is merged and not overwritten. Size, encoding and content are checked before the store is
// asked.
Response Api::WriteSlot(const Request& req, const std::string& name) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  auto body = Object(req, &refusal);
  if (!body) return refusal;
  // The upper bound leaves base + 1 within int64_t.
  auto base = Integer(*body, "baseRevision", 0, INT64_MAX - 1, &refusal);
  if (!base) return refusal;
  auto data64 = String(*body, "data", &refusal);
  if (!data64) return refusal;
  auto description = String(*body, "description", &refusal, std::string());
  if (!description) return refusal;
  auto played = Integer(*body, "playedTime", 0, kMaxPlayedTime, &refusal, 0);
  if (!played) return refusal;
  if (auto problem = text::DescriptionProblem(*description)) return Error(400, "bad_description", *problem);
  // Bounds the text before it is decoded. For 65536 bytes the limit is 65538 / 3 * 4 = 87384
  // characters, which can still decode to 65538 bytes, so the decoded size is tested again below.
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
  // The bytes are stored as they were sent; the parsed record serves as the check and as the
  // source of totalGamePlay, which the client therefore cannot set apart from its data.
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

int64_t Api::TableNow() {
  if (ownClock_) return now_();
  // The store's clock, as this host's clock plus the difference between the two, measured
  // again every second: every process judges a table's time by the same clock without a query
  // for every request.
  const int64_t steady = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // The interval runs on the steady clock, so setting the host's time does not disturb it. The
  // offset is stored before the time of measuring, so a thread that sees the new time also sees
  // the new offset. Example: with the store at 5000 and the host at 4700 the offset is 300, and a
  // host time of 4900 gives 5200.
  if (steady - clockMeasuredAt_.load() >= 1000) {
    clockOffset_ = store_.Clock() - SystemNow();
    clockMeasuredAt_ = steady;
  }
  return SystemNow() + clockOffset_.load();
}

std::map<std::string, TableMark> Api::TableMarks(const std::vector<std::string>& ids) { return tables_.Marks(ids); }

Response Api::Answer(const TableAnswer& a) {
  // The test looks at the status alone, so a successful View calls tableChanged_ just as Join or
  // Move does.
  if (a.status < 300 && tableChanged_) tableChanged_();
  return Json(a.status, a.body);
}

// The settings a body may carry when a table is opened or seated; nothing (with the refusal)
// when one is out of range.
static std::optional<TableSettings> Settings(const json& body, Response* refusal) {
  // A member that the body lacks leaves its field as TableSettings sets it up.
  TableSettings s;
  if (body.contains("turnSeconds")) {
    auto seconds = Integer(body, "turnSeconds", Tables::kMinTurnMs / 1000, Tables::kMaxTurnMs / 1000, refusal);
    if (!seconds) return std::nullopt;
    s.turnMs = *seconds * 1000;
  }
  if (body.contains("robots")) {
    auto word = String(body, "robots", refusal);
    if (!word) return std::nullopt;
    s.robots = referee::LevelOf(*word);
    if (!s.robots) {
      *refusal = Error(400, "bad_field", "\"robots\" is \"Classic\" or \"Strong\"");
      return std::nullopt;
    }
  }
  return s;
}

Response Api::OpenTable(const Request& req) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  json body = json::object();
  // An empty body counts as {}, so a table can be opened with no settings; text that is not an
  // object is still refused.
  if (!req.body.empty()) {
    auto parsed = Object(req, &refusal);
    if (!parsed) return refusal;
    body = *parsed;
  }
  auto settings = Settings(body, &refusal);
  if (!settings) return refusal;
  return Answer(tables_.Open(*caller, *settings, TableNow()));
}

Response Api::Table(const Request& req, const std::string& typed, const std::string& action) {
  Response refusal;
  auto caller = Authenticated(req, &refusal);
  if (!caller) return refusal;
  auto code = typed.size() <= 32 ? NormalizeLinkCode(typed, Tables::kCodeLength) : std::nullopt;
  // A malformed code gets the same 404 as a table the caller has not joined.
  if (!code) return Error(404, "no_such_table", "no table has this code, or you have not joined it");
  if (action == "join") return Answer(tables_.Join(*caller, *code, TableNow()));
  if (action == "deal") return Answer(tables_.Deal(*caller, *code, TableNow()));
  if (action == "leave") return Answer(tables_.Leave(*caller, *code, TableNow()));
  if (action.empty()) {
    auto after = req.query.find("after");
    // Without "after" the view is answered at once; with it, the request may be held until the
    // table passes that version.
    if (after == req.query.end()) return Answer(tables_.View(*caller, *code, true, TableNow()));
    // A request that gives "after" but no "wait" is held for the longest time allowed.
    int64_t seen = 0, wait = Tables::kMaxWaitMs / 1000;
    auto whole = [](const std::string& t, int64_t& v, int64_t lo, int64_t hi) {
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      return !t.empty() && ec == std::errc() && end == t.data() + t.size() && v >= lo && v <= hi;
    };
    if (!whole(after->second, seen, 0, INT64_MAX - 1)) return Error(400, "bad_after", "after must be a version, a whole number");
    if (auto w = req.query.find("wait"); w != req.query.end() && !whole(w->second, wait, 0, Tables::kMaxWaitMs / 1000))
      return Error(400, "bad_wait", "wait must be a whole number of seconds from 0 to " + std::to_string(Tables::kMaxWaitMs / 1000));
    // Membership is settled before anything is held, so a stranger gets the 404 at once.
    auto id = tables_.MemberOf(*caller, *code);
    if (!id) return Error(404, "no_such_table", "no table has this code, or you have not joined it");
    auto marks = tables_.Marks({*id});
    const TableMark mark = marks.count(*id) ? marks[*id] : TableMark{};
    const int64_t now = TableNow();
    // Held only while there is nothing to tell: after = 7 is answered at once at version 8, while
    // at version 7 it waits, unless the table's deadline has passed, when the view is asked for
    // straight away.
    if (wait == 0 || mark.version > seen || (mark.deadline && now >= *mark.deadline))
      return Answer(tables_.View(*caller, *code, false, now));
    Response r;
    r.waiting = std::make_shared<Waiting>();
    r.waiting->table = *id;
    r.waiting->after = seen;
    r.waiting->until = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
    // The callback runs after this call has returned, so it keeps copies of the caller and the
    // code, and the Api object has to outlive it. It takes the time anew and sets Cache-Control
    // itself, because Handle adds that header to the holding response only.
    r.waiting->answer = [this, c = *caller, code = *code] {
      Response a = Answer(tables_.View(c, code, false, TableNow()));
      a.headers.emplace_back("Cache-Control", "no-store");
      return a;
    };
    return r;
  }
  auto body = Object(req, &refusal);
  if (!body) return refusal;
  if (action == "seats") {
    auto it = body->find("seats");
    if (it == body->end() || !it->is_array() || it->size() != static_cast<size_t>(model::kSeats))
      return Error(400, "bad_seats", "\"seats\" lists four seats: a member's number, or null for a robot");
    std::vector<std::optional<int>> seats;
    // Null becomes an empty seat entry, and the order of the list is kept. Numbers are compared as
    // int64_t before they are narrowed, so a large one is refused instead of wrapping into a valid
    // int.
    for (const auto& s : *it) {
      if (s.is_null()) seats.emplace_back();
      else if (s.is_number_integer() && s.get<int64_t>() >= 0 && s.get<int64_t>() < Tables::kMaxMembers * 1000)
        seats.emplace_back(static_cast<int>(s.get<int64_t>()));
      else return Error(400, "bad_seats", "\"seats\" lists four seats: a member's number, or null for a robot");
    }
    auto settings = Settings(*body, &refusal);
    if (!settings) return refusal;
    return Answer(tables_.Seat(*caller, *code, seats, *settings, TableNow()));
  }
  // A move.
  auto word = String(*body, "kind", &refusal);
  if (!word) return refusal;
  auto kind = referee::KindOf(*word);
  if (!kind) return Error(400, "bad_kind", "\"kind\" is \"bid\", \"hide\", \"call\" or \"play\"");
  // What it holds depends on the kind: the bid, the card for "hide" and "play", or 0 for "call",
  // which reads no further member.
  int value = 0;
  if (*kind == referee::Kind::Bid) {
    auto bid = Integer(*body, "bid", 0, model::kMaxBid, &refusal);
    if (!bid) return refusal;
    value = static_cast<int>(*bid);
  } else if (*kind != referee::Kind::Call) {
    auto name = String(*body, "card", &refusal);
    if (!name) return refusal;
    const model::Card card = name->size() <= 8 ? model::CardOfName(*name) : model::kNoCard;
    // The name must be the very one NameOf gives for the card, so another spelling that CardOfName
    // might take is refused.
    if (card == model::kNoCard || model::NameOf(card) != *name) return Error(400, "bad_card", "\"card\" is a card's name, as the table shows them (\"S_3\")");
    value = card;
  }
  return Answer(tables_.Move(*caller, *code, *kind, value, TableNow()));
}

Response Api::Ratings(const Request& req) {
  int top = 10;
  std::optional<Caller> caller;
  if (auto refusal = BoardRequest(req, &top, &caller)) return *refusal;
  // Filled by tables_.Ratings below, so it can be read only after the loop over the entries.
  std::optional<RatingEntry> mine;
  auto entryJson = [](const RatingEntry& e) {
    json j = {{"rank", e.rank}, {"rating", e.rating}, {"matches", e.matches}};
    j["name"] = e.name ? json(*e.name) : json(nullptr);
    if (e.you) j["you"] = true;
    return j;
  };
  json entries = json::array();
  for (const auto& e : tables_.Ratings(top, caller, &mine)) entries.push_back(entryJson(e));
  json j = {{"entries", entries}};
  if (caller) j["player"] = mine ? entryJson(*mine) : json(nullptr);
  return Json(200, j);
}

}  // namespace service
