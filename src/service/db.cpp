/*
 * Parses the store's address, adapts SQL to its dialect, and runs transactions and the connection
 * pool. A Lease takes an idle connection or opens one for the target's dialect; its destructor
 * rolls back what is still open, then returns the connection or drops a broken one. `mutex_`
 * guards the idle list and the live count, while `writers_` is handed to the SQLite connections.
 */
#include "service/db.hpp"

#include <cctype>
#include <charconv>

namespace service::db {

std::optional<Target> ParseTarget(std::string_view text, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::optional<Target> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (text.starts_with("sqlite:")) {
    std::string path(text.substr(7));
    if (path.empty()) return fail("sqlite: needs a path (sqlite:/var/lib/tarnwick-service/store.sqlite)");
    if (path.find('\0') != std::string::npos) return fail("the path holds a NUL byte");
    return Target{Dialect::Sqlite, path};
  }
  if (text.starts_with("postgresql://") || text.starts_with("postgres://")) return Target{Dialect::Postgres, std::string(text)};
  return fail("the store must be sqlite:PATH or a postgresql:// URI");
}

int64_t Cell::Int() const {
  int64_t v = 0;
  // A null reads as 0, so a caller that must tell the two apart looks at `null` first.
  if (null) return 0;
  auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // The whole text must be a number: "12x" stops at the x and throws, as do empty text and
  // overflow.
  if (ec != std::errc() || p != value.data() + value.size()) throw Error(Error::Kind::Other, "the store answered a non-integer");
  return v;
}

// One scan from left to right. For SQLite only the '$' is replaced and the digits follow as
// ordinary characters, so "$12" becomes "?12".
std::string ForDialect(std::string_view sql, Dialect dialect) {
  const bool pg = dialect == Dialect::Postgres;
  std::string out;
  out.reserve(sql.size() + 16);
  for (size_t i = 0; i < sql.size();) {
    if (sql.substr(i).starts_with("{BLOB}")) {
      out += pg ? "BYTEA" : "BLOB";
      i += 6;
    } else if (sql.substr(i).starts_with("{FOR_UPDATE}")) {
      if (pg) out += "FOR UPDATE";
      i += 12;
    } else if (!pg && sql[i] == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      out += '?';
      ++i;
    } else {
      out += sql[i++];
    }
  }
  return out;
}

void Connection::BeginWrite() {
  WriteBegins();
  try {
    Exec(dialect() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
  } catch (...) {
    // `inTransaction_` is still false, so a later Rollback would return early and leave
    // WriteBegins unmatched.
    WriteEnds();
    throw;
  }
  inTransaction_ = true;
}

// Commit and Rollback call WriteEnds after this too, though WriteBegins has not run, so an
// override must bear an unmatched call.
void Connection::Begin() {
  Exec("BEGIN");
  inTransaction_ = true;
}

void Connection::Commit() {
  try {
    Exec("COMMIT");
  } catch (const Error& e) {
    // With the flag cleared, the Lease's own Rollback returns at once and WriteEnds does not run
    // twice.
    inTransaction_ = false;
    WriteEnds();
    // A COMMIT whose answer never came may have taken: nobody may try it again blindly.
    throw Error(e.kind, e.what(), e.kind == Error::Kind::Unavailable && dialect() == Dialect::Postgres);
  }
  inTransaction_ = false;
  WriteEnds();
}

void Connection::Rollback() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  try {
    Exec("ROLLBACK");
  } catch (const Error&) {
    // A broken connection has no transaction left to roll back.
  }
  WriteEnds();
}

Pool::Pool(Target target, size_t size, std::chrono::milliseconds wait)
    : target_(std::move(target)), size_(size == 0 ? 1 : size), wait_(wait) {
  if (target_.dialect == Dialect::Sqlite && (target_.where == ":memory:" || target_.where.empty())) size_ = 1;
}

Pool::~Pool() = default;

std::unique_ptr<Connection> Pool::Open() {
  return target_.dialect == Dialect::Sqlite ? OpenSqlite(target_.where, &writers_) : OpenPostgres(target_.where);
}

Pool::Lease::Lease(Pool& p) : pool(p) {
  std::unique_lock lock(pool.mutex_);
  if (!pool.freed_.wait_for(lock, pool.wait_, [&] { return !pool.idle_.empty() || pool.live_ < pool.size_; }))
    throw Error(Error::Kind::Unavailable, "every store connection is busy");
  if (!pool.idle_.empty()) {
    conn = std::move(pool.idle_.back());
    pool.idle_.pop_back();
    return;
  }
  // The place is counted before the lock is released, so slow connects neither block other callers
  // nor let the pool exceed `size_`. If Open throws, the place is given back here, because a
  // constructor that throws gets no destructor call.
  ++pool.live_;
  lock.unlock();
  try {
    conn = pool.Open();
  } catch (...) {
    lock.lock();
    --pool.live_;
    pool.freed_.notify_one();
    throw;
  }
}

Pool::Lease::~Lease() {
  if (conn) conn->Rollback();
  std::lock_guard lock(pool.mutex_);
  if (conn && !conn->broken()) {
    pool.idle_.push_back(std::move(conn));
  } else {
    conn.reset();
    --pool.live_;
  }
  // An idle connection and a freed place both satisfy the condition a waiting Lease checks.
  pool.freed_.notify_one();
}

}  // namespace service::db
