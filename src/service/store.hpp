#pragma once
// What the service keeps: accounts with one credential per computer, link codes, scores and
// saved-game slots, and the per-address counters that every process shares. The schema is
// versioned; Migrate brings a store of any earlier version up to this one.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/db.hpp"
#include "service/growth.hpp"

namespace service {

// Who a request comes from, once its secret matched.
struct Caller {
  std::string account;
  std::string credential;
};

struct NewCredential {
  std::string account;
  std::string secret;  // handed out once, never stored
};

struct BoardEntry {
  int64_t rank = 0;
  std::string name;
  int64_t score = 0;
  bool you = false;
};

struct Board {
  std::vector<BoardEntry> entries;
  std::optional<BoardEntry> player;   // the caller's row, when it has a score
  std::vector<BoardEntry> neighbours;  // up to five above, the caller, up to five below
};

struct Slot {
  int64_t revision = 0;
  std::string data;
  std::string description;
  int64_t playedTime = 0;
  int64_t totalGamePlay = 0;
  int64_t modified = 0;  // ms since the epoch
};

struct AccountInfo {
  std::optional<std::string> name;
  std::optional<int64_t> score;
  int64_t computers = 0;
};

class Store {
 public:
  static constexpr int kSchemaVersion = 3;
  static constexpr int64_t kLinkCodeMs = 10 * 60 * 1000;
  static constexpr int kLiveLinkCodes = 3;    // per account
  static constexpr int kComputers = 8;        // credentials per account
  static constexpr int kLinkCodeLength = 8;
  // No 0/O, 1/I/L: a code read aloud or typed from a screen has one spelling.
  static constexpr const char* kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

  Store(db::Target target, size_t connections, growth::Rules rules = {});

  // Brings the schema up to kSchemaVersion (several processes may start together: they take
  // turns). Throws db::Error when the store cannot be reached, std::runtime_error when it was
  // made by a newer service.
  void Migrate();
  // Migrates first when that has not happened yet; true when the store answers.
  bool Healthy();

  NewCredential CreateAccount(int64_t now);
  std::optional<Caller> Authenticate(const std::string& account, const std::string& secret);
  std::optional<AccountInfo> Account(const Caller& caller);
  void DeleteAccount(const Caller& caller);

  // A new code, or nothing when kLiveLinkCodes are live (then `retryAfterMs` tells when one
  // expires).
  std::optional<std::string> CreateLinkCode(const Caller& caller, int64_t now, int64_t* retryAfterMs);
  enum class JoinResult { Joined, BadCode, TooManyComputers };
  JoinResult Join(const std::string& code, int64_t now, NewCredential* out);

  struct Report {
    bool accepted = false;
    int64_t limit = 0;  // the highest score that would have been accepted
  };
  Report ReportScore(const Caller& caller, const std::string& name, int64_t score, int64_t now);
  Board Leaderboard(int top, const std::optional<Caller>& caller);

  std::optional<Slot> ReadSlot(const Caller& caller, const std::string& name);
  // The new revision, or nothing when `baseRevision` is not the current one (`current` then
  // holds it, 0 for no slot).
  std::optional<int64_t> WriteSlot(const Caller& caller, const std::string& name, int64_t baseRevision, const Slot& slot,
                                   int64_t now, int64_t* current);

  // Counts one `action` from `address` in a fixed window shared by every process; nothing
  // when it is within `max`, else the milliseconds until the window ends.
  std::optional<int64_t> CountAddress(const std::string& address, const std::string& action, int64_t windowMs,
                                      int64_t max, int64_t now);

  db::Dialect dialect() const { return pool_.dialect(); }
  // The store's connections, migrated: for the parts of the service that keep tables of their
  // own in this schema (the online tables).
  db::Pool& pool() {
    EnsureMigrated();
    return pool_;
  }
  // The store's clock in ms since the epoch: every process judges time alike by it.
  int64_t Clock();

 private:
  void EnsureMigrated();
  NewCredential AddCredential(db::Connection& c, const std::string& account, int64_t now);
  // Moves a player between buckets when its score changes (a missing score is no bucket).
  static void Rebucket(db::Connection& c, std::optional<int64_t> from, std::optional<int64_t> to);

  db::Pool pool_;
  growth::Rules rules_;
  std::atomic<bool> migrated_{false};
  std::mutex migrating_;
};

// The board counts players per bucket of scores, so that a rank is a sum over at most some
// sixteen thousand buckets above and a count inside one: a bucket is the number of decimal
// digits and the first three of them (digits × 1000 + leading), in the order of the scores.
// kBucketSql is the same for a column `score` in either dialect.
int64_t ScoreBucket(int64_t score);
// The first score above the bucket of `score`.
int64_t BucketEnd(int64_t score);
inline constexpr const char* kBucketSql =
    "(length(CAST(score AS TEXT)) * 1000 + CAST(substr(CAST(score AS TEXT), 1, 3) AS BIGINT))";

// A code as typed (a link code, or a table's of `length`): upper case, without blanks or
// dashes; nothing when it cannot be one.
std::optional<std::string> NormalizeLinkCode(const std::string& typed, int length = Store::kLinkCodeLength);
// A new code of `length` characters of kCodeAlphabet, uniformly drawn.
std::string RandomCode(int length);

}  // namespace service
