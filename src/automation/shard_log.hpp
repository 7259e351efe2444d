#pragma once
// A shard's log: what run it is a part of (its first line), the blocks of its matches as
// AppendBlock writes them, played from every seat that may open each block, and how it ended
// (its last line). `tarnwick simulate merge` reads the shards' logs back into the run's log.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "automation/match_blocks.hpp"

namespace automation {

class MatchLogFile;

// Matches `first` to `last` of shard `shard` (from 1) of `shards`: the run's matches cut into
// that many runs of consecutive matches, as even as can be.
std::pair<int64_t, int64_t> ShardRange(int64_t matches, int shard, int shards);

struct ShardHeader {
  std::string version = TARNWICK_VERSION;  // a version plays its own seeded sequences
  int shard = 1, shards = 1;
  int64_t matches = 0, first = 1, last = 0;
  uint64_t seed = 1;
  int64_t boot = 100;
  int64_t chips = 0;  // the user's before the run's first match
  std::string table, robots, user;

  std::string Line() const;
  // None, with `why`, for a line that is no shard log's first line.
  static std::optional<ShardHeader> Parse(std::string_view line, std::string& why);
  // Both of one run: everything but the shard's own place the same.
  bool SameRun(const ShardHeader& other) const;
};

// How a shard's log ended: its last line.
struct ShardEnd {
  bool complete = false;
  double seconds = 0;
  static bool Is(std::string_view line);
  static std::optional<ShardEnd> Parse(std::string_view line);
  // The last line of the shard log `path`: none for a log cut short (its shard was killed).
  static std::optional<ShardEnd> OfFile(const std::string& path);
};

class ShardLogWriter {
 public:
  // Writes the header as the log's first line.
  ShardLogWriter(MatchLogFile& log, const ShardHeader& header);
  // The next block in match order; false when no more should come (the log lost a line, or
  // the block was cut short).
  bool Block(const BlockResult& b);
  // The last line: whether every block came whole, and the seconds the shard took.
  void End(double seconds);
  // The last match of the blocks that came whole (first - 1 for none).
  int64_t through() const { return through_; }
  // What the shard played.
  void Print(std::ostream& out, double seconds) const;

 private:
  MatchLogFile& log_;
  ShardHeader header_;
  int64_t through_;
  int64_t played_ = 0;
  bool whole_ = true;
  std::string text_;
};

}  // namespace automation
