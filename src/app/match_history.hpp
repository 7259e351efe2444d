#pragma once
// The history of settled matches: one record a match, kept in "history.jsonl" of the data
// folder (one JSON object a line, oldest first, at most kMaxRecords), and the figures the
// profile's History page and `tarnwick history` show from it.
//
// A record reaches the store with the chips it settled, in one write of prefs.json: there the
// ledger ("matchHistory") holds the number of the last settled match and the records not yet
// filed. The history file is replaced atomically after that write, so it never holds a match
// the stored profile has not settled; a kill between the two writes leaves the records in the
// ledger, and the next start files them. A record is filed once: its number is above the
// file's last.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace match_history {

inline constexpr size_t kMaxRecords = 1000;
// Far above what kMaxRecords records of the game take (about 200 bytes each).
inline constexpr size_t kMaxFileBytes = size_t{1} << 20;
inline constexpr size_t kMaxNameBytes = 64;  // of a bidder's name, as recorded
inline constexpr const char* kFileName = "history.jsonl";
inline constexpr const char* kLedgerKey = "matchHistory";

struct Record {
  uint64_t seq = 0;  // 1 for the profile's first settled match, one more for each after it
  std::string date;  // local "YYYY-MM-DD HH:MM:SS" of the settlement
  int64_t boot = 0;  // the table's stake
  int bid = 0;       // the contract, 0 when it is not known
  int bidder = -1;   // its seat: 0 the user, 2 the partner, 1 and 3 the opponents; -1 not known
  std::string bidderName;
  int points[2] = {0, 0};  // the user's partnership's, the opponents'
  bool won = false;        // the user's partnership won
  int64_t net = 0;         // the chips after the settlement less those before the boot
  int64_t balance = 0;     // the chips after the settlement
  friend bool operator==(const Record&, const Record&) = default;
};

// What the table knows of a match as its result is declared; the settlement adds the chips.
struct Outcome {
  int bid = 0;
  int bidder = -1;
  std::string bidderName;
  int points[2] = {0, 0};
};

// One compact JSON object, no line break.
std::string ToJson(const Record& r);
// The file's text: a line for each record.
std::string ToLines(const std::vector<Record>& records);
struct Parsed {
  std::vector<Record> records;
  std::string problem;  // empty when every line was a record, numbered above the one before
};
Parsed ParseLines(std::string_view text);

// The ledger kept with the profile.
struct Ledger {
  uint64_t last = 0;  // the number of the last settled match
  std::vector<Record> unfiled;
};
std::string ToJson(const Ledger& ledger);
// nullopt when the text is not a ledger; empty text is an empty ledger.
std::optional<Ledger> ParseLedger(std::string_view text);

// Appends the records numbered above `into`'s last, in order, dropping the oldest beyond
// kMaxRecords; how many were appended.
size_t Merge(std::vector<Record>& into, const std::vector<Record>& newer);

// The history as the game keeps it while it runs.
class History {
 public:
  // Reads the file at `path` and files what `ledgerText` holds that the file does not. A file
  // that is not a history, or too large, is moved aside and a new one begun; one that cannot be
  // opened as a file (a link, a FIFO, no permission) is left as it is and not written this run.
  void Open(const std::string& path, const std::string& ledgerText);
  // The contract and points of the match about to be settled; the next Settle takes them.
  void Declare(const Outcome& outcome);
  // Records a settled match (what was declared for it, if anything); it reaches the store with
  // the next save of the profile.
  const Record& Settle(int64_t boot, bool won, int64_t net, int64_t balance);
  // What the profile's save puts under kLedgerKey.
  std::string LedgerText() const;
  // Writes the records not yet filed, once the profile that settled them is stored; true when
  // nothing is left to file.
  bool File();

  const std::vector<Record>& records() const { return records_; }
  size_t unfiled() const { return unfiled_; }

 private:
  std::string path_;
  std::vector<Record> records_;  // oldest first; the newest `unfiled_` are not in the file yet
  size_t unfiled_ = 0;
  uint64_t last_ = 0;
  bool writable_ = true;
  std::optional<Outcome> declared_;
};

// Reads a data folder's history without changing anything in it: the file and the ledger of
// its prefs.json, merged. `error` names the file that could not be read.
struct FolderHistory {
  std::vector<Record> records;
  std::string error;
};
FolderHistory ReadFolder(const std::string& folder);

// The figures of the History page.
// The balances after the last `count` matches, oldest first.
std::vector<int64_t> LastBalances(const std::vector<Record>& records, size_t count = 100);
struct TableRate {
  int64_t boot = 0;
  int played = 0;
  int won = 0;
  friend bool operator==(const TableRate&, const TableRate&) = default;
};
// One entry a stake played, lowest stake first.
std::vector<TableRate> WinRatesByTable(const std::vector<Record>& records);
struct Contracts {
  int asBidder = 0;    // matches the user's partnership bid
  int made = 0;        // of those, contracts made
  int asDefender = 0;  // matches the opponents bid
  int defended = 0;    // of those, contracts the user's partnership set
  friend bool operator==(const Contracts&, const Contracts&) = default;
};
Contracts CountContracts(const std::vector<Record>& records);
// Whole percent, rounded down; 0 of nothing is 0.
int Percent(int part, int whole);

}  // namespace match_history
