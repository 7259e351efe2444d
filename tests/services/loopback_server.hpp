#pragma once
// A loopback HTTP server for one test: handlers by path, run on a thread of its own.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/desktop/curl_http.hpp"

namespace testsupport {

class LoopbackServer {
 public:
  LoopbackServer() {
    // One request per connection: a kept-alive one would hold the shutdown up.
    server.set_keep_alive_max_count(1);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    Release();
    server.stop();
    thread.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // Lets a handler that waits on Held() answer.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    cv.notify_all();
  }
  // For a handler that must be slower than the client's time-out: waits until released.
  void Held() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
  }

  httplib::Server server;
  int port = 0;

 private:
  std::thread thread;
  std::mutex mutex;
  std::condition_variable cv;
  bool released = false;
};

// Polls `client` as the frame loop does until nothing is in flight; the longest single poll.
inline double PollUntilIdle(platform::desktop::CurlHttpClient& client, double limitSeconds = 15) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(limitSeconds);
  double longest = 0;
  while (client.inFlight() > 0 && Clock::now() < end) {
    client.WaitForActivity(20);
    auto t0 = Clock::now();
    client.Poll();
    longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  client.Poll();  // answers refused before they started
  return longest;
}

}  // namespace testsupport
