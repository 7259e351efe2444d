#pragma once
// One headless game playing matches at one table in fast-forward: three robots and the
// autoplayer (or the careless user) in the user's seat, the first match launched through the
// lobby's own launch and each further one taken as the result popup's next-match choice, as a
// player launches and continues them. Each match's draws start afresh from the seed and its
// number as it begins, and the deck is put back in hand order, so a match is played the same
// whatever this game played before it: a game can play any run's matches, in any order.
//
// The engine is one per process (its clocks, scenes and the game's controller are shared by
// everything in it), so one process holds one such table; more tables at once are more processes.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "automation/match_blocks.hpp"

namespace automation {

struct FullTableSetup {
  uint64_t seed = 1;
  int64_t boot = 100;
  std::optional<int64_t> chips;  // the user's balance before the first match; none: the profile's
  std::string user = "robot";    // "robot" or "careless"
  std::string dataDir;           // the folder the profile lives in
  bool records = false;          // make each match's log record
  // The matches' chips are worked out elsewhere (they never change how a match is played): a
  // user short of the boot is given chips again rather than sent to the lobby.
  bool neverShort = false;
  std::function<void()> installServices;
};

class FullTable {
 public:
  using Order = BlockPlan::Order;
  explicit FullTable(FullTableSetup setup);
  ~FullTable();
  FullTable(const FullTable&) = delete;
  FullTable& operator=(const FullTable&) = delete;

  enum class Opened { Ok, FolderInUse, Stalled };
  // Boots the game in the data folder and waits for its lobby; problems go to `err`.
  Opened Open(std::ostream& err);
  // The user's balance.
  int64_t chips() const;
  // Plays the match `next` names, and then, each time a match has settled and its result gone
  // to `took`, the one it names next, until it names none. A stop (`stop`) ends the run between
  // matches: a match whose boot is taken is played out. False when a match stalled or no table
  // could be seated (said on `err`).
  bool Play(const std::function<std::optional<Order>()>& next, const std::function<void(PlayedMatch&&)>& took,
            const std::function<bool()>& stop, std::ostream& err);
  bool stalled() const { return stalled_; }
  // The game goes down; the profile is saved on the way.
  void Close();

 private:
  struct Seat;
  FullTableSetup setup_;
  std::unique_ptr<Seat> seat_;
  bool booted_ = false;
  bool stalled_ = false;
};

}  // namespace automation
