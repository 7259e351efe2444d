/*
 * Keeps leaderboard scores and saved-game slots in one SQLite file, which Open tries to open at
 * most once per object, so a first failure stands. Authenticate sets signedIn_; score reports and
 * the slot calls refuse to work without it, while LoadScores and CopiesOf need only the store. A
 * saved game goes through open, read and commit: the open picks one row and hands out its
 * revision, the read fetches the bytes by that revision, and the commit swaps that row for a new
 * one. Callbacks run before the method that took them returns, and an empty one is skipped.
 */
#include "platform/desktop/games_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>

#include "engine/files.hpp"
#include "engine/log.hpp"

namespace platform::desktop {

namespace {
namespace Log = engine::Log;
constexpr const char* kAccount = "local";

// One prepared statement, finalised on every way out.
class Statement {
 public:
  // A null db or SQL that does not prepare leaves st_ null. The binds then do nothing and Row and
  // Run return false, so callers can chain calls without a check in between.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
      Log::Error(std::string("games service: ") + sqlite3_errmsg(db));
      st_ = nullptr;
    }
  }
  // Finalising a null statement is a no-op in SQLite, so a failed prepare needs no case of its
  // own.
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return st_ != nullptr; }
  Statement& Bind(int i, int64_t v) {
    if (st_) sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as
    // std::string(kAccount) may die before the statement runs.
    if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, const std::vector<uint8_t>& v) {
    // An empty vector may have a null data pointer, and binding that would store NULL, which the
    // NOT NULL data column rejects. The literal only supplies a non-null pointer; the length bound
    // is still 0.
    if (st_) sqlite3_bind_blob(st_, i, v.empty() ? "" : static_cast<const void*>(v.data()), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // Each call steps to the next row, so a while loop visits the rows in order.
  bool Row() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
  bool Run() {
    if (!st_) return false;
    int rc = sqlite3_step(st_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      Log::Error(std::string("games service: ") + sqlite3_errmsg(db_));
      return false;
    }
    return true;
  }
  // The column readers have no check of their own and must follow a Row that returned true.
  // Columns count from 0, bind positions from 1.
  int64_t Int(int col) { return sqlite3_column_int64(st_, col); }
  std::string Text(int col) {
    // The text is asked for before its length, because sqlite3_column_bytes then gives the size of
    // that UTF-8 form. NULL becomes an empty string.
    auto* p = sqlite3_column_text(st_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st_, col))) : "";
  }
  std::vector<uint8_t> Blob(int col) {
    auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st_, col));
    int n = sqlite3_column_bytes(st_, col);
    return p && n > 0 ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{};
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  // sqlite3_exec runs the statements in order and stops at the first that fails. The message is
  // allocated by SQLite, so it must go back through sqlite3_free.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    Log::Error(std::string("games service: ") + (err ? err : "statement failed"));
    sqlite3_free(err);
    return false;
  }
  return true;
}
}  // namespace

GamesStore::GamesStore(GamesStoreOptions options) : options_(std::move(options)) {}

GamesStore::~GamesStore() {
  if (db_) sqlite3_close(db_);
}

bool GamesStore::Open() {
  if (opened_) return db_ != nullptr;
  // Set before the first step that can fail, so each early return below also counts as the one
  // attempt.
  opened_ = true;
  if (options_.folder.empty() || !engine::Files::MakeDirs(options_.folder)) {
    Log::Error("games service: no folder for its store (" + options_.folder + ")");
    return false;
  }
  const std::string path = options_.folder + "/games.sqlite";
  struct stat st {};
  // lstat looks at the path itself and does not follow a symbolic link, so a link or a folder of
  // this name is refused. For a missing file it fails, and the open below creates the store.
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Log::Error("games service: " + path + " is not a regular file; the store is not opened");
    return false;
  }
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    Log::Error("games service: the store " + path + " cannot be opened: " + (db_ ? sqlite3_errmsg(db_) : "no memory"));
    // SQLite usually hands back a connection even when the open fails, and it has to be closed; it
    // is null only when memory ran out.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Only the owner may read and write the store; this runs at each open, so an existing file gets
  // the mode too.
  chmod(path.c_str(), 0600);
  // Two copies of the game on one store take turns instead of failing at once.
  sqlite3_busy_timeout(db_, 2000);
  // The slots table may hold several rows of one name, which is how a conflict is represented.
  // AUTOINCREMENT starts at 1 and does not reuse the numbers of deleted rows, so an old revision
  // cannot come to mean another copy and 0 is free to mean a new slot.
  bool ok = Exec(db_,
                 "PRAGMA journal_mode=WAL;"
                 "CREATE TABLE IF NOT EXISTS scores (account TEXT NOT NULL, board TEXT NOT NULL, player TEXT NOT NULL,"
                 " score INTEGER NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY (account, board));"
                 "CREATE TABLE IF NOT EXISTS slots (revision INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL,"
                 " name TEXT NOT NULL, data BLOB NOT NULL, description TEXT NOT NULL, played INTEGER NOT NULL,"
                 " modified INTEGER NOT NULL);"
                 "CREATE INDEX IF NOT EXISTS slots_by_name ON slots (account, name);");
  // Without its tables the connection is dropped, so a non-null db_ means the schema is in place.
  if (!ok) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return db_ != nullptr;
}

void GamesStore::Initialize(bool savedGamesEnabled, bool debugLog) {
  // Tested only when a slot is opened; reads and commits depend on it through the isOpen mark that
  // a successful open sets.
  savedGames_ = savedGamesEnabled;
  debug_ = debugLog;
}

void GamesStore::Authenticate(std::function<void(bool)> done) {
  signedIn_ = options_.signInOk && Open();
  if (debug_) Log::Info(std::string("games service: sign-in ") + (signedIn_ ? "succeeded" : "failed"));
  if (done) done(signedIn_);
}

void GamesStore::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
  ReportScoreAs(score, options_.playerName, board, std::move(done));
}

void GamesStore::ReportScoreAs(int64_t score, const std::string& name, const std::string& board,
                               std::function<void(bool)> done) {
  bool ok = false;
  if (signedIn_ && Open()) {
    // The score is the balance now, not the best ever, under the profile's name.
    Statement st(db_,
                 "INSERT INTO scores (account, board, player, score, updated) VALUES (?1, ?2, ?3, ?4, ?5)"
                 " ON CONFLICT (account, board) DO UPDATE SET score = excluded.score,"
                 " player = excluded.player, updated = excluded.updated");
    // The key of account and board turns a second report into an update: 500 and then 300 on one
    // board leave a single row with 300. An empty name falls back to the configured player name.
    ok = st.Bind(1, std::string(kAccount))
             .Bind(2, board)
             .Bind(3, name.empty() ? options_.playerName : name)
             .Bind(4, score)
             .Bind(5, static_cast<int64_t>(std::time(nullptr)))
             .Run();
  }
  if (done) done(ok);
}

std::vector<LeaderboardEntry> GamesStore::LoadScores(const std::string& board, size_t count) {
  std::vector<LeaderboardEntry> rows;
  if (!Open()) return rows;
  Statement st(db_, "SELECT player, score, account FROM scores WHERE board = ?1 ORDER BY score DESC LIMIT ?2");
  st.Bind(1, board).Bind(2, static_cast<int64_t>(count));
  while (st.Row()) rows.push_back({st.Text(0), st.Int(1), st.Text(2) == kAccount});
  return rows;
}

int GamesStore::CopiesOf(const std::string& filename) {
  if (!Open()) return 0;
  Statement st(db_, "SELECT count(*) FROM slots WHERE account = ?1 AND name = ?2");
  st.Bind(1, std::string(kAccount)).Bind(2, filename);
  return st.Row() ? static_cast<int>(st.Int(0)) : 0;
}

void GamesStore::OpenWithAutomaticConflictResolution(
    const std::string& filename, DataSource, ConflictStrategy strategy,
    std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) {
  SavedGameMetadata m;
  m.filename = filename;
  // Captures m by reference, so an answer reports what m holds at that moment; the filename is
  // there even on an error.
  auto answer = [&](SavedGameStatus s) {
    if (done) done(s, m);
  };
  if (!signedIn_) return answer(SavedGameStatus::AuthenticationError);
  if (!savedGames_ || filename.empty()) return answer(SavedGameStatus::BadInputError);
  if (!Open()) return answer(SavedGameStatus::InternalError);
  // Copies written from two devices off the same revision are a conflict; the chosen one
  // stays, the others go.
  const char* pick = nullptr;
  // Take revision 4 (played 900, modified 100) and revision 6 (played 300, modified 200): longest
  // playtime and original keep 4, the other two strategies keep 6. Equal playtimes or times fall
  // to the higher revision, the one inserted later.
  switch (strategy) {
    case ConflictStrategy::UseLongestPlaytime:
      pick = "SELECT revision, description, played, modified FROM slots WHERE account = ?1 AND name = ?2"
             " ORDER BY played DESC, revision DESC LIMIT 1";
      break;
    case ConflictStrategy::UseOriginal:
      pick = "SELECT revision, description, played, modified FROM slots WHERE account = ?1 AND name = ?2"
             " ORDER BY revision ASC LIMIT 1";
      break;
    case ConflictStrategy::UseUnmerged:
    case ConflictStrategy::UseMostRecentlySaved:
      pick = "SELECT revision, description, played, modified FROM slots WHERE account = ?1 AND name = ?2"
             " ORDER BY modified DESC, revision DESC LIMIT 1";
      break;
  }
  Statement st(db_, pick);
  st.Bind(1, std::string(kAccount)).Bind(2, filename);
  if (st.Row()) {
    m.revision = st.Int(0);
    m.description = st.Text(1);
    m.totalTimePlayedSeconds = st.Int(2);
    m.lastModifiedUnix = st.Int(3);
    // With a single copy this deletes nothing. With several, the losers go during the open, before
    // the caller has read or written anything.
    Statement drop(db_, "DELETE FROM slots WHERE account = ?1 AND name = ?2 AND revision <> ?3");
    drop.Bind(1, std::string(kAccount)).Bind(2, filename).Bind(3, m.revision).Run();
  }
  // A name with no row still opens, as a new slot. ReadBinaryData and CommitUpdate refuse metadata
  // without this mark.
  m.isOpen = true;
  answer(SavedGameStatus::Success);
}

void GamesStore::ReadBinaryData(const SavedGameMetadata& game,
                                std::function<void(SavedGameStatus, const std::vector<uint8_t>&)> done) {
  std::vector<uint8_t> data;
  auto answer = [&](SavedGameStatus s) {
    if (done) done(s, data);
  };
  if (!signedIn_) return answer(SavedGameStatus::AuthenticationError);
  if (!game.isOpen) return answer(SavedGameStatus::BadInputError);
  if (!Open()) return answer(SavedGameStatus::InternalError);
  if (game.revision == 0) return answer(SavedGameStatus::Success);  // a new slot is empty
  // Looked up by revision and not by name, so the bytes belong to the copy the metadata describes.
  Statement st(db_, "SELECT data FROM slots WHERE account = ?1 AND revision = ?2");
  st.Bind(1, std::string(kAccount)).Bind(2, game.revision);
  if (st.Row()) {
    data = st.Blob(0);
    // The limit is the one CommitUpdate applies: 3145728 bytes pass, one more comes back as empty
    // data.
    if (data.size() > kMaxSlotBytes) data.clear();
  }
  answer(SavedGameStatus::Success);
}

void GamesStore::CommitUpdate(const SavedGameMetadata& game, const SavedGameUpdate& update,
                              const std::vector<uint8_t>& data,
                              std::function<void(SavedGameStatus, const SavedGameMetadata&)> done) {
  // Starts as a copy, so a description or played time the update leaves unset keeps its value from
  // the open.
  SavedGameMetadata m = game;
  auto answer = [&](SavedGameStatus s) {
    if (done) done(s, m);
  };
  if (!signedIn_) return answer(SavedGameStatus::AuthenticationError);
  if (!game.isOpen || data.size() > kMaxSlotBytes) return answer(SavedGameStatus::BadInputError);
  if (!Open()) return answer(SavedGameStatus::InternalError);
  if (update.description) m.description = *update.description;
  if (update.playedTimeSeconds) m.totalTimePlayedSeconds = *update.playedTimeSeconds;
  m.lastModifiedUnix = static_cast<int64_t>(std::time(nullptr));
  // Takes the write lock at the start, so the delete and the insert below count as one change: if
  // the insert fails, the rollback brings the old copy back.
  Exec(db_, "BEGIN IMMEDIATE");
  // The opened copy is replaced; a copy another device wrote since stays beside it as a
  // conflict for the next open to resolve.
  Statement drop(db_, "DELETE FROM slots WHERE account = ?1 AND name = ?2 AND revision = ?3");
  // Say two devices both open revision 5. The first deletes 5 and inserts 6; the second finds no 5
  // to delete and inserts 7, so 6 and 7 stand side by side and CopiesOf gives 2. For a new slot,
  // revision 0 matches nothing.
  drop.Bind(1, std::string(kAccount)).Bind(2, game.filename).Bind(3, game.revision).Run();
  Statement add(db_,
                "INSERT INTO slots (account, name, data, description, played, modified) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  bool ok = add.Bind(1, std::string(kAccount))
                .Bind(2, game.filename)
                .Bind(3, data)
                .Bind(4, m.description)
                .Bind(5, m.totalTimePlayedSeconds)
                .Bind(6, m.lastModifiedUnix)
                .Run();
  Exec(db_, ok ? "COMMIT" : "ROLLBACK");
  // revision is the table's INTEGER PRIMARY KEY and so its rowid, which makes the last rowid the
  // new copy's revision.
  if (ok) m.revision = sqlite3_last_insert_rowid(db_);
  // The handle is spent: a further write needs a new open.
  m.isOpen = false;
  answer(ok ? SavedGameStatus::Success : SavedGameStatus::InternalError);
}

}  // namespace platform::desktop
