/*
 * Runs the tarnwick-service binary and throwaway databases for tests and speaks to the service
 * over HTTP. Service spawns the process with standard error going to a file in its own folder,
 * learns the port from that log, and keeps the pid for signals and for collecting the exit status.
 * Client turns each HTTP result into an Answer, so a failed connection reads as status 0.
 * PgCluster works through pg_cluster.sh, which leaves the connection URI in a file. Failures while
 * setting up throw with the captured output where there is some.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "service/crypto.hpp"
#include "services/savedata.hpp"

extern char** environ;

namespace servicetest {

namespace fs = std::filesystem;

namespace {
// A file that cannot be opened reads as an empty string, not as an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns 0 or posix_spawn's error number without waiting for the child; on success the caller has
// to collect pid with waitpid.
int Spawn(const std::vector<std::string>& argv, const std::string& errPath, pid_t* pid) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  // The pointers borrow argv's strings, which outlive the call; the list must end in a null
  // pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int rc = posix_spawn(pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc;
}
}  // namespace

TempDir::TempDir() {
  // mkdtemp creates only the last folder of the path, so its parent has to exist first. It then
  // replaces the X's in pattern in place, which is why pattern holds the real name afterwards.
  fs::create_directories(TARNWICK_SERVICE_TEST_TMP);
  std::string pattern = std::string(TARNWICK_SERVICE_TEST_TMP) + "/t.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " TARNWICK_SERVICE_TEST_TMP);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

PgCluster::PgCluster() {
  Run("start");
  uri_ = Slurp(dir_.path() + "/uri");
  while (!uri_.empty() && uri_.back() == '\n') uri_.pop_back();
}

PgCluster::~PgCluster() {
  // An exception leaving a destructor would end the test program. The folder is a member, so it is
  // removed only after the server has been told to stop.
  try {
    Run("stop");
  } catch (...) {
  }
}

void PgCluster::Run(const std::string& command) {
  std::string line = "bash " TARNWICK_SERVICE_TEST_SOURCE "/pg_cluster.sh " + command + " " + dir_.path() + " >" + dir_.path() +
                     "/" + command + ".out 2>&1";
  if (std::system(line.c_str()) != 0)
    throw std::runtime_error("pg_cluster.sh " + command + " failed: " + Slurp(dir_.path() + "/" + command + ".out"));
}

void PgCluster::Halt() { Run("halt"); }
void PgCluster::Resume() { Run("resume"); }
void PgCluster::Restart() { Run("restart"); }

Store::Store(const std::string& kind) {
  if (kind == "postgresql") {
    cluster_ = std::make_unique<PgCluster>();
    where_ = cluster_->uri();
  } else {
    // Any kind other than "postgresql" ends up here, and cluster() then returns null.
    where_ = "sqlite:" + dir_.path() + "/store.sqlite";
  }
}

std::string Answer::Header(const std::string& name) const {
  // httplib compares header names without regard to case. A missing header and an empty one both
  // give "".
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

// Account "a" with secret "b" encodes "a:b" and gives "Basic YTpi".
std::string Basic(const Credential& c) { return "Basic " + service::crypto::Base64(c.account + ":" + c.secret); }

Client::Client(uint16_t port, std::optional<Credential> as) : http_("127.0.0.1", port) {
  http_.set_connection_timeout(5);
  http_.set_read_timeout(15);
  if (as) authorization_ = Basic(*as);
}

httplib::Headers Client::Headers() const {
  httplib::Headers h;
  if (!authorization_.empty()) h.emplace("Authorization", authorization_);
  return h;
}

Answer Client::Take(httplib::Result r) {
  Answer a;
  if (!r) return a;
  a.status = r->status;
  a.text = r->body;
  a.headers = r->headers;
  // A body that is not JSON becomes a discarded value instead of throwing; text still holds it as
  // received.
  a.body = json::parse(r->body, nullptr, false);
  return a;
}

Answer Client::Get(const std::string& path) { return Take(http_.Get(path.c_str(), Headers())); }
Answer Client::Post(const std::string& path, const std::string& body) {
  return Take(http_.Post(path.c_str(), Headers(), body, "application/json"));
}
Answer Client::Put(const std::string& path, const std::string& body) {
  return Take(http_.Put(path.c_str(), Headers(), body, "application/json"));
}
Answer Client::Delete(const std::string& path) { return Take(http_.Delete(path.c_str(), Headers())); }

Service::Service(std::vector<std::string> args) {
  bool listens = false;
  for (const auto& a : args) listens = listens || a.starts_with("--listen");
  std::vector<std::string> argv{TARNWICK_SERVICE_BINARY};
  // Port 0 lets the system pick a free port, so services running side by side do not collide.
  if (!listens) argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
  argv.insert(argv.end(), args.begin(), args.end());
  if (Spawn(argv, dir_.path() + "/stderr", &pid_) != 0) throw std::runtime_error("cannot start " TARNWICK_SERVICE_BINARY);
  // It names its port once it listens; a bounded wait for that line.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    std::string log = Log();
    size_t at = log.find("listening on http");
    if (at != std::string::npos) {
      size_t colon = log.find(':', log.find("//", at) + 2);
      size_t end = log.find('\n', colon);
      if (colon != std::string::npos && end != std::string::npos) {
        port_ = static_cast<uint16_t>(std::stoi(log.substr(colon + 1, end - colon - 1)));
        return;
      }
    }
    // A limit of 0 only checks: a process that ended early is reported at once, not after 20
    // seconds.
    if (Wait(std::chrono::milliseconds(0))) throw std::runtime_error("tarnwick-service ended at start: " + Log());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("tarnwick-service did not listen: " + Log());
}

Service::~Service() {
  // Once status_ is set the pid has been collected and may belong to another process, so it must
  // not be signalled. The Wait after SIGKILL keeps a zombie from staying behind.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait(std::chrono::seconds(10));
  }
}

std::string Service::Log() const { return Slurp(dir_.path() + "/stderr"); }

void Service::Signal(int sig) {
  if (!status_) kill(pid_, sig);
}

std::optional<int> Service::Wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // waitpid reports a child's end only once, so the result is kept for later calls. Death by
      // SIGKILL (9) gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::pair<int, std::string> RunToEnd(const std::vector<std::string>& args) {
  TempDir dir;
  std::vector<std::string> argv{TARNWICK_SERVICE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = -1;
  if (Spawn(argv, dir.path() + "/stderr", &pid) != 0) throw std::runtime_error("cannot start " TARNWICK_SERVICE_BINARY);
  int st = 0;
  // Blocks without a limit, so the arguments must make the program end by itself. Standard error
  // is read only after that and is complete.
  waitpid(pid, &st, 0);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), Slurp(dir.path() + "/stderr")};
}

Credential CreateAccount(Client& anonymous) {
  Answer a = anonymous.Post("/v1/accounts");
  if (a.status != 201) throw std::runtime_error("account creation answered " + std::to_string(a.status) + ": " + a.text);
  return {a.body["account"].get<std::string>(), a.body["secret"].get<std::string>()};
}

std::string SlotData(int32_t games, int64_t chips) {
  SAVEDATA record;
  // Fields not set here keep their defaults. Equal arguments must give equal text, since
  // SlotRevisions compares a stored slot with a second call.
  record.myInfo.username = "Ann";
  record.myInfo.chip = chips;
  record.myStatistic.totalGamePlay = games;
  std::vector<uint8_t> bytes = savedata::SerializeObject(record);
  return service::crypto::Base64(std::string(bytes.begin(), bytes.end()));
}

}  // namespace servicetest
