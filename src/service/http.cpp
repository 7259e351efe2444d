/*
 * Takes requests from libmicrohttpd, passes them to the Api and sends its answers, holding back
 * those that wait for a table to change. OnRequest gathers the body in an Exchange, calls Handle,
 * and either sends the answer or puts the request in held_ with its connection suspended. Watch
 * compares the held requests with the store and moves the due ones to answering_. The AnswerHeld
 * threads compute each answer and resume the connection, which brings OnRequest back to send it.
 * heldMutex_ guards both queues and their flags, and Drain ends these threads before it stops the
 * daemon.
 */
#include "service/http.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdarg>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "service/log.hpp"

namespace service {

// The state of one request, kept in libmicrohttpd's per-request pointer: made by the first
// OnRequest call, deleted by OnCompleted.
struct HttpServer::Exchange {
  std::string body;
  bool tooLarge = false;
  bool counted = false;
  std::shared_ptr<Waiting> waiting;
  std::optional<Response> answer;  // set once a waiting request's answer is ready
  bool draining = false;
};

namespace {

constexpr size_t kMaxQueryArgs = 16;
// How often the waiting requests' tables are looked up in the store: what a move made through
// another process waits at most before its seats hear of it.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// `cls` is the server given to MHD_start_daemon. MHD_NO makes libmicrohttpd close the connection
// without an answer.
enum MHD_Result Access(void* cls, struct MHD_Connection* c, const char* url, const char* method, const char*,
                       const char* upload, size_t* uploadSize, void** state) {
  return static_cast<HttpServer*>(cls)->OnRequest(c, url, method, upload, uploadSize, state) ? MHD_YES : MHD_NO;
}

void Completed(void* cls, struct MHD_Connection*, void** state, enum MHD_RequestTerminationCode) {
  static_cast<HttpServer*>(cls)->OnCompleted(state);
}

void MhdLog(void*, const char* fmt, va_list ap) {
  char line[512];
  vsnprintf(line, sizeof line, fmt, ap);
  // Log adds its own newline, so the one libmicrohttpd ends with is cut off. Messages over 511
  // characters are truncated.
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == ' ')) line[--n] = '\0';
  Log(std::string("http: ") + line);
}

std::string Address(const sockaddr* sa) {
  char text[INET6_ADDRSTRLEN] = "";
  if (!sa) return "";
  if (sa->sa_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  if (sa->sa_family == AF_INET6) inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
  return text;
}

// The last address of X-Forwarded-For: the one the balancer itself saw (earlier ones are the
// client's word).
std::string LastForwarded(const char* header) {
  if (!header) return "";
  std::string h = header;
  size_t comma = h.rfind(',');
  std::string last = comma == std::string::npos ? h : h.substr(comma + 1);
  size_t b = last.find_first_not_of(" \t"), e = last.find_last_not_of(" \t");
  if (b == std::string::npos) return "";
  last = last.substr(b, e - b + 1);
  unsigned char buf[sizeof(in6_addr)];
  // Text that is not a plain numeric address gives "", and OnRequest then falls back to the
  // socket's address.
  if (inet_pton(AF_INET, last.c_str(), buf) != 1 && inet_pton(AF_INET6, last.c_str(), buf) != 1) return "";
  return last;
}

bool Send(struct MHD_Connection* c, const Response& r, bool close) {
  // The body is copied because `r` may be gone before libmicrohttpd has sent it. Destroying the
  // response below only gives up this function's reference; a queued one lives until it is sent.
  struct MHD_Response* m =
      MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!m) return false;
  if (!r.body.empty()) MHD_add_response_header(m, "Content-Type", "application/json");
  for (const auto& [k, v] : r.headers) MHD_add_response_header(m, k.c_str(), v.c_str());
  if (close) MHD_add_response_header(m, "Connection", "close");
  bool ok = MHD_queue_response(c, static_cast<unsigned>(r.status), m) == MHD_YES;
  MHD_destroy_response(m);
  return ok;
}

// The two texts go into the JSON unescaped, so they must hold no quotes, backslashes or control
// characters.
Response Refusal(int status, const char* code, const char* message) {
  Response r;
  r.status = status;
  r.body = std::string("{\"error\":\"") + code + "\",\"message\":\"" + message + "\"}";
  return r;
}

}  // namespace

HttpServer::HttpServer(Api& api, HttpOptions options) : api_(api), options_(std::move(options)) {}

HttpServer::~HttpServer() {
  if (daemon_) Drain(std::chrono::milliseconds(0));
}

// The watcher's loop. A stop still gets one full pass, in which every held request counts as due,
// so none is left suspended.
void HttpServer::Watch() {
  std::unique_lock lock(heldMutex_);
  for (bool stop = false; !stop;) {
    wake_.wait_for(lock, kWatchInterval, [&] { return nudged_ || stopping_; });
    // Cleared before the look-up: a change that comes during it sets the flag again, and the next
    // wait returns at once.
    nudged_ = false;
    stop = stopping_;
    if (held_.empty()) continue;
    std::vector<std::string> ids;
    for (const Held& h : held_) ids.push_back(h.exchange->waiting->table);
    std::vector<Held> ready;
    // The store is asked without the lock, so that OnRequest can go on adding to held_ meanwhile;
    // `ids` is a copy for that reason.
    lock.unlock();
    std::map<std::string, TableMark> marks;
    int64_t now = 0;
    bool looked = true;
    try {
      marks = api_.TableMarks(ids);
      now = api_.TableNow();
    } catch (const std::exception&) {
      // The store is away: the requests wait on, and end at their time with what it answers.
      looked = false;
    }
    lock.lock();
    const auto steady = std::chrono::steady_clock::now();
    for (auto it = held_.begin(); it != held_.end();) {
      const Waiting& w = *it->exchange->waiting;
      // A request that saw version 7 (`after`) is due at version 8, or once the table's deadline
      // has passed by the Api's clock. A table without a mark counts as changed. `until` is the
      // request's own limit, on the steady clock.
      auto m = marks.find(w.table);
      const bool changed = looked && (m == marks.end() || m->second.version > w.after ||
                                      (m->second.deadline && now >= *m->second.deadline));
      if (changed || steady >= w.until || stop) {
        ready.push_back(*it);
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
    // Answered by the workers, so that one slow answer holds up neither the others nor the
    // next look.
    for (const Held& h : ready) answering_.push_back(h);
    if (!ready.empty()) answer_.notify_all();
  }
  // Set only after the last batch is queued, under the same lock, so an answerer that sees it with
  // an empty queue can end.
  answersDone_ = true;
  answer_.notify_all();
}

void HttpServer::AnswerHeld() {
  std::unique_lock lock(heldMutex_);
  for (;;) {
    answer_.wait(lock, [&] { return !answering_.empty() || answersDone_; });
    // Woken with nothing queued means answersDone_ is set. Testing the queue first lets the
    // remaining answers go out before the thread ends.
    if (answering_.empty()) return;
    Held h = answering_.front();
    answering_.pop_front();
    lock.unlock();
    Response a;
    try {
      a = h.exchange->waiting->answer();
    } catch (const std::exception& e) {
      Log(std::string("a waiting request failed: ") + e.what());
      a = Refusal(503, "store_unavailable", "the store does not answer; try again shortly");
    }
    // The answer must be in place before the resume, which makes libmicrohttpd call OnRequest
    // again. After the resume the exchange may already be deleted, so it is not touched again.
    h.exchange->answer = std::move(a);
    MHD_resume_connection(static_cast<MHD_Connection*>(h.connection));
    lock.lock();
  }
}

bool HttpServer::Start(std::string* why) {
  const bool tls = !options_.certPem.empty();
  if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
    *why = "this libmicrohttpd was built without TLS";
    return false;
  }
  sockaddr_storage addr{};
  // Only an IPv6 address holds a colon, so that picks the address family.
  const bool v6 = options_.host.find(':') != std::string::npos;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(options_.port);
    inet_pton(AF_INET6, options_.host.c_str(), &a->sin6_addr);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(options_.port);
    inet_pton(AF_INET, options_.host.c_str(), &a->sin_addr);
  }
  // MHD_suspend_connection, which OnRequest uses for waiting requests, needs the suspend/resume
  // flag.
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  if (v6) flags |= MHD_USE_IPv6;
  if (tls) flags |= MHD_USE_TLS;
  std::vector<MHD_OptionItem> opts = {
      // First, so that even the other options' complaints go to our log.
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&MhdLog), nullptr},
      {MHD_OPTION_SOCK_ADDR, 0, &addr},
      {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(options_.threads), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(options_.maxConnections), nullptr},
      // A connection that sends nothing for this long is closed: a slow client holds a
      // connection, never a thread, and not for long.
      {MHD_OPTION_CONNECTION_TIMEOUT, 15, nullptr},
      // The request line and headers must fit here (the body is read in pieces).
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 32 * 1024, nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024, nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Completed), this},
  };
  // Behind a balancer every connection comes from it: the count per address would be its count.
  if (options_.perAddressConnections > 0 && !options_.forwardedFor)
    opts.push_back({MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(options_.perAddressConnections), nullptr});
  if (tls) {
    opts.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(options_.certPem.c_str())});
    opts.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(options_.keyPem.c_str())});
    // Leaves out TLS 1.0 and 1.1, so a client needs at least 1.2.
    opts.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>("NORMAL:-VERS-TLS1.0:-VERS-TLS1.1:-VERS-DTLS1.0")});
  }
  opts.push_back({MHD_OPTION_END, 0, nullptr});
  daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &Access, this, MHD_OPTION_ARRAY, opts.data(), MHD_OPTION_END);
  if (!daemon_) {
    *why = std::string("cannot serve on ") + options_.host + ":" + std::to_string(options_.port) +
           (tls ? " (is the certificate or key unreadable, or not PEM?)" : " (is the port in use?)");
    return false;
  }
  // With port 0 the system picks a free port, so the real one is asked of the daemon.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : options_.port;
  api_.OnTableChange([this] {
    std::lock_guard lock(heldMutex_);
    nudged_ = true;
    wake_.notify_one();
  });
  watcher_ = std::thread([this] { Watch(); });
  // At least one answerer, or held requests would never be resumed.
  for (unsigned i = 0; i < std::max(1u, options_.threads); ++i) answerers_.emplace_back([this] { AnswerHeld(); });
  return true;
}

// Called several times for one request: first with the headers alone, then for each piece of the
// body, then with an upload size of 0, and once more after a resume if the request was held.
// Returning false drops the connection.
int HttpServer::OnRequest(void* connection, const char* url, const char* method, const char* upload, size_t* uploadSize,
                          void** state) {
  auto* c = static_cast<MHD_Connection*>(connection);
  auto* ex = static_cast<Exchange*>(*state);
  if (!ex) {
    ex = new Exchange;
    *state = ex;
    ex->counted = true;
    ++inFlight_;
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    // A declared length over the limit is refused before the body is read. A chunked body declares
    // none, so the pieces are counted below as well.
    if (length && std::strtoull(length, nullptr, 10) > Api::kMaxBody) {
      ex->tooLarge = true;
      return Send(c, Refusal(413, "body_too_large", "a request body holds at most 131072 bytes"), true);
    }
    return true;
  }
  // Tested before anything else, since a resumed request also comes with an upload size of 0 and
  // would otherwise be handled a second time.
  if (ex->answer) {
    Response a = std::move(*ex->answer);
    ex->answer.reset();
    return Send(c, a, draining_);
  }
  if (*uploadSize > 0) {
    // Past the limit the pieces are still consumed but not kept, and the refusal goes out once the
    // body has ended.
    if (!ex->tooLarge && ex->body.size() + *uploadSize <= Api::kMaxBody) ex->body.append(upload, *uploadSize);
    else ex->tooLarge = true;
    *uploadSize = 0;
    return true;
  }
  if (ex->tooLarge) return Send(c, Refusal(413, "body_too_large", "a request body holds at most 131072 bytes"), true);

  Request req;
  req.method = method;
  req.path = url;
  req.body = std::move(ex->body);
  if (const char* auth = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION)) req.authorization = auth;
  MHD_get_connection_values(
      c, MHD_GET_ARGUMENT_KIND,
      [](void* cls, enum MHD_ValueKind, const char* key, const char* value) {
        auto* q = static_cast<std::map<std::string, std::string>*>(cls);
        // MHD_NO ends the walk, so arguments after the sixteenth are ignored. emplace keeps the
        // first of two equal keys.
        if (q->size() >= kMaxQueryArgs) return MHD_NO;
        q->emplace(key ? key : "", value ? value : "");
        return MHD_YES;
      },
      &req.query);
  if (options_.forwardedFor) req.peer = LastForwarded(MHD_lookup_connection_value(c, MHD_HEADER_KIND, "X-Forwarded-For"));
  if (req.peer.empty()) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    req.peer = info ? Address(info->client_addr) : "";
  }
  Response r = api_.Handle(req);
  if (r.waiting) {
    // Queueing and suspending happen under one lock; otherwise the watcher could hand the request
    // over and have it resumed before it was suspended.
    std::lock_guard lock(heldMutex_);
    if (!stopping_) {
      ex->waiting = r.waiting;
      held_.push_back({c, ex});
      MHD_suspend_connection(c);
      return true;
    }
    // Once stopping_ is set the watcher may have made its last pass, so the request is answered
    // here at once.
    r = r.waiting->answer();
  }
  if (r.status >= 500) Log(req.method + " " + req.path + " answered " + std::to_string(r.status));
  return Send(c, r, draining_);
}

void HttpServer::OnCompleted(void** state) {
  auto* ex = static_cast<Exchange*>(*state);
  // Null when the request ended before OnRequest ever saw it.
  if (!ex) return;
  if (ex->counted) --inFlight_;
  delete ex;
  *state = nullptr;
}

void HttpServer::Drain(std::chrono::milliseconds limit) {
  if (!daemon_) return;
  // From here on, the answers OnRequest sends carry "Connection: close", so keep-alive clients do
  // not stay.
  draining_ = true;
  // Quiescing stops the accepting and hands the listening socket to the caller, which is why it is
  // closed at the end.
  MHD_socket listening = MHD_quiesce_daemon(daemon_);
  // The waiting requests are answered as things stand, and the watcher ends.
  {
    std::lock_guard lock(heldMutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  // The watcher is joined first because it sets answersDone_, which the answerers wait for. Both
  // go before the daemon: libmicrohttpd requires suspended connections to be resumed before it is
  // stopped.
  if (watcher_.joinable()) watcher_.join();
  for (auto& t : answerers_) t.join();
  answerers_.clear();
  // The limit starts only after the held requests have been answered. With 0, as from the
  // destructor, there is no wait.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (inFlight_ > 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  if (listening != MHD_INVALID_SOCKET) ::close(listening);
}

}  // namespace service
