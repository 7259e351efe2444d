// tarnwick-service: see --help and docs/service-api.md.
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>

#include "service/api.hpp"
#include "service/http.hpp"
#include "service/log.hpp"
#include "service/options.hpp"
#include "service/store.hpp"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return in.good() || in.eof();
}

// What the log may say of the store: a URI's password never.
std::string Described(const service::db::Target& t) {
  if (t.dialect == service::db::Dialect::Sqlite) return "SQLite " + t.where;
  std::string uri = t.where;
  size_t scheme = uri.find("://"), at = uri.find('@');
  if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
    size_t colon = uri.find(':', scheme + 3);
    if (colon != std::string::npos && colon < at) uri.replace(colon + 1, at - colon - 1, "***");
  }
  size_t q = uri.find('?');
  if (q != std::string::npos) uri = uri.substr(0, q) + "?…";  // options may hold a password too
  return "PostgreSQL " + uri;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // getenv gives null when the variable is not set; systemd sets it for a unit that has a state
  // directory.
  service::Options o = service::Parse(args, std::getenv("STATE_DIRECTORY"));
  if (!o.error.empty()) {
    std::cerr << "tarnwick-service: " << o.error << "\n" << service::Usage() << "Try \"tarnwick-service --help\" for more.\n";
    return service::kExitUsage;
  }
  if (o.help) {
    std::cout << service::Help();
    return service::kExitOk;
  }
  if (o.version) {
    std::cout << "tarnwick-service " << TARNWICK_VERSION << "\n";
    return service::kExitOk;
  }
  const bool tls = !o.tlsCert.empty();
  // Tested before the store is opened or a thread started, so a refused configuration leaves
  // nothing behind.
  if (!tls && !service::IsLoopback(o.host)) {
    std::cerr << "tarnwick-service: refusing to serve plain HTTP on " << o.host
              << ", which is not a loopback address: give --tls-cert and --tls-key\n";
    return service::kExitUsage;
  }
  std::string why;
  auto target = service::db::ParseTarget(o.store, &why);
  if (!target) {
    std::cerr << "tarnwick-service: cannot use --store: " << why << "\n";
    return service::kExitUsage;
  }
  service::HttpOptions http;
  http.host = o.host;
  http.port = o.port;
  http.threads = o.threads;
  http.maxConnections = o.maxConnections;
  http.perAddressConnections = o.perAddressConnections;
  http.forwardedFor = o.forwardedFor;
  // Both files are read once, here; a renewed certificate takes effect at the next start.
  if (tls && (!ReadFile(o.tlsCert, http.certPem) || !ReadFile(o.tlsKey, http.keyPem))) {
    std::cerr << "tarnwick-service: cannot read " << (http.certPem.empty() ? o.tlsCert : o.tlsKey) << "\n";
    return service::kExitFailed;
  }

  // Every thread started from here on inherits the blocked stop signals; this one waits for them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // Has to come before the store and the server are made: a thread with these signals unblocked
  // could receive one, and its default action would end the process without Drain. sigwait also
  // needs them blocked.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // Writing to a connection the client has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  service::growth::Rules rules;
  // Only the video reward is configurable here; the other rules keep their defaults.
  rules.videoReward = o.videoReward;
  service::Store store(*target, o.storeConnections, rules);
  try {
    // A db::Error is logged and the start goes on; any other exception ends the process with
    // kExitFailed.
    store.Migrate();
    service::Log("store ready: " + Described(*target) + ", schema version " + std::to_string(service::Store::kSchemaVersion));
  } catch (const service::db::Error& e) {
    // The service still starts: /v1/health answers 503 and every request tries again.
    service::Log("store not reachable yet (" + Described(*target) + "): " + e.what());
  } catch (const std::exception& e) {
    service::Log(std::string("cannot use the store: ") + e.what());
    return service::kExitFailed;
  }
  service::Api api(store, o.limits);
  // Declared after `api`, so it is destroyed first: its threads call into `api` until they are
  // joined.
  service::HttpServer server(api, http);
  if (!server.Start(&why)) {
    service::Log(why);
    return service::kExitFailed;
  }
  // An IPv6 host holds colons itself, so brackets keep the port apart from it.
  const std::string shown = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
  service::Log(std::string("listening on ") + (tls ? "https://" : "http://") + shown + ":" + std::to_string(server.port()));

  int signal = 0;
  // The main thread sleeps here until SIGTERM or SIGINT. Both stay blocked afterwards, so a second
  // one does not cut the drain short.
  sigwait(&stop, &signal);
  service::Log(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") + ": finishing the requests in progress");
  // Requests still in progress get up to 30 s, counted after the waiting ones have been answered.
  server.Drain(std::chrono::seconds(30));
  service::Log("stopped");
  return service::kExitOk;
}
