/*
 * Runs online card tables of four seats, kept as database rows that a request rebuilds, changes
 * and writes back. Seat, Deal, Move and Leave pass a callback to Change, which locks and loads the
 * table, lets Drive settle what time has decided, applies the callback, drives again, saves and
 * commits. Drive plays robot moves until a player is awaited or the match ends, when Judge rates
 * it. View tries a look without the lock first and turns to Change when something must be written.
 */
#include "service/tables.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "service/crypto.hpp"

namespace service {

using db::Param;
using nlohmann::json;

// A row of table_members with the account's name joined in. Changes stay in memory until Save,
// which writes only members marked dirty, so code that alters seat, seenAt, away or left must set
// dirty as well.
struct Member {
  int number = 0;
  std::optional<std::string> account;  // none once the account was deleted
  // Stays set after the member leaves, so it counts only while `left` is false; Join clears it
  // when the member comes back.
  std::optional<int> seat;
  int64_t seenAt = 0;
  // A robot stands in because the player let time run out, but the seat remains the player's. A
  // move, a join, a returning look or the next deal clears it.
  bool away = false;
  bool left = false;
  std::optional<std::string> name;
  bool dirty = false;
};

// A table as one transaction sees it: Load fills it, the request changes it in memory, Save writes
// it back. ByAccount and At hand out pointers into `members`, which hold only as long as that
// vector is not resized.
struct Tables::Loaded {
  std::string id, code, opener;
  uint64_t seed = 0;
  int64_t turnMs = kDefaultTurnMs;
  referee::RobotLevel robots = referee::RobotLevel::Classic;
  int64_t version = 0;
  int64_t matchNo = 0;
  int firstTurn = 0;
  // When the current decision began: the time of the deal or of the last move.
  int64_t turnSince = 0;
  // Set by Drive while a player is awaited; empty before the first deal and once the match is
  // over.
  std::optional<int64_t> deadline;
  std::vector<Member> members;
  std::optional<referee::Game> game;  // the match in play, or the last one played
  // Tells Save to raise the version. A mere refresh of seenAt leaves it false.
  bool changed = false;
  bool settingsChanged = false;

  // Finds members who left, too: they may still look at the table, and Join takes them back
  // instead of adding a second row. A deleted account's member never matches, since an empty
  // optional equals no string.
  Member* ByAccount(const std::string& account) {
    for (auto& m : members)
      if (m.account == account) return &m;
    return nullptr;
  }
  // The member who plays `seat` now, or nullptr when a robot does for good.
  Member* At(int seat) {
    for (auto& m : members)
      if (m.seat == seat && !m.left && m.account) return &m;
    return nullptr;
  }
  const Member* At(int seat) const { return const_cast<Loaded*>(this)->At(seat); }
  bool inPlay() const { return game && !game->over(); }
};

namespace {

TableAnswer Refuse(int status, const std::string& code, const std::string& message) {
  return {status, {{"error", code}, {"message", message}}};
}

// An unknown code and a table the caller has not joined get the same answer, so the reply does not
// tell which of the two it was.
TableAnswer NoSuchTable() {
  return Refuse(404, "no_such_table", "no table has this code, or you have not joined it");
}

constexpr size_t kCacheLimit = 4096;

}  // namespace

// Returns a kept game only when both match number and move count equal those of the table's row. A
// game kept at 11 moves is not used for a row that says 12, so a move made by another process
// cannot be missed.
std::shared_ptr<const referee::Game> Tables::Cached(const std::string& id, int64_t number, int64_t moves) {
  std::lock_guard lock(cacheMutex_);
  auto it = cache_.find(id);
  if (it == cache_.end() || it->second->number() != number || it->second->moves() != moves) return nullptr;
  return it->second;
}

// Stores a copy, replacing whatever was kept for this table. A slow request may put an older game
// over a newer one; that costs a replay, because Cached compares the counts.
void Tables::Keep(const std::string& id, const referee::Game& game) {
  std::lock_guard lock(cacheMutex_);
  // A full cache is emptied at once rather than entry by entry; the games come back by replay in
  // Load. Replacing a table already held does not trigger this.
  if (cache_.size() >= kCacheLimit && !cache_.count(id)) cache_.clear();
  cache_[id] = std::make_shared<const referee::Game>(game);
}

// Rebuilds a table from its row, its members and its moves, or returns nothing for an unknown
// code. With `forUpdate` it asks for a lock on the row, so that requests changing the same table
// take turns; the caller must then be in a write transaction.
std::optional<Tables::Loaded> Tables::Load(db::Connection& c, const std::string& code, bool forUpdate) {
  db::Rows rows = c.Exec(std::string("SELECT id, seed, opener, turn_ms, robots, version, match_no, first_turn, moves, turn_since, deadline"
                                     " FROM online_tables WHERE code = $1 ") +
                             (forUpdate ? "{FOR_UPDATE}" : ""),
                         {Param::Text(code)});
  if (rows.empty()) return std::nullopt;
  const db::Row& r = rows[0];
  Loaded t;
  t.id = r[0].value;
  t.code = code;
  // The column is a signed integer. Open stores seeds with the top bit clear, so the value
  // survives the trip both ways.
  t.seed = static_cast<uint64_t>(r[1].Int());
  t.opener = r[2].value;
  t.turnMs = r[3].Int();
  t.robots = referee::LevelOf(r[4].value).value_or(referee::RobotLevel::Classic);
  t.version = r[5].Int();
  t.matchNo = r[6].Int();
  t.firstTurn = static_cast<int>(r[7].Int());
  const int64_t moves = r[8].Int();
  t.turnSince = r[9].Int();
  if (!r[10].null) t.deadline = r[10].Int();
  for (const auto& m : c.Exec("SELECT m.member, m.account_id, m.seat, m.seen_at, m.away, m.has_left, a.name FROM table_members m"
                              " LEFT JOIN accounts a ON a.id = m.account_id WHERE m.table_id = $1 ORDER BY m.member",
                              {Param::Text(t.id)})) {
    Member x;
    x.number = static_cast<int>(m[0].Int());
    if (!m[1].null) x.account = m[1].value;
    if (!m[2].null) x.seat = static_cast<int>(m[2].Int());
    x.seenAt = m[3].Int();
    x.away = m[4].Int() != 0;
    x.left = m[5].Int() != 0;
    if (!m[6].null) x.name = m[6].value;
    t.members.push_back(std::move(x));
  }
  // Match number 0 means nothing was dealt yet, and `game` stays empty. From the first deal on it
  // is set, also between matches.
  if (t.matchNo == 0) return t;
  if (auto cached = Cached(t.id, t.matchNo, moves)) {
    // Copies the shared game, so moves applied to this table do not reach the cached one that
    // other requests may be reading.
    t.game = *cached;
    return t;
  }
  t.game.emplace(t.seed, t.matchNo, t.firstTurn);
  // Moves are only ever appended: the first `moves` are the match as the table's row stands,
  // even when a look without the lock runs beside a move being made.
  for (const auto& m : c.Exec("SELECT seat, kind, value FROM table_moves WHERE table_id = $1 AND match_no = $2 AND n < $3 ORDER BY n",
                              {Param::Text(t.id), Param::Int(t.matchNo), Param::Int(moves)})) {
    auto kind = referee::KindOf(m[1].value);
    if (!kind || t.game->Apply({static_cast<int>(m[0].Int()), *kind, static_cast<int>(m[2].Int())}) != model::Refusal::None)
      throw std::runtime_error("table " + t.code + " holds a move its match refuses");
  }
  // Catches rows missing from table_moves: if the table says 12 moves and only 11 are stored, the
  // replay stops short and the request fails instead of playing on from a wrong position.
  if (t.game->moves() != moves) throw std::runtime_error("table " + t.code + " holds a different count of moves");
  return t;
}

// Applies a move to the game in memory and stores its row in the same transaction. The move must
// be legal: Move checks a player's first, and a refusal here throws.
void Tables::Append(db::Connection& c, Loaded& t, const referee::Move& move, bool robot, int64_t now) {
  // Taken before Apply, so moves are numbered from 0: the third move gets n = 2 and the count
  // becomes 3, which fits the `n < moves` test in Load.
  const int n = t.game->moves();
  if (t.game->Apply(move) != model::Refusal::None) throw std::logic_error("a robot's move was refused");
  c.Exec("INSERT INTO table_moves (table_id, match_no, n, seat, kind, value, robot, made_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
         {Param::Text(t.id), Param::Int(t.matchNo), Param::Int(n), Param::Int(move.seat), Param::Text(referee::WordOf(move.kind)),
          Param::Int(move.value), Param::Int(robot ? 1 : 0), Param::Int(now)});
  // Restarts the clock, so the next player gets a full turn from now, even when the robot moved
  // long after the deadline had passed.
  t.turnSince = now;
  t.changed = true;
}

// Brings the match up to `now`: robots play every decision that is theirs, one after another,
// until a present player with time left is awaited or the match ends. It leaves `deadline` set
// only in the first case. Running it again at the same `now` without a change in between makes no
// further move.
void Tables::Drive(db::Connection& c, Loaded& t, int64_t now) {
  t.deadline.reset();
  if (!t.game) return;
  // A match has well under a hundred decisions: the bound only guards against a fault.
  for (int guard = 0; guard < 200 && t.inPlay(); ++guard) {
    Member* player = t.At(t.game->awaited());
    if (player && !player->away) {
      // The earlier of two limits: the turn's length and the player's silence. A turn begun at
      // 1000 with turnMs 30000 ends at 31000, or sooner if seenAt + kGoneMs comes first. Settled
      // repeats this formula, so the two must change together.
      const int64_t due = std::min(t.turnSince + t.turnMs, player->seenAt + kGoneMs);
      if (now < due) {
        t.deadline = due;
        return;
      }
      // Let pass, or gone: a robot plays this seat until its player shows up.
      player->away = true;
      player->dirty = true;
    }
    Append(c, t, t.game->RobotMove(t.robots), true, now);
  }
  // Once per match: the judged row is written only once, whichever request saw the end.
  if (t.changed && !t.inPlay()) Judge(c, t, now);
}

// Records the winner of a finished match and moves the ratings of the accounts dealt in. Seats 0
// and 2 form team 0, seats 1 and 3 team 1.
void Tables::Judge(db::Connection& c, Loaded& t, int64_t now) {
  const int winner = t.game->match().UserTeamWon() ? 0 : 1;
  // The test for `judged_at IS NULL` makes this the guard against rating twice: a later call
  // updates no row, gets nothing back and stops. That matters because Drive also comes here when a
  // table changes between matches.
  db::Rows judged = c.Exec(
      "UPDATE table_matches SET winning_team = $3, judged_at = $4 WHERE table_id = $1 AND match_no = $2 AND judged_at IS NULL"
      " RETURNING seat0, seat1, seat2, seat3",
      {Param::Text(t.id), Param::Int(t.matchNo), Param::Int(winner), Param::Int(now)});
  if (judged.empty()) return;
  // Everyone dealt in is rated, whoever (or whatever) played the seat at the end: leaving a
  // match that is going badly does not keep a rating.
  std::array<std::optional<std::string>, model::kSeats> seats;
  std::vector<std::string> accounts;
  for (int s = 0; s < model::kSeats; ++s)
    if (!judged[0][static_cast<size_t>(s)].null) {
      seats[static_cast<size_t>(s)] = judged[0][static_cast<size_t>(s)].value;
      accounts.push_back(judged[0][static_cast<size_t>(s)].value);
    }
  if (accounts.empty()) return;
  std::sort(accounts.begin(), accounts.end());
  std::map<std::string, int64_t> rating;
  std::string in;
  db::Params params;
  for (const auto& a : accounts) {
    // Accounts without a row in ratings keep this start value; the query below overwrites it for
    // the others.
    rating[a] = kStartRating;
    params.push_back(Param::Text(a));
    in += (in.empty() ? "$" : ", $") + std::to_string(params.size());
  }
  // Rows taken in account order: two tables judged at once that share players wait for each
  // other instead of deadlocking.
  for (const auto& row : c.Exec("SELECT account_id, rating FROM ratings WHERE account_id IN (" + in + ") ORDER BY account_id {FOR_UPDATE}",
                                params))
    rating[row[0].value] = row[1].Int();
  // A partnership is rated as the mean of its two seats; a robot's seat counts as a newcomer.
  auto team = [&](int team) {
    double sum = 0;
    for (int s : {team, team + 2}) sum += static_cast<double>(seats[static_cast<size_t>(s)] ? rating[*seats[static_cast<size_t>(s)]] : kStartRating);
    return sum / 2;
  };
  const double r0 = team(0), r1 = team(1);
  // The Elo expectation of team 0. Equal ratings give 0.5, so a win earns half of kRatingK; 200
  // points ahead give about 0.76, so a win earns about 0.24 of it and a loss costs about 0.76.
  const double expected0 = 1.0 / (1.0 + std::pow(10.0, (r1 - r0) / 400.0));
  const int64_t change0 = std::llround(kRatingK * ((winner == 0 ? 1.0 : 0.0) - expected0));
  for (const auto& a : accounts) {
    // Both partners get the same change and the opponents its exact negative, as the value is
    // rounded once before the sign is turned.
    int64_t delta = 0;
    for (int s = 0; s < model::kSeats; ++s)
      if (seats[static_cast<size_t>(s)] == a) delta = model::TeamOf(s) == 0 ? change0 : -change0;
    c.Exec("INSERT INTO ratings (account_id, rating, matches) VALUES ($1, $2, 1)"
           " ON CONFLICT (account_id) DO UPDATE SET rating = $2, matches = ratings.matches + 1",
           {Param::Text(a), Param::Int(rating[a] + delta)});
  }
}

// Writes the dirty members and the table's row; the moves were already inserted by Append. The
// caller commits. Code, seed and opener are fixed when the table is opened and are not written
// here.
void Tables::Save(db::Connection& c, Loaded& t, int64_t /*now*/) {
  for (auto& m : t.members) {
    if (!m.dirty) continue;
    c.Exec("UPDATE table_members SET seat = $3, seen_at = $4, away = $5, has_left = $6 WHERE table_id = $1 AND member = $2",
           {Param::Text(t.id), Param::Int(m.number), m.seat ? Param::Int(*m.seat) : Param::Null(), Param::Int(m.seenAt),
            Param::Int(m.away ? 1 : 0), Param::Int(m.left ? 1 : 0)});
  }
  if (t.changed) ++t.version;
  // A table without any game counts as over, in line with the 1 that Open inserts for match_over.
  const bool over = !t.inPlay();
  c.Exec("UPDATE online_tables SET version = $2, match_no = $3, first_turn = $4, moves = $5, match_over = $6, turn_since = $7,"
         " deadline = $8, turn_ms = $9, robots = $10 WHERE id = $1",
         {Param::Text(t.id), Param::Int(t.version), Param::Int(t.matchNo), Param::Int(t.firstTurn),
          Param::Int(t.game ? t.game->moves() : 0), Param::Int(over ? 1 : 0), Param::Int(t.turnSince),
          t.deadline ? Param::Int(*t.deadline) : Param::Null(), Param::Int(t.turnMs), Param::Text(referee::WordOf(t.robots))});
}

// Builds the answer for one member, so it must not be handed to another: a seated member sees the
// match as that seat knows it, anyone else gets the public view.
json Tables::Describe(const Loaded& t, int member, int64_t now) const {
  const Member* me = nullptr;
  for (const auto& m : t.members)
    if (m.number == member) me = &m;
  json members = json::array();
  for (const auto& m : t.members)
    members.push_back({{"member", m.number},
                       {"name", m.name ? json(*m.name) : json(nullptr)},
                       {"seat", m.seat ? json(*m.seat) : json(nullptr)},
                       {"left", m.left || !m.account}});
  json seats = json::array();
  for (int s = 0; s < model::kSeats; ++s) {
    const Member* p = t.At(s);
    // An away player's seat says "robot" but still names its member, while a seat that is a
    // robot's for good has member null.
    json seat = {{"seat", s}, {"playedBy", p && !p->away ? "player" : "robot"}};
    seat["member"] = p ? json(p->number) : json(nullptr);
    seats.push_back(seat);
  }
  json j = {{"code", t.code},
            {"version", t.version},
            {"turnSeconds", t.turnMs / 1000},
            {"robots", referee::WordOf(t.robots)},
            {"members", members},
            {"seats", seats}};
  j["you"] = {{"member", member}, {"seat", me && me->seat && !me->left ? json(*me->seat) : json(nullptr)},
              {"opener", me && me->account == t.opener}};
  if (!t.game) {
    j["match"] = nullptr;
    return j;
  }
  const model::Match& m = t.game->match();
  json match;
  if (me && me->seat && !me->left)
    match = referee::ViewJson(model::Knowledge::Of(m, *me->seat), t.game->over());
  else
    match = referee::PublicJson(m);
  match["number"] = t.matchNo;
  match["moves"] = t.game->moves();
  // Milliseconds left rather than a point in time, so the client's clock need not agree with the
  // store's; a deadline already passed reads 0.
  match["turnEndsIn"] = t.deadline ? json(std::max<int64_t>(0, *t.deadline - now)) : json(nullptr);
  if (t.game->over()) match["result"] = referee::ResultJson(m);
  j["match"] = match;
  return j;
}

// Runs one change to a table as a locked transaction. `change` gets the loaded table and the
// caller's member number; it returns nothing when it accepted, or the refusal to send. It should
// do its checks before altering the table, since a table marked changed is saved even on a
// refusal.
TableAnswer Tables::Change(const Caller& caller, const std::string& code, int64_t now,
                           const std::function<std::optional<TableAnswer>(db::Connection&, Loaded&, int)>& change) {
  // Carried out of the transaction so that the cache is filled only after the commit; a game from
  // a rolled-back transaction is not kept.
  std::optional<referee::Game> kept;
  std::string id;
  TableAnswer answer = store_.pool().Run([&](db::Connection& c) -> TableAnswer {
    c.BeginWrite();
    auto t = Load(c, code, true);
    Member* me = t ? t->ByAccount(caller.account) : nullptr;
    if (!me) {
      c.Rollback();
      return NoSuchTable();
    }
    // Presence is written now and then, not with every request.
    if (now - me->seenAt >= kSeenRefreshMs) {
      // Done before Drive, so that the caller's silence is measured from this request and not from
      // the last one written.
      me->seenAt = now;
      me->dirty = true;
    }
    const int member = me->number;
    // Time first: a decision whose time ran out is the robot's, even when its player's move
    // comes before anyone else served the table.
    Drive(c, *t, now);
    if (auto refused = change(c, *t, member)) {
      // What time decided stands; the refused request changed nothing else.
      if (t->changed) {
        Save(c, *t, now);
        c.Commit();
        kept = t->game;
        id = t->id;
      } else {
        c.Rollback();
      }
      return *refused;
    }
    // Lets robots answer the change in the same transaction, for instance after a deal that a
    // robot opens, and sets the deadline that Save stores.
    Drive(c, *t, now);
    Save(c, *t, now);
    c.Commit();
    if (t->game) kept = t->game;
    id = t->id;
    return {200, Describe(*t, member, now)};
  });
  if (kept) Keep(id, *kept);
  return answer;
}

// Creates the table with the caller as member 0 in seat 0 and no match dealt, then answers with a
// view of it. Settings not given take their defaults.
TableAnswer Tables::Open(const Caller& caller, const TableSettings& settings, int64_t now) {
  const int64_t turnMs = settings.turnMs.value_or(kDefaultTurnMs);
  const auto robots = settings.robots.value_or(referee::RobotLevel::Classic);
  std::string code;
  // Five draws at most: a constraint error on attempts 0 to 3 draws a new code, the fifth is
  // passed on, as is any other database error at once.
  for (int attempt = 0;; ++attempt) {
    code = RandomCode(kCodeLength);
    try {
      store_.pool().Run([&](db::Connection& c) {
        c.BeginWrite();
        const std::string id = crypto::Hex(crypto::RandomBytes(16));
        uint64_t seed = 0;
        // Folds eight random bytes into one number, the first byte highest: 0x01 then 0x02 gives
        // 0x0102 after two steps. The insert shifts it right by one to fit a signed column.
        for (unsigned char b : crypto::RandomBytes(8)) seed = seed << 8 | b;
        c.Exec("INSERT INTO online_tables (id, code, seed, opener, created_at, turn_ms, robots, version, match_no, first_turn, moves,"
               " match_over, turn_since, deadline) VALUES ($1, $2, $3, $4, $5, $6, $7, 1, 0, 0, 0, 1, $5, NULL)",
               {Param::Text(id), Param::Text(code), Param::Int(static_cast<int64_t>(seed >> 1)), Param::Text(caller.account),
                Param::Int(now), Param::Int(turnMs), Param::Text(referee::WordOf(robots))});
        c.Exec("INSERT INTO table_members (table_id, member, account_id, seat, seen_at, away, has_left) VALUES ($1, 0, $2, 0, $3, 0, 0)",
               {Param::Text(id), Param::Text(caller.account), Param::Int(now)});
        c.Commit();
      });
      break;
    } catch (const db::Error& e) {
      // Another table took this code a moment ago: draw again.
      if (e.kind != db::Error::Kind::Constraint || attempt >= 4) throw;
    }
  }
  TableAnswer a = View(caller, code, true, now);
  if (a.status == 200) a.status = 201;
  return a;
}

// Adds the caller as a member without a seat, or welcomes back one who is known already; joining
// twice adds no second row.
TableAnswer Tables::Join(const Caller& caller, const std::string& code, int64_t now) {
  std::optional<TableAnswer> refused;
  bool joined = store_.pool().Run([&](db::Connection& c) {
    c.BeginWrite();
    auto t = Load(c, code, true);
    if (!t) {
      c.Rollback();
      return false;
    }
    if (Member* me = t->ByAccount(caller.account)) {
      // Back after leaving: a member again, seated anew by the opener.
      if (me->left) {
        me->left = false;
        me->seat.reset();
      }
      me->away = false;
      me->seenAt = now;
      me->dirty = true;
      t->changed = true;
    } else {
      // Counts every member row, including those who left and those whose account was deleted,
      // because rows keep their numbers.
      if (t->members.size() >= static_cast<size_t>(kMaxMembers)) {
        c.Rollback();
        refused = Refuse(409, "table_full", "this table has " + std::to_string(kMaxMembers) + " members already");
        return false;
      }
      // Load sorts members by number, so the last one plus one is free: after 0, 1 and 2 comes 3.
      // The new row is not added to `t->members`; the View below loads it.
      c.Exec("INSERT INTO table_members (table_id, member, account_id, seat, seen_at, away, has_left) VALUES ($1, $2, $3, NULL, $4, 0, 0)",
             {Param::Text(t->id), Param::Int(t->members.empty() ? 0 : t->members.back().number + 1), Param::Text(caller.account),
              Param::Int(now)});
      t->changed = true;
    }
    // No Drive here: the deadline goes back as it was loaded, and the View that follows lets the
    // robots play if time ran out.
    Save(c, *t, now);
    c.Commit();
    return true;
  });
  if (refused) return *refused;
  if (!joined) return NoSuchTable();
  return View(caller, code, true, now);
}

// Replaces the whole seating. `seats` is indexed by seat and holds member numbers: {3, null, 0,
// null} puts member 3 in seat 0 and member 0 in seat 2, gives the others to robots and unseats
// everyone not named.
TableAnswer Tables::Seat(const Caller& caller, const std::string& code, const std::vector<std::optional<int>>& seats,
                         const TableSettings& settings, int64_t now) {
  return Change(caller, code, now, [&](db::Connection&, Loaded& t, int) -> std::optional<TableAnswer> {
    if (caller.account != t.opener) return Refuse(403, "not_the_opener", "only the account that opened the table seats it");
    if (t.inPlay()) return Refuse(409, "match_in_play", "seats and settings change between matches");
    if (seats.size() != static_cast<size_t>(model::kSeats))
      return Refuse(400, "bad_seats", "\"seats\" lists four seats: a member's number, or null for a robot");
    // The entire list is checked before any member is touched, so a bad entry leaves the old
    // seating as it was.
    std::vector<int> seen;
    for (const auto& s : seats) {
      if (!s) continue;
      const bool known = std::any_of(t.members.begin(), t.members.end(),
                                     [&](const Member& m) { return m.number == *s && !m.left && m.account; });
      if (!known) return Refuse(400, "bad_seats", "member " + std::to_string(*s) + " is not at this table");
      if (std::find(seen.begin(), seen.end(), *s) != seen.end())
        return Refuse(400, "bad_seats", "member " + std::to_string(*s) + " is given two seats");
      seen.push_back(*s);
    }
    if (seen.empty()) return Refuse(400, "bad_seats", "at least one seat is a member's: a table of four robots plays for nobody");
    for (auto& m : t.members) {
      // Stays empty for a member the list does not name, which takes away a seat held before.
      std::optional<int> seat;
      for (int s = 0; s < model::kSeats; ++s)
        if (seats[static_cast<size_t>(s)] == m.number) seat = s;
      if (seat != m.seat) {
        m.seat = seat;
        m.dirty = true;
      }
    }
    if (settings.turnMs) t.turnMs = *settings.turnMs;
    if (settings.robots) t.robots = *settings.robots;
    t.changed = true;
    return std::nullopt;
  });
}

// Starts the next match with the current seating. Change then drives the table, so robots who open
// have moved before the opener gets the answer.
TableAnswer Tables::Deal(const Caller& caller, const std::string& code, int64_t now) {
  return Change(caller, code, now, [&](db::Connection& c, Loaded& t, int) -> std::optional<TableAnswer> {
    if (caller.account != t.opener) return Refuse(403, "not_the_opener", "only the account that opened the table deals");
    if (t.inPlay()) return Refuse(409, "match_in_play", "the match in play is not over");
    // The accounts dealt in go into table_matches, and Judge rates from that row, not from who
    // holds the seats when the match ends.
    std::array<Param, model::kSeats> seated{};
    bool anyone = false;
    for (int s = 0; s < model::kSeats; ++s)
      if (const Member* p = t.At(s)) {
        seated[static_cast<size_t>(s)] = Param::Text(*p->account);
        anyone = true;
      }
    if (!anyone) return Refuse(409, "no_players", "no member holds a seat: seat someone first");
    // The next match opens with whoever took the last trick of the one before.
    t.firstTurn = t.game ? t.game->match().firstTurn() : referee::FirstTurnFor(t.seed);
    ++t.matchNo;
    // The seed stays the table's own and the match number sets the deals apart. Load builds the
    // game from the same three values, so they must be stored as used here.
    t.game.emplace(t.seed, t.matchNo, t.firstTurn);
    t.turnSince = now;
    t.changed = true;
    // Everyone starts the match as present; those who have really gone are found again by their
    // seenAt when their turn comes.
    for (auto& m : t.members)
      if (m.away) {
        m.away = false;
        m.dirty = true;
      }
    c.Exec("INSERT INTO table_matches (table_id, match_no, first_turn, dealt_at, seat0, seat1, seat2, seat3) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
           {Param::Text(t.id), Param::Int(t.matchNo), Param::Int(t.firstTurn), Param::Int(now), seated[0], seated[1], seated[2], seated[3]});
    return std::nullopt;
  });
}

// True when Drive would have nothing to do: no match in play, or a present player with time left.
// View relies on it to skip the lock.
bool Tables::Settled(const Loaded& t, int64_t now) {
  if (!t.inPlay()) return true;
  const Member* player = t.At(t.game->awaited());
  return player && !player->away && now < std::min(t.turnSince + t.turnMs, player->seenAt + kGoneMs);
}

// Answers with the table as the caller may see it. `returning` marks a look that counts as the
// player showing up, which takes the seat back from a robot; Open and Join pass true.
TableAnswer Tables::View(const Caller& caller, const std::string& code, bool returning, int64_t now) {
  // Most looks change nothing: read, without the table's lock, unless a robot has a move to
  // make, the caller is back from away, or its presence wants refreshing.
  std::optional<TableAnswer> read;
  std::optional<referee::Game> built;
  std::string id;
  store_.pool().Run([&](db::Connection& c) {
    auto t = Load(c, code, false);
    const Member* me = t ? t->ByAccount(caller.account) : nullptr;
    if (!me) {
      read = NoSuchTable();
      return;
    }
    // Leaves `read` empty, which sends the request on to Change. That loads the table afresh under
    // the lock, so nothing is decided on this unlocked look.
    if (!Settled(*t, now) || (returning && me->away) || now - me->seenAt >= kSeenRefreshMs) return;
    read = TableAnswer{200, Describe(*t, me->number, now)};
    built = t->game;
    id = t->id;
  });
  if (built) Keep(id, *built);
  if (read) return *read;
  return Change(caller, code, now, [&](db::Connection&, Loaded& t, int member) -> std::optional<TableAnswer> {
    for (auto& m : t.members)
      if (m.number == member && returning && m.away) {
        m.away = false;
        m.dirty = true;
        t.changed = true;
      }
    return std::nullopt;
  });
}

// Plays the caller's move. Change has driven the table first, so a move that comes after its time
// ran out meets a game the robot has already carried on.
TableAnswer Tables::Move(const Caller& caller, const std::string& code, referee::Kind kind, int value, int64_t now) {
  return Change(caller, code, now, [&](db::Connection& c, Loaded& t, int member) -> std::optional<TableAnswer> {
    Member* me = nullptr;
    for (auto& m : t.members)
      if (m.number == member) me = &m;
    if (!me->seat || me->left) return Refuse(409, "no_seat", "you hold no seat at this table");
    if (!t.inPlay()) return Refuse(409, "no_match", "no match is in play: the opener deals the next one");
    // A seat a robot played is its player's again from this move on.
    if (me->away) {
      me->away = false;
      me->dirty = true;
      t.changed = true;
    }
    const referee::Move move{*me->seat, kind, value};
    // Check leaves the game as it is, so a refused move can be answered with its reason; Append
    // would throw instead.
    if (model::Refusal r = t.game->Check(move); r != model::Refusal::None)
      return TableAnswer{422, {{"error", "move_refused"}, {"message", model::Explain(r)}}};
    Append(c, t, move, false, now);
    return std::nullopt;
  });
}

// Keeps the row and its seat number, but At no longer returns the member, so the Drive that
// follows in Change has a robot play on at once if that seat is awaited.
TableAnswer Tables::Leave(const Caller& caller, const std::string& code, int64_t now) {
  return Change(caller, code, now, [&](db::Connection&, Loaded& t, int member) -> std::optional<TableAnswer> {
    for (auto& m : t.members)
      if (m.number == member) {
        m.left = true;
        m.dirty = true;
      }
    t.changed = true;
    return std::nullopt;
  });
}

// The id of the table if the caller has a member row there, also after leaving; nothing otherwise.
std::optional<std::string> Tables::MemberOf(const Caller& caller, const std::string& code) {
  db::Rows rows = store_.pool().Run([&](db::Connection& c) {
    return c.Exec("SELECT t.id FROM online_tables t JOIN table_members m ON m.table_id = t.id WHERE t.code = $1 AND m.account_id = $2",
                  {Param::Text(code), Param::Text(caller.account)});
  });
  if (rows.empty()) return std::nullopt;
  return rows[0][0].value;
}

// Version and deadline of many tables, read without loading members or games. An id with no table
// is absent from the result.
std::map<std::string, TableMark> Tables::Marks(const std::vector<std::string>& ids) {
  std::map<std::string, TableMark> out;
  constexpr size_t kChunk = 200;
  // Asks in chunks to bound the number of parameters per query: 450 ids make queries of 200, 200
  // and 50.
  for (size_t from = 0; from < ids.size(); from += kChunk) {
    db::Params params;
    std::string in;
    for (size_t i = from; i < std::min(ids.size(), from + kChunk); ++i) {
      params.push_back(Param::Text(ids[i]));
      in += (in.empty() ? "$" : ", $") + std::to_string(params.size());
    }
    db::Rows rows = store_.pool().Run(
        [&](db::Connection& c) { return c.Exec("SELECT id, version, deadline FROM online_tables WHERE id IN (" + in + ")", params); });
    for (const auto& r : rows) {
      TableMark m;
      m.version = r[1].Int();
      if (!r[2].null) m.deadline = r[2].Int();
      out[r[0].value] = m;
    }
  }
  return out;
}

// The best `top` ratings and, through `mine`, the caller's own entry even when it is below them.
// `mine` is left untouched for a caller without a rating.
std::vector<RatingEntry> Tables::Ratings(int top, const std::optional<Caller>& caller, std::optional<RatingEntry>* mine) {
  return store_.pool().Run([&](db::Connection& c) {
    std::vector<RatingEntry> out;
    auto entry = [&](const db::Row& r, int64_t rank) {
      RatingEntry e;
      e.rank = rank;
      if (!r[0].null) e.name = r[0].value;
      e.rating = r[1].Int();
      e.matches = r[2].Int();
      e.you = caller && r[3].value == caller->account;
      return e;
    };
    db::Rows rows = c.Exec(
        "SELECT a.name, r.rating, r.matches, r.account_id FROM ratings r JOIN accounts a ON a.id = r.account_id"
        " ORDER BY r.rating DESC, r.account_id DESC LIMIT $1",
        {Param::Int(top)});
    for (size_t i = 0; i < rows.size(); ++i) out.push_back(entry(rows[i], static_cast<int64_t>(i) + 1));
    if (!caller || !mine) return out;
    db::Rows me = c.Exec("SELECT a.name, r.rating, r.matches, r.account_id FROM ratings r JOIN accounts a ON a.id = r.account_id"
                         " WHERE r.account_id = $1",
                         {Param::Text(caller->account)});
    if (me.empty()) return out;
    // Compares rating and account together, the same order as the list above, so ties get the same
    // rank in both: of "a" and "b" at an equal top rating, "b" is first and "a" has one ahead,
    // hence rank 2.
    const int64_t ahead = c.Exec("SELECT count(*) FROM ratings WHERE (rating, account_id) > ($1, $2)",
                                 {Param::Int(me[0][1].Int()), Param::Text(caller->account)})[0][0].Int();
    *mine = entry(me[0], ahead + 1);
    return out;
  });
}

// Reads what is needed to replay one match: seed, first turn and moves in order. Nothing when the
// code or the match number is unknown.
std::optional<Tables::Stored> Tables::StoredMatch(const std::string& code, int64_t number) {
  return store_.pool().Run([&](db::Connection& c) -> std::optional<Stored> {
    db::Rows t = c.Exec(
        "SELECT t.id, t.seed, m.first_turn FROM online_tables t JOIN table_matches m ON m.table_id = t.id"
        " WHERE t.code = $1 AND m.match_no = $2",
        {Param::Text(code), Param::Int(number)});
    if (t.empty()) return std::nullopt;
    Stored s;
    s.seed = static_cast<uint64_t>(t[0][1].Int());
    s.firstTurn = static_cast<int>(t[0][2].Int());
    for (const auto& m : c.Exec("SELECT seat, kind, value, robot FROM table_moves WHERE table_id = $1 AND match_no = $2 ORDER BY n",
                                {Param::Text(t[0][0].value), Param::Int(number)})) {
      s.moves.push_back({static_cast<int>(m[0].Int()), referee::KindOf(m[1].value).value_or(referee::Kind::Bid),
                         static_cast<int>(m[2].Int())});
      // Kept in step with `moves`: entry i tells whether a robot made move i.
      s.byRobot.push_back(m[3].Int() != 0);
    }
    return s;
  });
}

}  // namespace service
