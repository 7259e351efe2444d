#pragma once
// HTTP for the desktop through libcurl's multi interface: a request starts at once and makes
// progress only inside Poll, which never waits on the network, so a frame never blocks.
#include <chrono>
#include <list>
#include <memory>
#include <string>

#include "platform/http.hpp"

namespace platform::desktop {

struct HttpLimits {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 20000;
  size_t maxBodyBytes = size_t{1} << 20;
};

// Addresses a request may go to: https anywhere (certificates verified), http only to this
// machine (127.0.0.0/8, ::1, localhost), where no one else can read or change it on the way.
bool IsAllowedRequestUrl(const std::string& url, std::string* why = nullptr);

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(HttpLimits limits = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Get(const std::string& url, Done done) override;
  void Post(const std::string& url, const std::string& contentType, const std::string& body, Done done) override;
  // Moves every transfer on as far as it can go without waiting, then runs the `done` of each
  // one that finished.
  void Poll() override;

  size_t inFlight() const { return transfers_.size(); }
  // Waits up to `ms` for network activity; for a host with nothing else to do (a command-line
  // tool, a test), never for the frame loop.
  void WaitForActivity(int ms);

 public:
  struct Transfer;

 private:
  void Start(const std::string& method, const std::string& url, const std::string& contentType,
             const std::string& body, Done done);
  HttpLimits limits_;
  void* multi_ = nullptr;
  std::list<std::unique_ptr<Transfer>> transfers_;
  // Answers refused before any transfer began, delivered from the next Poll like any other.
  std::list<std::pair<Done, HttpResponse>> refused_;
};

}  // namespace platform::desktop
