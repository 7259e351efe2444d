/*
 * Turns the argument list into an Options value. Parse looks up each argument that takes a value
 * in a table of setters, and these lean on the strict readers Number, Rate and SplitListen; the
 * first refusal puts a message in Options::error and ends the parse there. Checks on the command
 * as a whole, and defaults that depend on what was left out, come after the loop. Nothing is
 * printed or opened here: help, version and error are only recorded for the caller to act on.
 */
#include "service/options.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <functional>
#include <map>

namespace service {

namespace {

// Reads the whole text as one number within lo..hi and writes `out` only on success, so a refused
// value leaves the default in place. from_chars skips no spaces and takes no plus sign; "8x" stops
// at the x, short of the end, and is refused, and a number too big for T comes back as an error
// instead of wrapping.
template <typename T>
bool Number(const std::string& text, T lo, T hi, T& out) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// A rate with a burst of three seconds' worth.
bool Rate(const std::string& text, double& rate, double& burst) {
  // Whole numbers only: "20" gives rate 20 and burst 60, "2.5" is refused at the point, and "0"
  // sets both to zero.
  unsigned v = 0;
  if (!Number<unsigned>(text, 0, 1'000'000, v)) return false;
  rate = v;
  burst = 3.0 * v;
  return true;
}

// "ADDR:PORT" or "[ADDR]:PORT" with a numeric address ("localhost" meaning 127.0.0.1).
bool SplitListen(const std::string& text, std::string& host, uint16_t& port) {
  // The last colon divides address from port, so "[::1]:8470" gives "[::1]" and "8470". A colon in
  // first place means an empty address and is refused.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string::npos) return false;  // an IPv6 address needs brackets
  // inet_pton resolves no names, so the one name accepted is replaced before the check.
  if (host == "localhost") host = "127.0.0.1";
  // Sized for the larger IPv6 form, which leaves room for the four IPv4 bytes too. Only whether
  // the text parses matters; the bytes are dropped.
  unsigned char buf[sizeof(in6_addr)];
  if (inet_pton(AF_INET, host.c_str(), buf) != 1 && inet_pton(AF_INET6, host.c_str(), buf) != 1) return false;
  return Number<uint16_t>(text.substr(colon + 1), 0, 65535, port);
}

}  // namespace

bool IsLoopback(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  // A mapped address carries its IPv4 part in bytes 12 to 15, so byte 12 is the first octet.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string Usage() {
  return "usage: tarnwick-service [--listen ADDR:PORT] [--store STORE] [--tls-cert FILE --tls-key FILE] [OPTION...]\n";
}

// The defaults in this text are typed by hand: a change to one in Options has to be repeated here.
std::string Help() {
  return Usage() +
         "\n"
         "The Tarnwick games service: accounts, a global leaderboard and cloud saves over HTTP/1.1\n"
         "with JSON under /v1/ (see docs/service-api.md).\n"
         "\n"
         "  --listen ADDR:PORT       address to serve on (default 127.0.0.1:8470; [::1]:PORT for IPv6,\n"
         "                           port 0 for any free port, named on standard error)\n"
         "  --store STORE            sqlite:PATH, or a PostgreSQL URI postgresql://USER@HOST/DB?...;\n"
         "                           default sqlite:$STATE_DIRECTORY/store.sqlite under systemd,\n"
         "                           else sqlite:tarnwick-service.sqlite\n"
         "  --tls-cert FILE          PEM certificate chain; with --tls-key, serve HTTPS\n"
         "  --tls-key FILE           PEM private key\n"
         "                           without TLS only a loopback address may be served\n"
         "  --threads N              threads answering requests (default 8)\n"
         "  --store-connections N    store connections per process (default 16)\n"
         "  --max-connections N      open client connections at most (default 4096)\n"
         "  --connections-per-address N  open connections from one address (default 64; 0 no limit)\n"
         "  --forwarded-for          count the limits by the last address of X-Forwarded-For (behind a\n"
         "                           balancer that sets it; never when clients reach the service directly)\n"
         "  --address-rate N         requests a second from one address, per process (default 20; 0 off)\n"
         "  --account-rate N         requests a second for one account, per process (default 10; 0 off)\n"
         "  --accounts-per-address N new accounts an hour from one address, all processes (default 30)\n"
         "  --joins-per-address N    link codes tried in ten minutes from one address, all processes\n"
         "                           (default 20)\n"
         "  --video-reward N         chips a rewarded video pays in the games this service serves\n"
         "                           (default 500): part of the fastest rise a score may make\n"
         "  --help                   print this help and exit\n"
         "  --version                print the version and exit\n"
         "\n"
         "Logs go to standard error. SIGTERM or SIGINT: stop taking connections, finish the requests\n"
         "in progress, exit 0.\n"
         "\n"
         "Exit status: 0 stopped by a signal (or --help, --version); 1 could not listen, read the TLS\n"
         "files or use the store; 2 the command line cannot be used as given.\n";
}

Options Parse(const std::vector<std::string>& args, const char* stateDirectory) {
  Options o;
  // The setters write into `o` through a captured reference and return false to refuse. A repeated
  // option runs its setter again, so the last value stands.
  std::map<std::string, std::function<bool(const std::string&)>> valued = {
      {"--listen", [&](const std::string& v) { o.listen = v; return SplitListen(v, o.host, o.port); }},
      {"--store", [&](const std::string& v) { o.store = v; return !v.empty(); }},
      {"--tls-cert", [&](const std::string& v) { o.tlsCert = v; return !v.empty(); }},
      {"--tls-key", [&](const std::string& v) { o.tlsKey = v; return !v.empty(); }},
      {"--threads", [&](const std::string& v) { return Number<unsigned>(v, 1, 1024, o.threads); }},
      {"--store-connections", [&](const std::string& v) { return Number<unsigned>(v, 1, 1024, o.storeConnections); }},
      {"--max-connections", [&](const std::string& v) { return Number<unsigned>(v, 1, 1'000'000, o.maxConnections); }},
      {"--connections-per-address", [&](const std::string& v) { return Number<unsigned>(v, 0, 1'000'000, o.perAddressConnections); }},
      {"--address-rate", [&](const std::string& v) { return Rate(v, o.limits.addressRate, o.limits.addressBurst); }},
      {"--account-rate", [&](const std::string& v) { return Rate(v, o.limits.accountRate, o.limits.accountBurst); }},
      {"--accounts-per-address", [&](const std::string& v) { return Number<int64_t>(v, 0, 1'000'000'000, o.limits.accountsPerAddress); }},
      {"--joins-per-address", [&](const std::string& v) { return Number<int64_t>(v, 0, 1'000'000'000, o.limits.joinsPerAddress); }},
      {"--video-reward", [&](const std::string& v) { return Number<int64_t>(v, 0, 1'000'000'000'000, o.videoReward); }},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i], value;
    bool inlineValue = false;
    // Splits at the first '=' only, so a store URI given inline keeps any later '=' of its own.
    if (size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inlineValue = true;
    }
    if (a == "--help" || a == "--version" || a == "--forwarded-for") {
      if (inlineValue) {
        o.error = a + " takes no value";
        return o;
      }
      (a == "--help" ? o.help : a == "--version" ? o.version : o.forwardedFor) = true;
      continue;
    }
    // A bare word that is not some option's value ends up here too, and is reported as unknown.
    auto it = valued.find(a);
    if (it == valued.end()) {
      o.error = "unknown option " + a;
      return o;
    }
    // Tests the flag, not an empty `value`: "--store=" is an empty value for the setter to refuse,
    // not a request for the next argument.
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        o.error = a + " needs a value";
        return o;
      }
      // The next argument is taken whatever it looks like, and the increment keeps the loop from
      // reading it as an option.
      value = args[++i];
    }
    if (!it->second(value)) {
      o.error = "cannot use " + a + " " + value;
      return o;
    }
  }
  // An empty host means no --listen was given, so the default address is parsed here.
  if (o.host.empty() && !SplitListen(o.listen, o.host, o.port)) o.error = "cannot use --listen " + o.listen;
  if (o.tlsCert.empty() != o.tlsKey.empty()) o.error = "--tls-cert and --tls-key go together";
  // Still empty only when --store was not given, as its setter refuses an empty value. A null or
  // empty stateDirectory selects the file in the working directory.
  if (o.store.empty())
    o.store = stateDirectory && *stateDirectory ? std::string("sqlite:") + stateDirectory + "/store.sqlite"
                                                : "sqlite:tarnwick-service.sqlite";
  return o;
}

}  // namespace service
