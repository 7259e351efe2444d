#pragma once
// A run's matches played apart and put together again. Each match's draws come from the seed and
// its number (automation/match_streams.hpp), and its chips never change how it is played; the
// one thing a match hands the next is who opens it (the seat that took, or led, its last
// trick). So a run is cut into blocks of consecutive matches, and a block whose first opener is
// not known yet (the block before it is still being played, elsewhere) is played from every seat
// that may open it: once from one seat to its end, and from each other seat only until that
// chain hands a match to the same seat as the first chain does at that number, for from there
// on the two chains are the same matches. That takes a few matches more a block, and puts the
// blocks together, in order, into exactly the run one table plays match after match.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace automation {

// What the figures and the log keep of one match.
struct PlayedMatch {
  int firstTurn = 0;      // the seat that opened it
  int nextFirstTurn = 0;  // the seat that opens the match after it
  bool userTeamWon = false;
  std::array<int, 2> points{};
  int highestBid = 0;
  int refused = 0;   // moves the rules refused while it was played
  int gestures = 0;  // the careless user's gestures while it was played
  // Its log line without the "chips" that end it (the chips depend on the matches before it,
  // and are written in when the matches are put in order); empty without a log.
  std::string record;
};

// `record`: a match log's line (MatchLog's JSON object, "chips" last) made chip-free.
std::string WithoutChips(std::string_view line);
// The log line of `record` with the user's chips before the boot and after the settlement.
std::string WithChips(std::string_view record, int64_t before, int64_t after);
// What WithChips puts after the record's fields: `,"chips":[before,after]}`.
void AppendChips(std::string& out, int64_t before, int64_t after);

struct BlockRequest {
  int64_t index = 0;   // its place among the run's blocks, from 0
  int64_t first = 1;   // the number of its first match
  int64_t count = 0;   // its matches
  int start = -1;      // the seat that opens its first match when that is known, else -1
};

// A run's matches `first` to `last` in blocks of at most `size` (the first block of a run, the
// one that starts at match 1, is opened by seat 0, as a new table is).
std::vector<BlockRequest> CutIntoBlocks(int64_t first, int64_t last, int64_t size);

struct BlockResult {
  BlockRequest request;
  int mainStart = 0;             // the seat that opened `main`
  std::vector<PlayedMatch> main; // from mainStart, as far as it was played
  // For every other seat: the matches from that seat on, until one hands the next match to the
  // same seat as main's match of the same number does (`rejoins` then), else to the block's end.
  std::array<std::vector<PlayedMatch>, 4> detours;
  std::array<bool, 4> rejoins{};
  bool complete = false;  // every chain played out; false when a stop cut the block short

  // The block's matches for a run that reaches it with `opener` to open its first match: as
  // many of its first matches as were played (all of them for a complete block).
  std::vector<const PlayedMatch*> From(int opener) const;
};

// Which match a worker plays next for one block, and what came of each.
class BlockPlan {
 public:
  explicit BlockPlan(const BlockRequest& request);
  struct Order {
    int64_t number;
    int firstTurn;
  };
  // The next match to play, or none once the block is played out.
  std::optional<Order> Next() const;
  // What came of the match Next() named.
  void Took(PlayedMatch match);
  // The block so far (complete once Next() names nothing).
  BlockResult Finish() &&;

 private:
  void Advance();
  BlockResult result_;
  int chain_ = -1;  // -1: main; else the seat of the detour under way; 4: done
};

// The text of a block, as a shard log keeps it and a worker process hands it back: one line
// saying what it holds, then one line a match, main's first and then each detour's.
void AppendBlock(const BlockResult& block, std::string& out);

// Reads blocks back from the text AppendBlock wrote, a line or a piece at a time.
class BlockReader {
 public:
  // One line, without its newline; false when it cannot be a block's line (error() says why).
  bool Line(std::string_view line);
  // Text as it comes from a pipe: any piece of it.
  bool Feed(std::string_view text);
  // The next block whose every line has come, in the order they were written.
  std::optional<BlockResult> Take();
  // Some of a block's text has come, but not all of it.
  bool Pending() const { return !partial_.empty() || header_.has_value(); }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& why);
  std::string partial_;  // a line whose newline has not come yet
  std::optional<BlockResult> header_;
  std::array<size_t, 5> wanted_{};  // the lines still to come for main and each detour
  std::deque<BlockResult> ready_;
  std::string error_;
};

}  // namespace automation
