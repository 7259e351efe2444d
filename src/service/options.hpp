#pragma once
// The command line of tarnwick-service.
#include <cstdint>
#include <string>
#include <vector>

#include "service/api.hpp"

namespace service {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // could not listen, read the TLS files or open the store
inline constexpr int kExitUsage = 2;   // the command line cannot be used as given

struct Options {
  std::string listen = "127.0.0.1:8470";
  std::string host;  // parsed from listen: a numeric address
  uint16_t port = 0;
  std::string store;  // defaults to sqlite:$STATE_DIRECTORY/store.sqlite, or sqlite:tarnwick-service.sqlite
  std::string tlsCert, tlsKey;
  unsigned threads = 8;
  unsigned storeConnections = 16;
  unsigned maxConnections = 4096;
  unsigned perAddressConnections = 64;
  bool forwardedFor = false;
  int64_t videoReward = 500;
  ApiLimits limits;
  bool help = false;
  bool version = false;
  std::string error;  // set when the arguments cannot be used
};

// GNU style: "--name value" or "--name=value". `stateDirectory` is systemd's $STATE_DIRECTORY.
Options Parse(const std::vector<std::string>& args, const char* stateDirectory);
std::string Usage();
std::string Help();

// 127.0.0.0/8 and ::1 (also ::ffff:127.x.y.z).
bool IsLoopback(const std::string& numericHost);

}  // namespace service
