#pragma once
// The desktop's side of the games service (docs/service-api.md): one blocking exchange for a
// worker thread or a command-line tool, the computer's credential in the data folder, and the
// queue of writes that wait in the data folder while the service does not answer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::desktop {

// How long one exchange may take: a service that does not accept the connection in 5 s is
// taken as away, and no answer is waited for longer than 15 s (the service's own score bound
// counts on that figure).
inline constexpr long kServiceConnectMs = 5000;
inline constexpr long kServiceRequestMs = 15000;

struct ServiceCredential {
  std::string account, secret;
};

struct ServiceAnswer {
  bool answered = false;  // false: no answer arrived (refused, unreachable, timed out)
  long status = 0;
  std::string body;
  long retryAfterSeconds = -1;  // the answer's Retry-After, when it gave one
  std::string error;            // why there was no answer, for the log
  // Worth trying again later: no answer, the store away, the service's own fault, too many requests.
  bool Transient() const { return !answered || status == 429 || status >= 500; }
};

// Sets libcurl (and the TLS library under it) up, once for the process. Call it on the main
// thread before a worker's first Exchange: the TLS library keeps what it sets up with the
// thread that did it, and only the main thread's is given back at exit.
void PrepareExchanges();

// One request to `base` (the service's address, no trailing slash) and its whole answer. The
// credential goes as HTTP Basic, never in the address. Blocks: only for a worker thread or a
// command-line tool. `cancelled`, when given, is asked about once a second while the exchange
// waits, and true ends it with no answer (a stop signal during a long wait).
ServiceAnswer Exchange(const std::string& base, const std::string& method, const std::string& path,
                       const std::string& body, const std::optional<ServiceCredential>& as,
                       const std::function<bool()>& cancelled = {});

// The `error` member of a refusal's body, or "".
std::string ErrorCode(const ServiceAnswer& a);
// A line for the log about an answer that was not what was asked for; never holds a secret.
std::string Describe(const ServiceAnswer& a);

// The wait before try number `failures` + 1 after `failures` transient failures in a row: 1 s,
// doubling to at most 60 s; an answer's Retry-After, when longer, stands instead.
double BackoffSeconds(int failures, long retryAfterSeconds);

// A service address as the settings take it: https://host[:port], or http:// to this machine
// only. `why` says what is wrong with any other text.
bool IsServiceAddress(const std::string& text, std::string* why = nullptr);

std::string Base64Encode(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> Base64Decode(const std::string& text);

// The credential file of a data folder (mode 0600; written atomically like the rest).
std::string CredentialPath(const std::string& dataFolder);
std::optional<ServiceCredential> LoadCredential(const std::string& dataFolder);
bool SaveCredential(const std::string& dataFolder, const ServiceCredential& c, std::string* why = nullptr);
bool RemoveCredential(const std::string& dataFolder);
// A credential as the service hands it out: 32 lowercase hex digits, 43 base64url characters.
bool ValidCredential(const ServiceCredential& c);

// The writes that wait for the service, oldest first, kept in one file of the data folder and
// replaced atomically on every change, so a restart finds them in the same order. A write of a
// kind that stands for the whole state (the latest balance, the latest profile) replaces the one
// of its kind still waiting instead of queueing behind it. At most `capacity` wait: past that
// the oldest goes, since a newer write of the same account says more.
class Outbox {
 public:
  struct Entry {
    std::string kind;  // "score", "slot"
    std::string method, path, body;
    int64_t baseRevision = 0;  // a slot write's: what it was based on
    uint64_t id = 0;
  };
  static constexpr size_t kDefaultCapacity = 16;
  explicit Outbox(std::string path, size_t capacity = kDefaultCapacity);

  // Queues `e` (replacing a waiting entry of the same kind) and saves; false when the file
  // could not be written (the entry still waits in memory).
  bool Push(Entry e);
  const Entry* Front() const { return entries_.empty() ? nullptr : &entries_.front(); }
  // Takes the front entry away if it is still `id` and saves.
  void Pop(uint64_t id);
  // Forgets every waiting write (the folder changed accounts) and saves.
  void Clear();
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  size_t dropped() const { return dropped_; }

 private:
  bool Save();
  void Load();
  std::string path_;
  size_t capacity_;
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  size_t dropped_ = 0;
};

}  // namespace platform::desktop
