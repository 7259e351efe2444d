// PostgreSQL through libpq: each connection prepares a statement the first time it runs it.
// A connection that lost its server is marked broken and replaced by the pool, so the service
// reconnects by itself after a restart of the database.
#include <libpq-fe.h>

#include <map>

#include "service/db.hpp"

namespace service::db {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One libpq session behind the Connection interface. Execute gets a statement's name from
// Prepared, binds the parameters, runs it and passes the result to Take, which owns it from then
// on: it copies out the rows or throws, and clears the result either way. Prepared names live in
// the server session, so `statements_` lasts exactly as long as the connection and a replacement
// starts with none.
class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(const std::string& uri) {
    // Defaults first: the URI's own settings, expanded in place of "dbname", win over them.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "tarnwick-service", uri.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      // The message was copied first because it belongs to the connection. Closing happens here
      // since the destructor does not run when the constructor throws.
      PQfinish(conn_);
      conn_ = nullptr;
      throw Error(Error::Kind::Unavailable, "cannot reach PostgreSQL: " + why);
    }
    // The server's notices ("already exists, skipping") are not the service's news.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // In milliseconds. A statement cancelled by this limit reports SQLSTATE 57014, which matches
    // none of the prefixes in Take and so becomes Kind::Other.
    Exec("SET statement_timeout = 10000");
    Exec("SET idle_in_transaction_session_timeout = 30000");
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }
  bool broken() const override { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

  Rows Execute(std::string_view sqlText, const Params& params) override {
    if (broken()) throw Error(Error::Kind::Unavailable, "the PostgreSQL connection is closed");
    const std::string& name = Prepared(sqlText);
    std::vector<std::string> ints;
    // Room for every parameter up front: `values` keeps pointers into these strings, and a
    // reallocation would move short ones, whose characters sit inside the string object, and leave
    // the pointers dangling.
    ints.reserve(params.size());
    std::vector<const char*> values(params.size());
    // Both start as zeros, and format 0 means text, for which libpq ignores the length; only blobs
    // set them.
    std::vector<int> lengths(params.size()), formats(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const Param& p = params[i];
      switch (p.kind) {
        case Param::Kind::Null: values[i] = nullptr; break;
        case Param::Kind::Int:
          ints.push_back(std::to_string(p.i));
          values[i] = ints.back().c_str();
          break;
        case Param::Kind::Text: values[i] = p.s.c_str(); break;
        case Param::Kind::Blob:
          values[i] = p.s.data();
          lengths[i] = static_cast<int>(p.s.size());
          formats[i] = 1;
          break;
      }
    }
    // The final 0 asks for results as text, which is why Take has to decode bytea from hex.
    PGresult* res = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), lengths.data(),
                                   formats.data(), 0);
    return Take(res);
  }

 private:
  const std::string& Prepared(std::string_view sqlText) {
    std::string key(sqlText);
    auto it = statements_.find(key);
    if (it != statements_.end()) return it->second;
    // The map grows only after a successful prepare, so names run s0, s1, s2 without clashing, and
    // a failed statement leaves its name free for the next.
    std::string name = "s" + std::to_string(statements_.size());
    std::string sql = ForDialect(sqlText, Dialect::Postgres);
    Take(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
    return statements_.emplace(std::move(key), std::move(name)).first->second;
  }

  Rows Take(PGresult* res) {
    // libpq returns a null result when it runs out of memory, for instance; it counts as fatal and
    // the message then comes from the connection.
    ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      std::string what = std::string("PostgreSQL: ") + (res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
      while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
      const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
      // Copied because `state` points into the result, which is cleared before the code is
      // examined.
      std::string sqlstate = state ? state : "";
      PQclear(res);
      // Class 08 is a connection failure, 57P a server shutting down or starting, 53 a lack of
      // resources. Pool::Run retries only when the connection is also broken, so an Unavailable
      // error on a live one reaches the caller.
      if (broken() || sqlstate.starts_with("08") || sqlstate.starts_with("57P") || sqlstate.starts_with("53"))
        throw Error(Error::Kind::Unavailable, what);
      // Serialisation failures and deadlocks: the transaction did nothing; a retry may pass.
      if (sqlstate.starts_with("40")) throw Error(Error::Kind::Unavailable, what);
      // Class 23 covers integrity violations such as duplicate keys, foreign keys and checks.
      if (sqlstate.starts_with("23")) throw Error(Error::Kind::Constraint, what);
      throw Error(Error::Kind::Other, what);
    }
    Rows rows;
    int n = PQntuples(res), cols = PQnfields(res);
    rows.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
      Row row(static_cast<size_t>(cols));
      for (int c = 0; c < cols; ++c) {
        // A Cell starts out null, so an SQL NULL needs no further work.
        if (PQgetisnull(res, r, c)) continue;
        Cell& cell = row[static_cast<size_t>(c)];
        cell.null = false;
        const char* v = PQgetvalue(res, r, c);
        int len = PQgetlength(res, r, c);
        // Bytea arrives as \x and two hex digits a byte: \x4d61 has length 6, and the loop turns
        // 4d into 77 and 61 into 97, "Ma".
        if (PQftype(res, c) == kByteaOid && len >= 2 && v[0] == '\\' && v[1] == 'x') {
          cell.value.reserve(static_cast<size_t>(len - 2) / 2);
          for (int k = 2; k + 1 < len; k += 2) cell.value.push_back(static_cast<char>(HexValue(v[k]) * 16 + HexValue(v[k + 1])));
        } else {
          cell.value.assign(v, static_cast<size_t>(len));
        }
      }
      rows.push_back(std::move(row));
    }
    PQclear(res);
    return rows;
  }

  static constexpr Oid kByteaOid = 17;
  PGconn* conn_ = nullptr;
  std::map<std::string, std::string> statements_;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& uri) { return std::make_unique<PostgresConnection>(uri); }

}  // namespace service::db
