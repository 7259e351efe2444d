#pragma once
// HTTP/1.1 (and HTTPS) in front of the Api, on libmicrohttpd: a few threads each polling many
// connections with epoll, so an idle keep-alive connection holds no thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/api.hpp"

struct MHD_Daemon;

namespace service {

struct HttpOptions {
  std::string host;  // numeric
  uint16_t port = 0;
  std::string certPem, keyPem;  // both empty: plain HTTP
  unsigned threads = 8;
  unsigned maxConnections = 4096;
  unsigned perAddressConnections = 64;  // 0: no limit
  bool forwardedFor = false;
};

class HttpServer {
 public:
  HttpServer(Api& api, HttpOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts the threads; false with the reason in `why`.
  bool Start(std::string* why);
  uint16_t port() const { return port_; }
  // Stops taking connections, lets the requests in progress finish (waiting up to `limit`)
  // and closes every connection.
  void Drain(std::chrono::milliseconds limit);

  // libmicrohttpd's callbacks.
  struct Exchange;
  int OnRequest(void* connection, const char* url, const char* method, const char* upload, size_t* uploadSize, void** state);
  void OnCompleted(void** state);

 private:
  Api& api_;
  HttpOptions options_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
  // The waiting requests: their connections are suspended, and one thread looks at the store
  // for all of them at once, every kWatchInterval or when this process changed a table.
  void Watch();
  void AnswerHeld();
  struct Held {
    void* connection;
    Exchange* exchange;
  };
  std::mutex heldMutex_;
  std::condition_variable wake_;
  std::list<Held> held_;
  std::deque<Held> answering_;  // ready, for the answerers
  std::condition_variable answer_;
  bool nudged_ = false;
  bool stopping_ = false;
  bool answersDone_ = false;
  std::thread watcher_;
  std::vector<std::thread> answerers_;

  std::atomic<int> inFlight_{0};
  std::atomic<bool> draining_{false};
};

}  // namespace service
