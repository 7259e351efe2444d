// The embedded store: one SQLite file in WAL mode. Every commit reaches the disk before it is
// answered (synchronous=FULL), so an acknowledged write survives a crash of the process and of
// the machine.
#include <sqlite3.h>

#include <map>

#include "service/db.hpp"

namespace service::db {

namespace {

// One SQLite handle with a cache of the statements prepared on it. NOMUTEX turns off SQLite's own
// locking of the handle, so only one thread at a time may use a connection.
class SqliteConnection : public Connection {
 public:
  SqliteConnection(const std::string& path, std::mutex* writers) : writers_(writers) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open can still leave a handle, which holds the message and must be closed. The
      // text is copied first because closing frees it.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw Error(Error::Kind::Unavailable, "cannot open the SQLite store " + path + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    try {
      if (path != ":memory:") Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=FULL");
      Exec("PRAGMA foreign_keys=ON");
    } catch (...) {
      // A destructor does not run when its constructor throws, so the handle is closed here.
      Close();
      throw;
    }
  }
  ~SqliteConnection() override { Close(); }

  Dialect dialect() const override { return Dialect::Sqlite; }

 protected:
  void WriteBegins() override {
    // Connections given the same mutex write in turn. It is not recursive, so a second WriteBegins
    // must not come before WriteEnds. With a null pointer no lock is taken, which WriteEnds allows
    // for.
    if (writers_) writing_ = std::unique_lock(*writers_);
  }
  void WriteEnds() override {
    if (writing_.owns_lock()) writing_.unlock();
  }

 public:
  bool broken() const override { return broken_; }

  Rows Execute(std::string_view sqlText, const Params& params) override {
    sqlite3_stmt* st = Prepared(sqlText);
    sqlite3_reset(st);
    // A reset keeps the old bindings: without this, a parameter missing from `params` would keep
    // its value from an earlier call.
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < params.size(); ++i) {
      const Param& p = params[i];
      int n = static_cast<int>(i + 1), rc = SQLITE_OK;
      switch (p.kind) {
        case Param::Kind::Null: rc = sqlite3_bind_null(st, n); break;
        case Param::Kind::Int: rc = sqlite3_bind_int64(st, n, p.i); break;
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the cached statement does not point
        // into the caller's `params`.
        case Param::Kind::Text: rc = sqlite3_bind_text(st, n, p.s.data(), static_cast<int>(p.s.size()), SQLITE_TRANSIENT); break;
        case Param::Kind::Blob: rc = sqlite3_bind_blob(st, n, p.s.data(), static_cast<int>(p.s.size()), SQLITE_TRANSIENT); break;
      }
      if (rc != SQLITE_OK) Fail(rc);
    }
    Rows rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        sqlite3_reset(st);
        Fail(rc);
      }
      int cols = sqlite3_column_count(st);
      Row row(static_cast<size_t>(cols));
      for (int c = 0; c < cols; ++c) {
        Cell& cell = row[static_cast<size_t>(c)];
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_NULL: break;
          case SQLITE_INTEGER:
            cell.null = false;
            cell.value = std::to_string(sqlite3_column_int64(st, c));
            break;
          default: {
            cell.null = false;
            // The pointer is null for a zero-length blob; the cell is then an empty string, not a
            // null. Real numbers come this way too, as text.
            const void* data = sqlite3_column_blob(st, c);
            int size = sqlite3_column_bytes(st, c);
            if (data && size > 0) cell.value.assign(static_cast<const char*>(data), static_cast<size_t>(size));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(st);
    return rows;
  }

 private:
  // Keyed by the text before ForDialect, so a hit skips both translation and parsing. Entries stay
  // until Close: values belong in `params`, or the map grows with each new text.
  sqlite3_stmt* Prepared(std::string_view sqlText) {
    std::string key(sqlText);
    auto it = statements_.find(key);
    if (it != statements_.end()) return it->second;
    std::string sql = ForDialect(sqlText, Dialect::Sqlite);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    statements_.emplace(std::move(key), st);
    return st;
  }

  [[noreturn]] void Fail(int rc) {
    std::string what = std::string("SQLite: ") + sqlite3_errmsg(db_);
    // Extended codes keep the primary one in the low byte: SQLITE_CONSTRAINT_UNIQUE is 2067 = 8 ×
    // 256 + 19, and 19 is SQLITE_CONSTRAINT.
    int primary = rc & 0xFF;
    if (primary == SQLITE_CONSTRAINT) throw Error(Error::Kind::Constraint, what);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw Error(Error::Kind::Unavailable, what);
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN || primary == SQLITE_CORRUPT ||
        primary == SQLITE_NOTADB || primary == SQLITE_READONLY) {
      // A full disk or a read-only file does not mark the connection as broken; the other codes
      // here do.
      broken_ = primary != SQLITE_FULL && primary != SQLITE_READONLY;
      throw Error(Error::Kind::Unavailable, what);
    }
    throw Error(Error::Kind::Other, what);
  }

  void Close() {
    // sqlite3_close refuses while statements remain, so they are finalized first.
    for (auto& [_, st] : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  std::mutex* writers_;
  std::unique_lock<std::mutex> writing_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path, std::mutex* writers) {
  return std::make_unique<SqliteConnection>(path, writers);
}

}  // namespace service::db
