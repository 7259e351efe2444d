#pragma once
// Online tables: private tables opened by an account and joined with a code, whose matches
// the service deals and referees. A table lives in the store as its settings, its members and
// each match's list of moves; any process rebuilds a match from the moves (and keeps the last
// one it built per table), so no process holds a table of its own. Time is judged by the clock
// it is given (the store's, in service): a decision a player lets pass, or a seat whose player
// is gone, is played by a robot until the player shows up again.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/referee.hpp"
#include "service/store.hpp"

namespace service {

// An answer of the tables: an HTTP status with its JSON body.
struct TableAnswer {
  int status = 200;
  nlohmann::json body;
};

struct TableSettings {
  std::optional<int64_t> turnMs;
  std::optional<referee::RobotLevel> robots;
};

// A table's place in the order of changes, and when its awaited decision falls to a robot.
struct TableMark {
  int64_t version = 0;
  std::optional<int64_t> deadline;
};

struct RatingEntry {
  int64_t rank = 0;
  std::optional<std::string> name;
  int64_t rating = 0;
  int64_t matches = 0;
  bool you = false;
};

class Tables {
 public:
  static constexpr int64_t kDefaultTurnMs = 30'000;
  static constexpr int64_t kMinTurnMs = 15'000;
  static constexpr int64_t kMaxTurnMs = 120'000;
  // A seat whose player has sent nothing for this long (a waiting request comes at least every
  // kMaxWaitMs) has lost its connection.
  static constexpr int64_t kGoneMs = 45'000;
  static constexpr int64_t kMaxWaitMs = 20'000;
  // A look at the table writes the member's presence when it is older than this.
  static constexpr int64_t kSeenRefreshMs = 5'000;
  static constexpr int kCodeLength = 6;
  static constexpr int kMaxMembers = 12;
  static constexpr int64_t kStartRating = 1500;
  static constexpr int kRatingK = 32;

  explicit Tables(Store& store) : store_(store) {}

  TableAnswer Open(const Caller& caller, const TableSettings& settings, int64_t now);
  TableAnswer Join(const Caller& caller, const std::string& code, int64_t now);
  // The opener seats members (by number, nothing for a robot) and may change the settings,
  // while no match is in play.
  TableAnswer Seat(const Caller& caller, const std::string& code, const std::vector<std::optional<int>>& seats,
                   const TableSettings& settings, int64_t now);
  TableAnswer Deal(const Caller& caller, const std::string& code, int64_t now);
  // The table as the caller may see it. `returning`: the caller looks at the table afresh (not a
  // waiting request's next answer), which gives a seat a robot played back to its player.
  TableAnswer View(const Caller& caller, const std::string& code, bool returning, int64_t now);
  TableAnswer Move(const Caller& caller, const std::string& code, referee::Kind kind, int value, int64_t now);
  TableAnswer Leave(const Caller& caller, const std::string& code, int64_t now);

  // The table of `code`'s id, when there is one and the caller is a member.
  std::optional<std::string> MemberOf(const Caller& caller, const std::string& code);
  // The marks of these tables (by id) as the store holds them now.
  std::map<std::string, TableMark> Marks(const std::vector<std::string>& ids);

  // The rating board: the top entries, and the caller's own row when it has played.
  std::vector<RatingEntry> Ratings(int top, const std::optional<Caller>& caller, std::optional<RatingEntry>* mine);

  // Every move of match `number` of the table of `code`, as stored: what a replay starts from.
  struct Stored {
    uint64_t seed = 0;
    int firstTurn = 0;
    std::vector<referee::Move> moves;
    std::vector<bool> byRobot;  // beside each move: a robot made it
  };
  std::optional<Stored> StoredMatch(const std::string& code, int64_t number);

 private:
  struct Loaded;
  std::optional<Loaded> Load(db::Connection& c, const std::string& code, bool forUpdate);
  // Nothing for Drive to do at `now`: no robot's move is due.
  static bool Settled(const Loaded& t, int64_t now);
  // Robots play every decision that is not a present player's, from `now`.
  void Drive(db::Connection& c, Loaded& t, int64_t now);
  void Append(db::Connection& c, Loaded& t, const referee::Move& move, bool robot, int64_t now);
  void Save(db::Connection& c, Loaded& t, int64_t now);
  void Judge(db::Connection& c, Loaded& t, int64_t now);
  nlohmann::json Describe(const Loaded& t, int member, int64_t now) const;
  std::shared_ptr<const referee::Game> Cached(const std::string& id, int64_t number, int64_t moves);
  void Keep(const std::string& id, const referee::Game& game);
  TableAnswer Change(const Caller& caller, const std::string& code, int64_t now,
                     const std::function<std::optional<TableAnswer>(db::Connection&, Loaded&, int member)>& change);

  Store& store_;
  std::mutex cacheMutex_;
  std::map<std::string, std::shared_ptr<const referee::Game>> cache_;
};

}  // namespace service
