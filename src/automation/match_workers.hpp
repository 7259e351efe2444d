#pragma once
// A run's blocks of matches (automation/match_blocks.hpp) played by several workers at once and
// handed back in match order: threads for the rules-only table, which keeps nothing shared, and
// processes for the full table, whose engine is one per process.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "automation/match_blocks.hpp"

namespace automation {

// The cores this process may run on.
int EveryCore();

// Takes each block in match order; false when no more are wanted.
using BlockSink = std::function<bool(BlockResult&&)>;
// One worker's way to play a match: a new one for each worker, used by that worker alone.
using MatchPlayer = std::function<PlayedMatch(const BlockPlan::Order&)>;

// Plays `blocks` on `jobs` threads, each with a player from `makePlayer`, and hands them to
// `sink` in order. Once `stop` says so no block is begun, and those under way end after the
// match under way: the first of them cut short is the last handed on. At most a few blocks
// a thread are held ahead of the one `sink` waits for.
void PlayOnThreads(const std::vector<BlockRequest>& blocks, int jobs,
                   const std::function<MatchPlayer()>& makePlayer, const BlockSink& sink,
                   const std::function<bool()>& stop);

// Plays `blocks` in `jobs` worker processes and hands them to `sink` in order. Worker k runs
// `command` with "--data-dir", `dataDirs[k]` after it, and is served as ServeBlocks serves. A
// stop is passed on to the workers, which cut their blocks short after the match under way.
// False when a worker failed (said on `err`).
bool PlayInProcesses(const std::vector<BlockRequest>& blocks, const std::vector<std::string>& command,
                     const std::vector<std::string>& dataDirs, const BlockSink& sink,
                     const std::function<bool()>& stop, std::ostream& err);

// One table's side of playing blocks: the matches of each block in turn, each block handed on as
// it is done, the next one fetched when it is. For a table that asks for its next match.
class BlockRunner {
 public:
  // `nextBlock`: the next block to play, or none; `done`: takes a block, false when no more are
  // wanted; `stop`: once it says so, the block under way is handed on as it is and none begun.
  BlockRunner(std::function<std::optional<BlockRequest>()> nextBlock, std::function<bool(BlockResult&&)> done,
              std::function<bool()> stop);
  // The next match to play, or none: the blocks are all played, or no more are wanted.
  std::optional<BlockPlan::Order> Next();
  // What came of the match Next() named.
  void Took(PlayedMatch&& m);
  // The block under way, if any, handed on as far as it was played (a stop between two matches).
  void Finish();

 private:
  void Hand();
  std::function<std::optional<BlockRequest>()> nextBlock_;
  std::function<bool(BlockResult&&)> done_;
  std::function<bool()> stop_;
  std::optional<BlockPlan> plan_;
  bool wanted_ = true;
};

// A worker process's side: reads block requests from `in` ("INDEX FIRST COUNT START", one a
// line), plays each with `play` (which asks its `next` for the matches to play and hands each
// result to `took`, returning false if it could not play), and writes each block to `out` as
// AppendBlock writes it. Ends at the end of `in`, at a stop, or when `out` is gone. False when
// `play` failed.
using BlockTable = std::function<bool(const std::function<std::optional<BlockPlan::Order>()>& next,
                                      const std::function<void(PlayedMatch&&)>& took)>;
bool ServeBlocks(int in, int out, const BlockTable& play, const std::function<bool()>& stop);

}  // namespace automation
