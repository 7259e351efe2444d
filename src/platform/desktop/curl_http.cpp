/*
 * Checks where a request may go, runs it on libcurl's multi interface and hands the answer to the
 * caller's callback. Start builds a Transfer and adds its easy handle to the multi; Poll drives
 * the transfers, collects those that ended and runs their callbacks last. A request turned down by
 * the address check waits in refused_ for the next Poll, so its callback does not run inside Get
 * or Post. Nothing here takes a lock, so one thread should own a client.
 */
#include "platform/desktop/curl_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/log.hpp"

namespace platform::desktop {

namespace {
// The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can be.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsLoopbackHost(const std::string& host) {
  std::string h = Lower(host);
  if (h == "localhost" || h == "[::1]") return true;
  // 127.0.0.0/8 written as a dotted quad of plain digits.
  int parts = 0, value = -1;
  if (h.rfind("127.", 0) != 0) return false;
  // Running one step past the end lets the last number be closed like those before a dot. A value
  // of -1 means no digit yet, so an empty part, as in "127..0.1", is refused.
  for (size_t i = 0; i <= h.size(); ++i) {
    if (i == h.size() || h[i] == '.') {
      if (value < 0 || value > 255) return false;
      ++parts;
      value = -1;
    } else if (std::isdigit(static_cast<unsigned char>(h[i]))) {
      value = (value < 0 ? 0 : value) * 10 + (h[i] - '0');
      // Checked after each digit, so a long run of digits cannot overflow the int.
      if (value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 4;
}

// libcurl's global set-up is for the whole process, so it runs once however many clients are made.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

bool IsAllowedRequestUrl(const std::string& url, std::string* why) {
  auto refuse = [why](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  if (!IsWebAddress(url)) return refuse("not an http or https address");
  CURLU* u = curl_url();
  if (!u) return refuse("out of memory");
  bool ok = false;
  // libcurl's own parser picks out the host, so the check sees the host a transfer would connect
  // to, not a user name or path that resembles one.
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    curl_url_cleanup(u);
    return refuse("not a well-formed address");
  }
  char* scheme = nullptr;
  char* host = nullptr;
  curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(u, CURLUPART_HOST, &host, 0);
  // The parts are copied before curl_free. libcurl returns an IPv6 host in its brackets, which is
  // why the loopback check compares with "[::1]".
  std::string s = scheme ? Lower(scheme) : "", h = host ? host : "";
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(u);
  if (h.empty()) return refuse("no host");
  if (s == "https")
    ok = true;
  else if (s == "http" && IsLoopbackHost(h))
    ok = true;
  else
    return refuse("plain http is allowed only to this machine");
  return ok;
}

// What one request needs until it ends. libcurl keeps raw pointers to this object, its body and
// its error buffer, so it lives behind a unique_ptr and must not move or go before its easy handle
// does.
struct CurlHttpClient::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;      // the request's body, kept alive for the transfer
  std::string received;  // the answer so far
  bool overCap = false;
  size_t cap = 0;
  Done done;
  char error[CURL_ERROR_SIZE] = {};
};

namespace {
size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<CurlHttpClient::Transfer*>(user);
  size_t n = size * count;
  // A chunked answer has no length to refuse up front: stop the moment it passes the cap.
  if (t->received.size() + n > t->cap) {
    // Returning an error makes the transfer fail as a write error; the flag lets Poll report the
    // size as the true cause. An answer of exactly `cap` bytes still passes.
    t->overCap = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->received.append(data, n);
  return n;
}
}  // namespace

CurlHttpClient::CurlHttpClient(HttpLimits limits) : limits_(limits) {
  GlobalInit();
  multi_ = curl_multi_init();
}

// Transfers still under way are dropped without running their callbacks. Each handle leaves the
// multi before it is cleaned up, its header list goes after it, and the multi goes last.
CurlHttpClient::~CurlHttpClient() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (auto& t : transfers_) {
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
  }
  transfers_.clear();
  if (multi) curl_multi_cleanup(multi);
}

void CurlHttpClient::Get(const std::string& url, Done done) { Start("GET", url, "", "", std::move(done)); }

void CurlHttpClient::Post(const std::string& url, const std::string& contentType, const std::string& body, Done done) {
  Start("POST", url, contentType, body, std::move(done));
}

void CurlHttpClient::Start(const std::string& method, const std::string& url, const std::string& contentType,
                           const std::string& body, Done done) {
  std::string why;
  // Queues the answer instead of calling `done` here, so a caller is not called back in the middle
  // of its own request.
  auto refuse = [&](const std::string& w) {
    HttpResponse r;
    r.error = w;
    refused_.emplace_back(std::move(done), r);
  };
  if (!IsAllowedRequestUrl(url, &why)) return refuse("refused: " + why);
  CURL* easy = curl_easy_init();
  if (!easy || !multi_) {
    if (easy) curl_easy_cleanup(easy);
    return refuse("the HTTP client could not start");
  }
  auto t = std::make_unique<Transfer>();
  t->easy = easy;
  t->body = body;
  t->done = std::move(done);
  t->cap = limits_.maxBodyBytes;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // A redirect is not followed: it arrives as an ordinary answer with its 3xx status, and a new
  // address has to pass IsAllowedRequestUrl in a request of its own.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate to name the host that was asked for.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
  // Turns down an answer whose announced length is too large before its body arrives; OnData
  // counts the bytes of the rest.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "tarnwick/" TARNWICK_VERSION);
  // Lets Poll find the Transfer again from nothing but the easy handle.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
  if (method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so they come from the Transfer's own body. The size is
    // given because a body may contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    // No "Expect: 100-continue" round trip for a small body.
    t->headers = curl_slist_append(t->headers, "Expect:");
    if (!contentType.empty()) t->headers = curl_slist_append(t->headers, ("Content-Type: " + contentType).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    curl_slist_free_all(t->headers);
    return refuse("the HTTP client could not start");
  }
  transfers_.push_back(std::move(t));
}

void CurlHttpClient::Poll() {
  // Callbacks and answers are gathered in a local list, so the callbacks can add to refused_ and
  // transfers_ without disturbing a walk over them.
  std::vector<std::pair<Done, HttpResponse>> finished;
  for (auto& r : refused_) finished.emplace_back(std::move(r.first), std::move(r.second));
  refused_.clear();
  auto* multi = static_cast<CURLM*>(multi_);
  if (multi && !transfers_.empty()) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      CURLcode code = msg->data.result;  // read before the handle leaves the multi
      Transfer* t = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      HttpResponse r;
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      r.status = status;
      if (code == CURLE_OK) {
        // The exchange worked, whatever the server said: a 404 is also ok here, with its status
        // and body filled in.
        r.ok = true;
        r.body = std::move(t->received);
      } else if (t->overCap || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "the answer is larger than " + std::to_string(limits_.maxBodyBytes) + " bytes";
      } else {
        // libcurl may leave the buffer empty, and then the general text for the code stands in.
        r.error = t->error[0] ? std::string(t->error) : std::string(curl_easy_strerror(code));
      }
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      auto it = std::find_if(transfers_.begin(), transfers_.end(), [t](const auto& p) { return p.get() == t; });
      if (it != transfers_.end()) {
        curl_slist_free_all((*it)->headers);
        finished.emplace_back(std::move((*it)->done), std::move(r));
        // Destroys the Transfer, so the body, the error text and the callback have been moved or
        // copied out by now.
        transfers_.erase(it);
      }
    }
  }
  // After the bookkeeping: a `done` may start a new request.
  for (auto& [done, r] : finished)
    if (done) done(r);
}

// Just waits; the data is handled by the next Poll, so a loop calls the two in turn. Returns at
// once when nothing is in flight.
void CurlHttpClient::WaitForActivity(int ms) {
  if (multi_ && !transfers_.empty()) curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, ms, nullptr);
}

}  // namespace platform::desktop
