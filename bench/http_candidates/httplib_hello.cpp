// One trivial JSON endpoint on cpp-httplib, as the games service would set the library up:
// a fixed pool of worker threads, keep-alive, TCP_NODELAY. Only for comparing HTTP libraries.
#include <httplib.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>

class Server : public httplib::Server {
 public:
  // The library listens with a backlog of 5; a second listen() on Linux only raises it.
  void RaiseBacklog() { ::listen(svr_sock_, 1024); }
};

int main(int argc, char** argv) {
  int port = argc > 1 ? std::atoi(argv[1]) : 18080;
  size_t threads = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
  Server svr;
  svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  svr.set_keep_alive_max_count(1000);
  svr.set_tcp_nodelay(true);
  svr.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\":\"ok\"}", "application/json");
  });
  if (!svr.bind_to_port("127.0.0.1", port)) return 1;
  svr.RaiseBacklog();
  return svr.listen_after_bind() ? 0 : 1;
}
