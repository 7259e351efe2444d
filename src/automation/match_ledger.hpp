#pragma once
// A run's matches taken in match order, however they were played: the user's chips carried from
// each match to the next (a match is played the same whatever the chips, so they are worked out
// here), the log's lines with those chips, and the figures the run prints.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

#include "app/wallet.hpp"
#include "automation/match_blocks.hpp"

namespace automation {

class MatchLogFile;

class MatchLedger {
 public:
  // `wanted` matches at a boot of `boot`, the user holding `chips` before the first; the lines go
  // to `log` when it is given.
  MatchLedger(int64_t wanted, int64_t boot, int64_t chips, MatchLogFile* log = nullptr);
  MatchLedger(const MatchLedger&) = delete;
  MatchLedger& operator=(const MatchLedger&) = delete;

  // The user can pay the first boot.
  bool CanStart() const;
  // The next match in match order. False when it is not counted: no further match was wanted,
  // or it was not opened by the seat the match before handed it to (broken() then says so).
  bool Take(const PlayedMatch& m);
  // A block's matches, as played from the seat this run reaches it with. False when no more is
  // taken after it: the run is over, or the block could not give all its matches (a stop cut it
  // short before the ones this run needs).
  bool TakeBlock(const BlockResult& b);
  // Every match wanted is counted, the user cannot pay the next boot, the log lost a line or
  // the order broke: nothing more is taken.
  bool done() const { return done_; }
  int64_t counted() const { return counted_; }
  int64_t wanted() const { return wanted_; }
  // The seat that opens the next match.
  int opener() const { return opener_; }
  bool stoppedForChips() const { return stoppedForChips_; }
  int64_t chips() const { return wallet_.balance(); }
  int wins() const { return wins_; }
  // Empty, or what broke the order of the matches.
  const std::string& broken() const { return broken_; }

  // The figures: why the run stopped early for chips, the careless user's gestures (`careless`),
  // the summary, and, for a run `stopped` before its end, that the figures are partial.
  void Print(std::ostream& out, double seconds, bool careless, bool stopped) const;

 private:
  int64_t wanted_;
  int64_t boot_;
  MatchLogFile* log_;
  PlayerDetail user_;
  economy::Wallet wallet_{[this]() -> PlayerDetail& { return user_; }, nullptr, false};
  int64_t counted_ = 0;
  int opener_ = 0;
  bool done_ = false;
  bool stoppedForChips_ = false;
  std::string broken_;
  int wins_ = 0;
  int64_t refused_ = 0;
  int64_t gestures_ = 0;
  int64_t pointsA_ = 0, pointsB_ = 0;
  std::map<int, int64_t> bids_;
  std::string tail_;
};

void NoMatchForChips(std::ostream& out, int64_t chips, int64_t boot);

}  // namespace automation
