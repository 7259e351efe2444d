#pragma once
// One JSON object per match: the deal, the bids, every trick and the settlement, enough to
// replay a match and check it against the rules. The table and the rules-only simulation feed
// it the same reports, so the two write the same lines.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "model/match_events.hpp"

namespace automation {

class MatchLog : public MatchObserver {
 public:
  explicit MatchLog(uint64_t seed) : seed_(seed) {}
  // Called with each finished match's record.
  std::function<void(const nlohmann::ordered_json&)> onMatch;

  void OnMatchStart(int64_t boot, int64_t chipsBefore, int firstTurn) override;
  void OnDealt(const model::Match& m) override;
  void OnBid(int seat, int bid) override;
  void OnHiddenTrump(const model::Match& m) override;
  void OnTrickStart(int leader) override;
  void OnCardPlayed(int seat, model::Card card) override;
  void OnRevealAsked(int seat, const model::Trick& table) override;
  void OnTrickCollected(int winner, int points) override;
  void OnResult(const model::Match& m) override;
  void OnSettled(int64_t chipsAfter) override;

  int matches() const { return count_; }
  // The next match's number in its run, when it is not the one after the last (the matches of
  // a run played apart).
  void NumberNext(int64_t number) { next_ = number; }

 private:
  nlohmann::ordered_json& Trick();
  uint64_t seed_;
  int count_ = 0;
  int64_t next_ = 1;
  nlohmann::ordered_json current_;
  bool trickOpen_ = false;
};

// The file the match lines go to. Every step that can lose a line is checked (each write, the
// last flush, the sync to the disk, the close): a log that is short of a line is no record of
// the run. After the first failure nothing more is written, and error() says what failed.
class MatchLogFile {
 public:
  MatchLogFile() = default;
  MatchLogFile(const MatchLogFile&) = delete;
  MatchLogFile& operator=(const MatchLogFile&) = delete;
  ~MatchLogFile();

  // Creates or empties `path` for writing.
  bool Open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // One line; false once anything has failed.
  bool WriteLine(std::string_view line);
  // Whole lines, each with its newline.
  bool WriteText(std::string_view text);
  // Writes what is held, syncs a regular file to the disk and closes; false if any of it failed.
  bool Close();
  bool ok() const { return error_.empty(); }
  // "cannot write the log FILE: reason", or empty.
  const std::string& error() const { return error_; }

 private:
  bool Flush();
  void Fail(int err);
  int fd_ = -1;
  std::string path_;
  std::string pending_;
  std::string error_;
};

}  // namespace automation
