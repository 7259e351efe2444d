#include "service/store.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "service/crypto.hpp"

namespace service {

using db::Param;

namespace {

// Each version is a list of statements, applied in one transaction with its row in
// schema_migrations. A released version is never edited: a change is a new version.
struct Migration {
  int version;
  std::vector<std::string> statements;
};

const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> kAll = {
      {1,
       {
           // Account ids are 32 lowercase hex digits of random bits. Times are ms since the epoch.
           "CREATE TABLE accounts ("
           " id TEXT PRIMARY KEY,"
           " created_at BIGINT NOT NULL,"
           " name TEXT,"
           " score BIGINT,"
           " score_at BIGINT)",
           // The board's order (score, then id, both descending) and the count of rows ahead of
           // a player are both ranges of this index.
           "CREATE INDEX accounts_by_score ON accounts (score, id) WHERE score IS NOT NULL",
           // One row per computer: the SHA-256 of a per-credential salt and the secret, and the
           // last score this computer had accepted (what its next rise is measured from).
           "CREATE TABLE credentials ("
           " id TEXT PRIMARY KEY,"
           " account_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
           " salt {BLOB} NOT NULL,"
           " hash {BLOB} NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " last_score BIGINT,"
           " last_score_at BIGINT)",
           "CREATE INDEX credentials_by_account ON credentials (account_id)",
           // Codes are kept as their SHA-256: a copy of the store holds no live code.
           "CREATE TABLE link_codes ("
           " code_hash {BLOB} PRIMARY KEY,"
           " account_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
           " expires_at BIGINT NOT NULL)",
           "CREATE INDEX link_codes_by_account ON link_codes (account_id)",
           "CREATE TABLE slots ("
           " account_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,"
           " name TEXT NOT NULL,"
           " revision BIGINT NOT NULL,"
           " data {BLOB} NOT NULL,"
           " description TEXT NOT NULL,"
           " played_time BIGINT NOT NULL,"
           " total_game_play BIGINT NOT NULL,"
           " modified_at BIGINT NOT NULL,"
           " PRIMARY KEY (account_id, name))",
           "CREATE TABLE address_counts ("
           " address TEXT NOT NULL,"
           " action TEXT NOT NULL,"
           " window_start BIGINT NOT NULL,"
           " count BIGINT NOT NULL,"
           " PRIMARY KEY (address, action))",
       }},
      {2,
       {
           // Players per bucket of scores (ScoreBucket): what a rank sums instead of counting
           // every row above a player.
           "CREATE TABLE score_buckets (bucket BIGINT PRIMARY KEY, players BIGINT NOT NULL)",
           std::string("INSERT INTO score_buckets (bucket, players) SELECT ") + kBucketSql +
               ", count(*) FROM accounts WHERE score IS NOT NULL GROUP BY 1",
       }},
      {3,
       {
           // An online table: its own seed (never sent out), its settings, and the match in
           // play as a count of moves; `version` grows with every change a seat may see, and
           // `deadline` is when the decision awaited falls to a robot (NULL: none awaited from
           // a player).
           "CREATE TABLE online_tables ("
           " id TEXT PRIMARY KEY,"
           " code TEXT NOT NULL UNIQUE,"
           " seed BIGINT NOT NULL,"
           " opener TEXT NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " turn_ms BIGINT NOT NULL,"
           " robots TEXT NOT NULL,"
           " version BIGINT NOT NULL,"
           " match_no BIGINT NOT NULL,"
           " first_turn BIGINT NOT NULL,"
           " moves BIGINT NOT NULL,"
           " match_over BIGINT NOT NULL,"
           " turn_since BIGINT NOT NULL,"
           " deadline BIGINT)",
           // Everyone who came in with the code, numbered in the order they came; a seat holds
           // at most one of them. `away`: a robot plays the seat until the player shows up.
           "CREATE TABLE table_members ("
           " table_id TEXT NOT NULL REFERENCES online_tables (id) ON DELETE CASCADE,"
           " member BIGINT NOT NULL,"
           " account_id TEXT REFERENCES accounts (id) ON DELETE SET NULL,"
           " seat BIGINT,"
           " seen_at BIGINT NOT NULL,"
           " away BIGINT NOT NULL,"
           " has_left BIGINT NOT NULL,"
           " PRIMARY KEY (table_id, member),"
           " UNIQUE (table_id, account_id))",
           "CREATE INDEX table_members_by_account ON table_members (account_id)",
           // Each match as the list of its moves: what every state of it is rebuilt from.
           "CREATE TABLE table_moves ("
           " table_id TEXT NOT NULL REFERENCES online_tables (id) ON DELETE CASCADE,"
           " match_no BIGINT NOT NULL,"
           " n BIGINT NOT NULL,"
           " seat BIGINT NOT NULL,"
           " kind TEXT NOT NULL,"
           " value BIGINT NOT NULL,"
           " robot BIGINT NOT NULL,"
           " made_at BIGINT NOT NULL,"
           " PRIMARY KEY (table_id, match_no, n))",
           // Who held each seat when the match was dealt (NULL: a robot), and once judged, who won.
           "CREATE TABLE table_matches ("
           " table_id TEXT NOT NULL REFERENCES online_tables (id) ON DELETE CASCADE,"
           " match_no BIGINT NOT NULL,"
           " first_turn BIGINT NOT NULL,"
           " dealt_at BIGINT NOT NULL,"
           " seat0 TEXT, seat1 TEXT, seat2 TEXT, seat3 TEXT,"
           " winning_team BIGINT,"
           " judged_at BIGINT,"
           " PRIMARY KEY (table_id, match_no))",
           "CREATE TABLE ratings ("
           " account_id TEXT PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,"
           " rating BIGINT NOT NULL,"
           " matches BIGINT NOT NULL)",
           "CREATE INDEX ratings_by_rating ON ratings (rating, account_id)",
       }},
  };
  return kAll;
}

// Any two service processes on one PostgreSQL database migrate one after the other.
constexpr int64_t kMigrationLock = 0x7461726e77696b;  // "tarnwik"

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string RandomHex(size_t bytes) { return crypto::Hex(crypto::RandomBytes(bytes)); }

BoardEntry Entry(const db::Row& row, int64_t rank, const std::optional<Caller>& caller) {
  BoardEntry e;
  e.rank = rank;
  e.name = row[0].value;
  e.score = row[1].Int();
  e.you = caller && row[2].value == caller->account;
  return e;
}

}  // namespace

int64_t ScoreBucket(int64_t score) {
  const std::string digits = std::to_string(score);
  return static_cast<int64_t>(digits.size()) * 1000 + std::stoll(digits.substr(0, 3));
}

int64_t BucketEnd(int64_t score) {
  const std::string digits = std::to_string(score);
  int64_t end = std::stoll(digits.substr(0, 3)) + 1;
  for (size_t i = 3; i < digits.size(); ++i) end *= 10;
  return end;
}

std::string RandomCode(int length) {
  const size_t n = std::strlen(Store::kCodeAlphabet);
  const unsigned limit = 256 - 256 % n;  // below it, byte % n is uniform
  std::string code;
  while (code.size() < static_cast<size_t>(length)) {
    for (unsigned char b : crypto::RandomBytes(16)) {
      if (b >= limit) continue;
      code.push_back(Store::kCodeAlphabet[b % n]);
      if (code.size() == static_cast<size_t>(length)) break;
    }
  }
  return code;
}

std::optional<std::string> NormalizeLinkCode(const std::string& typed, int length) {
  std::string code;
  for (char c : typed) {
    if (c == ' ' || c == '-') continue;
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (!std::strchr(Store::kCodeAlphabet, u) || u == '\0') return std::nullopt;
    code.push_back(u);
    if (code.size() > static_cast<size_t>(length)) return std::nullopt;
  }
  if (code.size() != static_cast<size_t>(length)) return std::nullopt;
  return code;
}

Store::Store(db::Target target, size_t connections, growth::Rules rules)
    : pool_(std::move(target), connections), rules_(rules) {}

void Store::Migrate() {
  pool_.Run([&](db::Connection& c) {
    const bool pg = c.dialect() == db::Dialect::Postgres;
    if (pg) c.Exec("SELECT pg_advisory_lock($1)", {Param::Int(kMigrationLock)});
    struct Unlock {
      db::Connection& c;
      bool pg;
      ~Unlock() {
        c.Rollback();
        if (!pg || c.broken()) return;
        try {
          c.Exec("SELECT pg_advisory_unlock($1)", {Param::Int(kMigrationLock)});
        } catch (const db::Error&) {
          // The lock goes with the session.
        }
      }
    } unlock{c, pg};
    c.BeginWrite();
    c.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
    c.Commit();
    for (const Migration& m : Migrations()) {
      // Read inside the write transaction: on SQLite that is what makes a second process
      // starting at the same moment see the first one's work.
      c.BeginWrite();
      int64_t have = c.Exec("SELECT coalesce(max(version), 0) FROM schema_migrations")[0][0].Int();
      if (have > kSchemaVersion)
        throw std::runtime_error("the store holds schema version " + std::to_string(have) + ", newer than this service's " +
                                 std::to_string(kSchemaVersion) + ": run a newer tarnwick-service");
      if (m.version <= have) {
        c.Commit();
        continue;
      }
      for (const std::string& statement : m.statements) c.Exec(statement);
      c.Exec("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
             {Param::Int(m.version), Param::Int(NowMs())});
      c.Commit();
    }
  });
  migrated_ = true;
}

void Store::EnsureMigrated() {
  if (migrated_) return;
  std::lock_guard lock(migrating_);
  if (!migrated_) Migrate();
}

bool Store::Healthy() {
  try {
    EnsureMigrated();
    pool_.Run([](db::Connection& c) { c.Exec("SELECT 1"); });
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

int64_t Store::Clock() {
  EnsureMigrated();
  return pool_.Run([](db::Connection& c) {
    return c.Exec(c.dialect() == db::Dialect::Postgres
                      ? "SELECT CAST(floor(extract(epoch FROM clock_timestamp()) * 1000) AS BIGINT)"
                      : "SELECT CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)")[0][0]
        .Int();
  });
}

NewCredential Store::AddCredential(db::Connection& c, const std::string& account, int64_t now) {
  NewCredential out{account, crypto::Base64Url(crypto::RandomBytes(32))};
  std::string salt = crypto::RandomBytes(16);
  c.Exec("INSERT INTO credentials (id, account_id, salt, hash, created_at) VALUES ($1, $2, $3, $4, $5)",
         {Param::Text(RandomHex(16)), Param::Text(account), Param::Blob(salt), Param::Blob(crypto::Sha256(salt, out.secret)),
          Param::Int(now)});
  return out;
}

void Store::Rebucket(db::Connection& c, std::optional<int64_t> from, std::optional<int64_t> to) {
  std::optional<int64_t> out = from ? std::optional(ScoreBucket(*from)) : std::nullopt;
  std::optional<int64_t> in = to ? std::optional(ScoreBucket(*to)) : std::nullopt;
  if (out == in) return;
  auto leave = [&] { c.Exec("UPDATE score_buckets SET players = players - 1 WHERE bucket = $1", {Param::Int(*out)}); };
  auto enter = [&] {
    c.Exec("INSERT INTO score_buckets (bucket, players) VALUES ($1, 1)"
           " ON CONFLICT (bucket) DO UPDATE SET players = score_buckets.players + 1",
           {Param::Int(*in)});
  };
  // Every transaction takes bucket rows in ascending order: two reports crossing each other's
  // buckets wait for one another instead of deadlocking.
  if (out && in && *in < *out) {
    enter();
    leave();
    return;
  }
  if (out) leave();
  if (in) enter();
}

NewCredential Store::CreateAccount(int64_t now) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) {
    std::string account = RandomHex(16);
    c.BeginWrite();
    c.Exec("INSERT INTO accounts (id, created_at) VALUES ($1, $2)", {Param::Text(account), Param::Int(now)});
    NewCredential out = AddCredential(c, account, now);
    c.Commit();
    return out;
  });
}

std::optional<Caller> Store::Authenticate(const std::string& account, const std::string& secret) {
  EnsureMigrated();
  db::Rows rows = pool_.Run([&](db::Connection& c) {
    return c.Exec("SELECT id, salt, hash FROM credentials WHERE account_id = $1", {Param::Text(account)});
  });
  // Every credential of the account is compared, matched or not: the time taken tells nothing
  // about which one, or how much of it, matched.
  std::optional<Caller> found;
  for (const auto& row : rows)
    if (crypto::SameBytes(crypto::Sha256(row[1].value, secret), row[2].value)) found = Caller{account, row[0].value};
  return found;
}

std::optional<AccountInfo> Store::Account(const Caller& caller) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) -> std::optional<AccountInfo> {
    db::Rows rows = c.Exec(
        "SELECT a.name, a.score, (SELECT count(*) FROM credentials WHERE account_id = a.id) FROM accounts a WHERE a.id = $1",
        {Param::Text(caller.account)});
    if (rows.empty()) return std::nullopt;
    AccountInfo info;
    if (!rows[0][0].null) info.name = rows[0][0].value;
    if (!rows[0][1].null) info.score = rows[0][1].Int();
    info.computers = rows[0][2].Int();
    return info;
  });
}

void Store::DeleteAccount(const Caller& caller) {
  EnsureMigrated();
  pool_.Run([&](db::Connection& c) {
    c.BeginWrite();
    db::Rows score = c.Exec("SELECT score FROM accounts WHERE id = $1 {FOR_UPDATE}", {Param::Text(caller.account)});
    if (!score.empty() && !score[0][0].null) Rebucket(c, score[0][0].Int(), std::nullopt);
    // The references cascade; the explicit deletes keep that true even for a store whose
    // connection has foreign keys off.
    c.Exec("UPDATE table_members SET account_id = NULL WHERE account_id = $1", {Param::Text(caller.account)});
    for (const char* table : {"ratings", "slots", "link_codes", "credentials"})
      c.Exec(std::string("DELETE FROM ") + table + " WHERE account_id = $1", {Param::Text(caller.account)});
    c.Exec("DELETE FROM accounts WHERE id = $1", {Param::Text(caller.account)});
    c.Commit();
  });
}

std::optional<std::string> Store::CreateLinkCode(const Caller& caller, int64_t now, int64_t* retryAfterMs) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) -> std::optional<std::string> {
    c.BeginWrite();
    c.Exec("SELECT id FROM accounts WHERE id = $1 {FOR_UPDATE}", {Param::Text(caller.account)});
    c.Exec("DELETE FROM link_codes WHERE account_id = $1 AND expires_at <= $2", {Param::Text(caller.account), Param::Int(now)});
    db::Rows live = c.Exec("SELECT count(*), min(expires_at) FROM link_codes WHERE account_id = $1", {Param::Text(caller.account)});
    if (live[0][0].Int() >= kLiveLinkCodes) {
      if (retryAfterMs) *retryAfterMs = live[0][1].Int() - now;
      c.Rollback();
      return std::nullopt;
    }
    std::string code = RandomCode(kLinkCodeLength);
    c.Exec("INSERT INTO link_codes (code_hash, account_id, expires_at) VALUES ($1, $2, $3)",
           {Param::Blob(crypto::Sha256(code)), Param::Text(caller.account), Param::Int(now + kLinkCodeMs)});
    c.Commit();
    return code;
  });
}

Store::JoinResult Store::Join(const std::string& code, int64_t now, NewCredential* out) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) {
    c.BeginWrite();
    // Deleting is what makes a code single-use: of two joins racing, one gets the row.
    db::Rows rows = c.Exec("DELETE FROM link_codes WHERE code_hash = $1 RETURNING account_id, expires_at",
                           {Param::Blob(crypto::Sha256(code))});
    if (rows.empty() || rows[0][1].Int() <= now) {
      c.Commit();
      return JoinResult::BadCode;
    }
    std::string account = rows[0][0].value;
    c.Exec("SELECT id FROM accounts WHERE id = $1 {FOR_UPDATE}", {Param::Text(account)});
    if (c.Exec("SELECT count(*) FROM credentials WHERE account_id = $1", {Param::Text(account)})[0][0].Int() >= kComputers) {
      c.Commit();
      return JoinResult::TooManyComputers;
    }
    *out = AddCredential(c, account, now);
    c.Commit();
    return JoinResult::Joined;
  });
}

Store::Report Store::ReportScore(const Caller& caller, const std::string& name, int64_t score, int64_t now) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) {
    c.BeginWrite();
    db::Rows account = c.Exec("SELECT score, created_at FROM accounts WHERE id = $1 {FOR_UPDATE}", {Param::Text(caller.account)});
    Report r;
    if (account.empty()) {
      c.Rollback();
      return r;
    }
    // A rise is measured from each computer's last accepted score: a balance restored from
    // the cloud on one computer is one another computer of the account could hold. An account
    // that never reported starts from a new profile's balance at its creation.
    db::Rows computers = c.Exec("SELECT last_score, last_score_at FROM credentials WHERE account_id = $1 AND last_score IS NOT NULL",
                                {Param::Text(caller.account)});
    int64_t limit = account[0][0].null ? 0 : account[0][0].Int();
    if (computers.empty()) limit = std::max(limit, growth::Reachable(rules_, rules_.startingChips, now - account[0][1].Int()));
    for (const auto& row : computers) limit = std::max(limit, growth::Reachable(rules_, row[0].Int(), now - row[1].Int()));
    r.limit = limit;
    if (score > limit) {
      c.Rollback();
      return r;
    }
    Rebucket(c, account[0][0].null ? std::nullopt : std::optional(account[0][0].Int()), score);
    c.Exec("UPDATE accounts SET name = $2, score = $3, score_at = $4 WHERE id = $1",
           {Param::Text(caller.account), Param::Text(name), Param::Int(score), Param::Int(now)});
    c.Exec("UPDATE credentials SET last_score = $2, last_score_at = $3 WHERE id = $1",
           {Param::Text(caller.credential), Param::Int(score), Param::Int(now)});
    c.Commit();
    r.accepted = true;
    return r;
  });
}

Board Store::Leaderboard(int top, const std::optional<Caller>& caller) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) {
    Board b;
    // Ranks are places in one order, score then account id, both descending: every row has
    // its own, and the rows above a player are one range of the index.
    db::Rows rows = c.Exec("SELECT name, score, id FROM accounts WHERE score IS NOT NULL ORDER BY score DESC, id DESC LIMIT $1",
                           {Param::Int(top)});
    for (size_t i = 0; i < rows.size(); ++i) b.entries.push_back(Entry(rows[i], static_cast<int64_t>(i) + 1, caller));
    if (!caller) return b;
    db::Rows me = c.Exec("SELECT name, score, id FROM accounts WHERE id = $1 AND score IS NOT NULL", {Param::Text(caller->account)});
    if (me.empty()) return b;
    const Param score = Param::Int(me[0][1].Int()), id = Param::Text(caller->account);
    // Rows ahead: every player of a higher bucket, and those ahead inside this one.
    const int64_t s = me[0][1].Int();
    int64_t ahead = c.Exec("SELECT (SELECT coalesce(sum(players), 0) FROM score_buckets WHERE bucket > $1)"
                           " + (SELECT count(*) FROM accounts WHERE score IS NOT NULL AND (score, id) > ($2, $3) AND score < $4)",
                           {Param::Int(ScoreBucket(s)), score, id, Param::Int(BucketEnd(s))})[0][0].Int();
    b.player = Entry(me[0], ahead + 1, caller);
    db::Rows above = c.Exec(
        "SELECT name, score, id FROM accounts WHERE score IS NOT NULL AND (score, id) > ($1, $2) ORDER BY score, id LIMIT 5",
        {score, id});
    db::Rows below = c.Exec(
        "SELECT name, score, id FROM accounts WHERE score IS NOT NULL AND (score, id) < ($1, $2) ORDER BY score DESC, id DESC LIMIT 5",
        {score, id});
    for (size_t i = above.size(); i-- > 0;) b.neighbours.push_back(Entry(above[i], ahead - static_cast<int64_t>(i), caller));
    b.neighbours.push_back(*b.player);
    for (size_t i = 0; i < below.size(); ++i) b.neighbours.push_back(Entry(below[i], ahead + 2 + static_cast<int64_t>(i), caller));
    return b;
  });
}

std::optional<Slot> Store::ReadSlot(const Caller& caller, const std::string& name) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) -> std::optional<Slot> {
    db::Rows rows = c.Exec(
        "SELECT revision, data, description, played_time, total_game_play, modified_at FROM slots WHERE account_id = $1 AND name = $2",
        {Param::Text(caller.account), Param::Text(name)});
    if (rows.empty()) return std::nullopt;
    const db::Row& r = rows[0];
    return Slot{r[0].Int(), r[1].value, r[2].value, r[3].Int(), r[4].Int(), r[5].Int()};
  });
}

std::optional<int64_t> Store::WriteSlot(const Caller& caller, const std::string& name, int64_t baseRevision, const Slot& slot,
                                        int64_t now, int64_t* current) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) -> std::optional<int64_t> {
    c.BeginWrite();
    if (c.Exec("SELECT id FROM accounts WHERE id = $1 {FOR_UPDATE}", {Param::Text(caller.account)}).empty()) {
      c.Rollback();
      if (current) *current = 0;
      return std::nullopt;
    }
    db::Rows rows = c.Exec("SELECT revision FROM slots WHERE account_id = $1 AND name = $2",
                           {Param::Text(caller.account), Param::Text(name)});
    int64_t have = rows.empty() ? 0 : rows[0][0].Int();
    if (have != baseRevision) {
      c.Rollback();
      if (current) *current = have;
      return std::nullopt;
    }
    const int64_t next = have + 1;
    db::Params p{Param::Text(caller.account), Param::Text(name), Param::Int(next), Param::Blob(slot.data),
                 Param::Text(slot.description), Param::Int(slot.playedTime), Param::Int(slot.totalGamePlay), Param::Int(now)};
    if (rows.empty())
      c.Exec("INSERT INTO slots (account_id, name, revision, data, description, played_time, total_game_play, modified_at)"
             " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
             p);
    else
      c.Exec("UPDATE slots SET revision = $3, data = $4, description = $5, played_time = $6, total_game_play = $7,"
             " modified_at = $8 WHERE account_id = $1 AND name = $2",
             p);
    // Answered only once the commit is durable: an acknowledged revision is never lost.
    c.Commit();
    return next;
  });
}

std::optional<int64_t> Store::CountAddress(const std::string& address, const std::string& action, int64_t windowMs, int64_t max,
                                           int64_t now) {
  EnsureMigrated();
  return pool_.Run([&](db::Connection& c) -> std::optional<int64_t> {
    c.BeginWrite();
    db::Rows rows = c.Exec(
        "INSERT INTO address_counts (address, action, window_start, count) VALUES ($1, $2, $3, 1)"
        " ON CONFLICT (address, action) DO UPDATE SET"
        " count = CASE WHEN address_counts.window_start <= $4 THEN 1 ELSE address_counts.count + 1 END,"
        " window_start = CASE WHEN address_counts.window_start <= $4 THEN $3 ELSE address_counts.window_start END"
        " RETURNING count, window_start",
        {Param::Text(address), Param::Text(action), Param::Int(now), Param::Int(now - windowMs)});
    // Old windows are swept now and then, so the table holds only recent addresses.
    if (crypto::RandomBytes(1)[0] == 0)
      c.Exec("DELETE FROM address_counts WHERE action = $1 AND window_start <= $2", {Param::Text(action), Param::Int(now - windowMs)});
    c.Commit();
    if (rows[0][0].Int() <= max) return std::nullopt;
    return std::max<int64_t>(1, rows[0][1].Int() + windowMs - now);
  });
}

}  // namespace service
