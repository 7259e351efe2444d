#pragma once
// The two stores behind one small interface: statements with $1 … $n parameters, rows of text
// cells, explicit transactions, and a pool that reconnects by itself.
//
// SQL is written once for both. Parameters are $1 … $n (rewritten to SQLite's ?1 … ?n); the
// few words that differ are written as tokens: {BLOB} (BLOB / BYTEA) and {FOR_UPDATE} (nothing
// on SQLite, where a write transaction already holds the whole store, / FOR UPDATE).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace service::db {

enum class Dialect { Sqlite, Postgres };

// Where the store is: "sqlite:PATH" or a PostgreSQL URI ("postgresql://…" or "postgres://…").
struct Target {
  Dialect dialect = Dialect::Sqlite;
  std::string where;  // the path, or the whole URI
};
// Nothing (with the reason in `why`) for any other text.
std::optional<Target> ParseTarget(std::string_view text, std::string* why);

struct Param {
  enum class Kind { Null, Int, Text, Blob } kind = Kind::Null;
  int64_t i = 0;
  std::string s;
  static Param Int(int64_t v) { return {Kind::Int, v, {}}; }
  static Param Text(std::string v) { return {Kind::Text, 0, std::move(v)}; }
  static Param Blob(std::string v) { return {Kind::Blob, 0, std::move(v)}; }
  static Param Null() { return {}; }
};
using Params = std::vector<Param>;

// One value of a result: integers as decimal text, blobs as their raw bytes.
struct Cell {
  bool null = true;
  std::string value;
  int64_t Int() const;
};
using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

class Error : public std::runtime_error {
 public:
  enum class Kind {
    Unavailable,  // the store cannot be reached or is too busy now: worth another try later
    Constraint,   // a key or check refused the row
    Other,
  };
  Error(Kind kind, const std::string& what, bool maybeCommitted = false)
      : std::runtime_error(what), kind(kind), maybeCommitted(maybeCommitted) {}
  Kind kind;
  // The connection went away while a COMMIT was on its way: it may or may not have taken.
  bool maybeCommitted;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  // Runs one statement (written as above) and returns its rows. Throws Error.
  Rows Exec(std::string_view sql, const Params& params = {}) { return Execute(sql, params); }
  // No statement will succeed on it again: the pool drops it.
  virtual bool broken() const = 0;

  // A transaction that writes: on SQLite it takes the write lock at once, so two writers wait
  // for each other instead of failing half-way.
  void BeginWrite();
  void Begin();
  void Commit();
  void Rollback();  // never throws
  bool inTransaction() const { return inTransaction_; }

 protected:
  virtual Rows Execute(std::string_view sql, const Params& params) = 0;
  // Around a write transaction: SQLite's writers queue on a lock of the process instead of
  // polling the file's lock with growing sleeps.
  virtual void WriteBegins() {}
  virtual void WriteEnds() {}

 private:
  bool inTransaction_ = false;
};

// The SQL text for a dialect: tokens replaced, $n rewritten for SQLite.
std::string ForDialect(std::string_view sql, Dialect dialect);

// `writers` is shared by the connections of one pool.
std::unique_ptr<Connection> OpenSqlite(const std::string& path, std::mutex* writers = nullptr);
std::unique_ptr<Connection> OpenPostgres(const std::string& uri);

class Pool {
 public:
  // At most `size` connections at once (one for an in-memory SQLite store, which is one
  // database per connection). A caller waits up to `wait` for one.
  Pool(Target target, size_t size, std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  Dialect dialect() const { return target_.dialect; }

  // Runs `fn` on a connection. A connection that broke (the database restarted, say) is
  // replaced, and `fn` runs once more on a new one when nothing it did can have been
  // committed; a transaction left open by a throw is rolled back.
  template <typename F>
  auto Run(F&& fn) -> decltype(fn(std::declval<Connection&>())) {
    for (int attempt = 0;; ++attempt) {
      Lease lease(*this);
      try {
        return fn(*lease.conn);
      } catch (const Error& e) {
        if (e.kind != Error::Kind::Unavailable || e.maybeCommitted || attempt > 0 || !lease.conn->broken()) throw;
      }
    }
  }

 private:
  struct Lease {
    explicit Lease(Pool& pool);
    ~Lease();
    Pool& pool;
    std::unique_ptr<Connection> conn;
  };
  std::unique_ptr<Connection> Open();

  Target target_;
  size_t size_;
  std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::mutex writers_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t live_ = 0;
};

}  // namespace service::db
