#pragma once
// Real service processes for a test: started on an ephemeral loopback port with a SQLite file
// or a PostgreSQL cluster of the test's own, spoken to over HTTP, stopped by signal.
#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace servicetest {

using nlohmann::json;

// A fresh folder under the build tree, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A PostgreSQL cluster of the test's own (tests/service/pg_cluster.sh).
class PgCluster {
 public:
  PgCluster();
  ~PgCluster();
  const std::string& uri() const { return uri_; }
  void Halt();    // stops the server, keeping its data
  void Resume();  // starts it again on the same port
  void Restart();

 private:
  void Run(const std::string& command);
  TempDir dir_;
  std::string uri_;
};

// The store a parameterised test runs on: "sqlite" or "postgresql".
class Store {
 public:
  explicit Store(const std::string& kind);
  const std::string& where() const { return where_; }
  PgCluster* cluster() { return cluster_.get(); }

 private:
  TempDir dir_;
  std::unique_ptr<PgCluster> cluster_;
  std::string where_;
};

struct Answer {
  int status = 0;  // 0 when the request got no answer
  json body;
  std::string text;
  httplib::Headers headers;
  std::string Header(const std::string& name) const;
};

struct Credential {
  std::string account, secret;
};

class Client {
 public:
  Client(uint16_t port, std::optional<Credential> as = std::nullopt);
  Answer Get(const std::string& path);
  Answer Post(const std::string& path, const std::string& body = "");
  Answer Put(const std::string& path, const std::string& body);
  Answer Delete(const std::string& path);
  // Sends exactly this Authorization header instead of the credential's.
  void SetAuthorization(std::string header) { authorization_ = std::move(header); }

 private:
  Answer Take(httplib::Result r);
  httplib::Headers Headers() const;
  httplib::Client http_;
  std::string authorization_;
};

std::string Basic(const Credential& c);

class Service {
 public:
  // Starts tarnwick-service with `args` (a --listen on an ephemeral loopback port is added
  // unless one is given) and waits until it listens.
  explicit Service(std::vector<std::string> args);
  ~Service();
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  Client Connect(std::optional<Credential> as = std::nullopt) const { return Client(port_, as); }
  // What the process wrote to standard error so far.
  std::string Log() const;
  void Signal(int sig);
  // The exit status (or 128 + signal) once it ends within `limit`; nothing otherwise.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::optional<int> status_;
};

// Runs tarnwick-service to its end with `args`: exit status and standard error.
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& args);

Credential CreateAccount(Client& anonymous);
// A SAVEDATA record's bytes, base64, with these games played and chips.
std::string SlotData(int32_t games, int64_t chips);

}  // namespace servicetest
