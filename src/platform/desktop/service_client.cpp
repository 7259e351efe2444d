/*
 * Carries out single blocking HTTP exchanges with the games service through libcurl, and keeps on
 * disk what must survive a restart: the account's credential and a queue of unsent writes.
 * Exchange fills a ServiceAnswer, which ErrorCode and Describe read and whose retry hint
 * BackoffSeconds can take into account. Outbox loads its queue when constructed and writes the
 * whole of it back after each change; a sender takes the front entry and calls Pop with its id
 * once done. Outbox's methods take no lock themselves.
 */
#include "platform/desktop/service_client.hpp"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "platform/desktop/curl_http.hpp"

namespace platform::desktop {

namespace {
using Json = nlohmann::json;
// The service refuses bodies past 128 KiB; its answers (a slot of 64 KiB in base64, a board of
// 100 rows) stay well under this.
constexpr size_t kMaxAnswerBytes = size_t{1} << 20;
constexpr size_t kMaxOutboxBytes = size_t{4} << 20;
constexpr size_t kMaxCredentialBytes = 4096;

// curl calls this once per chunk, so the limit is checked against the sum so far. Going past it
// makes the transfer fail, and Exchange then reports no answer and clears the partial body.
size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  size_t n = size * count;
  if (out->size() + n > kMaxAnswerBytes) return CURL_WRITEFUNC_ERROR;
  out->append(data, n);
  return n;
}

// Called for each header line, which curl hands over without a terminating NUL; the copy into a
// string is what lets sscanf read it.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* retryAfter = static_cast<long*>(user);
  std::string line(data, size * count);
  std::string lower = line;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("retry-after:", 0) == 0) {
    // Offset 12 is the length of "retry-after:". Only a count of seconds is taken, at most an
    // hour: "7200" gives 3600, while a date or a negative number leaves the value as it was.
    long v = -1;
    if (std::sscanf(line.c_str() + 12, " %ld", &v) == 1 && v >= 0) *retryAfter = std::min(v, 3600L);
  }
  return size * count;
}

// A nonzero return aborts the transfer. curl calls this on the thread running the exchange, about
// once a second while nothing moves, so cancelling can take that long to be noticed.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancelled = static_cast<const std::function<bool()>*>(user);
  return (*cancelled)() ? 1 : 0;
}

}  // namespace

// curl's global setup has to come before the first handle. With call_once, exchanges starting on
// several threads run it a single time, and the others wait until it is finished.
void PrepareExchanges() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// `answered` means that the HTTP exchange completed, whatever its status: a 404 or 500 is still an
// answer. When it is false, `error` says why and the body is empty.
ServiceAnswer Exchange(const std::string& base, const std::string& method, const std::string& path,
                       const std::string& body, const std::optional<ServiceCredential>& as,
                       const std::function<bool()>& cancelled) {
  ServiceAnswer a;
  std::string why;
  const std::string url = base + path;
  if (!IsAllowedRequestUrl(url, &why)) {
    a.error = "refused: " + why;
    return a;
  }
  PrepareExchanges();
  CURL* easy = curl_easy_init();
  if (!easy) {
    a.error = "the HTTP client could not start";
    return a;
  }
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Only this URL has passed the check above, so a redirect is not followed but comes back as its
  // 3xx status.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for its timeouts, which does not go together with exchanges on
  // worker threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kServiceConnectMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kServiceRequestMs);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "tarnwick/" TARNWICK_VERSION);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "GET") curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  if (method == "POST" || method == "PUT") {
    // POSTFIELDS makes curl send a body, while CUSTOMREQUEST above supplies the verb, so PUT works
    // the same way. curl keeps only the pointer: `body` must stay unchanged until the transfer
    // ends. The explicit size also lets an empty body go out with length 0.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    headers = curl_slist_append(headers, "Content-Type: application/json");
  }
  // An empty Expect header stops curl from announcing a larger body and then pausing for the
  // server's go-ahead.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (as) {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_USERNAME, as->account.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, as->secret.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &a.retryAfterSeconds);
  if (cancelled) {
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &cancelled);
    // Progress calls are off by default; without this line OnProgress would not run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }
  CURLcode code = curl_easy_perform(easy);
  if (code == CURLE_OK) {
    a.answered = true;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &a.status);
  } else {
    // Part of a body may have arrived before the failure; it must not be parsed as an answer.
    a.body.clear();
    a.error = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
  }
  // curl does not copy the header list, so it is freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return a;
}

std::string ErrorCode(const ServiceAnswer& a) {
  auto j = Json::parse(a.body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
  return "";
}

// For logs and messages: status 409 with error "move_refused" and message "not your turn" reads
// "answered 409 move_refused: not your turn". A body that is not JSON leaves just the status.
std::string Describe(const ServiceAnswer& a) {
  if (!a.answered) return "no answer (" + a.error + ")";
  std::string out = "answered " + std::to_string(a.status);
  auto j = Json::parse(a.body, nullptr, false);
  if (j.is_object()) {
    if (j.contains("error") && j["error"].is_string()) out += " " + j["error"].get<std::string>();
    if (j.contains("message") && j["message"].is_string()) out += ": " + j["message"].get<std::string>();
  }
  return out;
}

// Doubles from one second: failures 1, 2, 3 and 6 give 1, 2, 4 and 32 s, and from the seventh on
// 64 is cut to 60. A longer wait asked for by the service wins, even past 60 or with no failures.
double BackoffSeconds(int failures, long retryAfterSeconds) {
  double wait = std::min(60.0, std::ldexp(1.0, std::clamp(failures - 1, 0, 6)));
  if (failures <= 0) wait = 0;
  return std::max(wait, static_cast<double>(retryAfterSeconds));
}

bool IsServiceAddress(const std::string& text, std::string* why) {
  auto refuse = [why](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  if (!IsAllowedRequestUrl(text, why)) return false;
  CURLU* u = curl_url();
  if (!u) return refuse("out of memory");
  bool ok = curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
  char* p = nullptr;
  char* q = nullptr;
  char* user = nullptr;
  char* frag = nullptr;
  if (ok) {
    curl_url_get(u, CURLUPART_PATH, &p, 0);
    curl_url_get(u, CURLUPART_QUERY, &q, 0);
    curl_url_get(u, CURLUPART_USER, &user, 0);
    curl_url_get(u, CURLUPART_FRAGMENT, &frag, 0);
  }
  // curl reports the path "/" whether or not the text ends in a slash, so the last character is
  // looked at separately below. Exchange joins base and path directly, and a trailing slash would
  // give "//v1/...".
  std::string path = p ? p : "";
  bool extra = q || user || frag;
  curl_free(p);
  curl_free(q);
  curl_free(user);
  curl_free(frag);
  curl_url_cleanup(u);
  if (!ok) return refuse("not a well-formed address");
  // The game names its paths itself (/v1/...): an address carries only where the service is.
  if ((path != "" && path != "/") || extra || text.back() == '/') return refuse("a service address is only scheme, host and port");
  return true;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Three bytes become four characters of six bits each, the last group filled up with '='. The
// single byte 0x4D gives v = 0x4D0000, whose top two groups are 19 and 16: "TQ==".
std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// Strict: no blanks or line breaks, and a length that is a multiple of four. Empty text is valid
// and gives no bytes, which differs from nullopt.
std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      // strchr would also find the alphabet's terminating NUL, as index 64, so a NUL in the text
      // is ruled out first.
      const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      // Padding counts only in the last two places of the last group. A '=' elsewhere is not in
      // the alphabet, and a character after padding, as in "TQ=A", is refused through `pad`.
      if (!at || pad) return std::nullopt;
      v = (v << 6) | static_cast<uint32_t>(at - kAlphabet);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

std::string CredentialPath(const std::string& dataFolder) { return dataFolder + "/games-account.json"; }

bool ValidCredential(const ServiceCredential& c) {
  bool ok = c.account.size() == 32 && c.secret.size() == 43;
  for (unsigned char ch : c.account) ok = ok && (std::isdigit(ch) || (ch >= 'a' && ch <= 'f'));
  for (unsigned char ch : c.secret) ok = ok && (std::isalnum(ch) || ch == '-' || ch == '_');
  return ok;
}

std::optional<ServiceCredential> LoadCredential(const std::string& dataFolder) {
  auto text = engine::Files::ReadText(CredentialPath(dataFolder), kMaxCredentialBytes);
  if (!text) return std::nullopt;
  auto j = Json::parse(*text, nullptr, false);
  ServiceCredential c;
  if (j.is_object() && j.value("account", Json()).is_string() && j.value("secret", Json()).is_string()) {
    c.account = j["account"].get<std::string>();
    c.secret = j["secret"].get<std::string>();
  }
  // A file of the wrong shape leaves `c` empty, which fails here as well. Moving it aside means
  // the next load finds no credential rather than the same bad one.
  if (!ValidCredential(c)) {
    engine::Files::MoveAside(CredentialPath(dataFolder), "malformed", "is not a games service credential");
    return std::nullopt;
  }
  return c;
}

// Writes `c` as given. It has to satisfy ValidCredential, or the next LoadCredential moves the
// file aside.
bool SaveCredential(const std::string& dataFolder, const ServiceCredential& c, std::string* why) {
  if (!engine::Files::MakeDirs(dataFolder)) {
    if (why) *why = "the data folder cannot be made";
    return false;
  }
  Json j = {{"account", c.account}, {"secret", c.secret}};
  const std::string path = CredentialPath(dataFolder);
  // The temporary is made 0600 and renamed over: the secret is never readable by others.
  if (!engine::Files::WriteAtomic(path, j.dump() + "\n", why)) return false;
  chmod(path.c_str(), 0600);
  return true;
}

// True when the file is gone afterwards, so removing a credential that was never saved also
// succeeds.
bool RemoveCredential(const std::string& dataFolder) {
  return std::remove(CredentialPath(dataFolder).c_str()) == 0 || !engine::Files::Exists(CredentialPath(dataFolder));
}

// A capacity of 0 is raised to 1; otherwise Push would drop the very entry it had just added.
Outbox::Outbox(std::string path, size_t capacity) : path_(std::move(path)), capacity_(std::max<size_t>(capacity, 1)) {
  Load();
}

void Outbox::Load() {
  auto read = engine::Files::Read(path_, kMaxOutboxBytes);
  if (read.status == engine::Files::ReadStatus::Missing) return;
  auto j = read.status == engine::Files::ReadStatus::Ok ? Json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false)
                                                         : Json();
  if (!j.is_array()) {
    // Left in place, the unusable file would be overwritten by the next Save.
    engine::Files::MoveAside(path_, "malformed", "is not a queue of writes for the games service");
    return;
  }
  for (const auto& e : j) {
    if (!e.is_object()) continue;
    Entry x;
    x.kind = e.value("kind", "");
    x.method = e.value("method", "");
    x.path = e.value("path", "");
    x.body = e.value("body", "");
    x.baseRevision = e.value("baseRevision", int64_t{0});
    // Only the service's own paths: a hand-edited queue sends nothing anywhere else.
    if ((x.method != "POST" && x.method != "PUT") || !x.path.starts_with("/v1/")) continue;
    // Ids are not stored in the file but given anew at each load, so one is valid only for the
    // life of this Outbox.
    x.id = nextId_++;
    entries_.push_back(std::move(x));
  }
  while (entries_.size() > capacity_) entries_.erase(entries_.begin());
}

bool Outbox::Save() {
  Json j = Json::array();
  for (const auto& e : entries_)
    j.push_back({{"kind", e.kind}, {"method", e.method}, {"path", e.path}, {"body", e.body}, {"baseRevision", e.baseRevision}});
  std::string why;
  // On failure the entries stay in memory, ahead of the file, until a later Save succeeds.
  if (!engine::Files::WriteAtomic(path_, j.dump() + "\n", &why)) {
    engine::Log::Warning("games service: the queue of writes " + path_ + " cannot be saved (" + why + ")");
    return false;
  }
  return true;
}

// Holds one entry per kind: a newer write takes the older one's place in the queue but gets a new
// id. False means only that the queue was not saved; the entry is still queued in memory.
bool Outbox::Push(Entry e) {
  e.id = nextId_++;
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.kind == e.kind; });
  if (same != entries_.end()) {
    *same = std::move(e);
  } else {
    entries_.push_back(std::move(e));
    // The oldest entries go first, and since the capacity is at least 1, the new one stays.
    while (entries_.size() > capacity_) {
      entries_.erase(entries_.begin());
      ++dropped_;
    }
  }
  return Save();
}

// The id guards against a Push during sending. If entry 5 is under way and is replaced by 6 of the
// same kind, Pop(5) finds 6 in front and does nothing, so the newer write is still sent.
void Outbox::Pop(uint64_t id) {
  if (entries_.empty() || entries_.front().id != id) return;
  entries_.erase(entries_.begin());
  Save();
}

// Leaves an empty array in the file rather than deleting it. nextId_ runs on, so a late Pop cannot
// hit a newer entry.
void Outbox::Clear() {
  entries_.clear();
  Save();
}

}  // namespace platform::desktop
