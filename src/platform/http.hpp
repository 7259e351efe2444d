#pragma once
// HTTP requests that never block a frame, and the addresses the game hands outside.
#include <functional>
#include <string>

namespace platform {

// The answer to one HTTP request: `ok` when an answer arrived in time (whatever its status).
struct HttpResponse {
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;  // why it failed, for the log
};

// HTTP requests that never block a frame: a request starts at once and its `done` runs later,
// on the main thread, from Poll, which the frame loop calls every frame.
class HttpClient {
 public:
  using Done = std::function<void(const HttpResponse&)>;
  virtual ~HttpClient() = default;
  virtual void Get(const std::string& url, Done done) = 0;
  virtual void Post(const std::string& url, const std::string& contentType, const std::string& body, Done done) = 0;
  virtual void Poll() = 0;
};

// True for an absolute http or https address with no spaces or control characters: the only
// kind handed to the desktop to open.
bool IsWebAddress(const std::string& url);

}  // namespace platform
