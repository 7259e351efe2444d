#pragma once
// `tarnwick history`: the settled matches of a data folder, as a table or as CSV. It reads only,
// and takes no lock: the game may be playing on the folder meanwhile (its files are replaced
// whole, so what is read is one save or the next).
#include <iosfwd>
#include <string>
#include <vector>

#include "app/match_history.hpp"

namespace cli {

// The readable table, a line for each match, then the win rates and the contracts.
std::string HistoryTable(const std::vector<match_history::Record>& records);
// A header row, then a row for each match (RFC 4180 quoting).
std::string HistoryCsv(const std::vector<match_history::Record>& records);

// Prints the history of `dataDir`; the exit status (kExitDataFolder, with a sentence on `err`,
// when the folder or its history cannot be read).
int PrintHistory(const std::string& dataDir, bool csv, std::ostream& out, std::ostream& err);

}  // namespace cli
