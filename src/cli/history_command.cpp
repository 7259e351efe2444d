/*
 * Turns the settled matches of a data folder into text, either an aligned table followed by
 * summary lines or CSV. PrintHistory checks the folder, reads the records once and passes them to
 * HistoryTable or HistoryCsv, which only build strings and touch no files. The two formats treat
 * the same record differently: the table makes names and missing bids readable, while the CSV
 * keeps the raw values. Errors go to their own stream, so the output stream carries nothing but
 * the history.
 */
#include "cli/history_command.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/options.hpp"

namespace cli {

namespace {
using match_history::Record;

// Characters of UTF-8 text (its continuation bytes do not count), for lining up columns.
size_t Width(const std::string& s) {
  // An "é" is the two bytes 0xC3 0xA9: the second is a continuation byte, so the letter counts as
  // one column.
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A name as a terminal should show it: no control characters that would break the table.
std::string Printable(const std::string& s) {
  std::string out;
  // The bytes are read as unsigned: as a signed char, each byte of a non-ASCII letter would be
  // below 0x20 and become "?".
  for (unsigned char c : s) out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  return out;
}

// 40 gives "+40", -40 gives "-40" and zero stays "0" without a sign.
std::string Signed(int64_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

std::string CsvField(const std::string& s) {
  // Spaces at either end also call for quotes, since some readers trim them. The empty test comes
  // first because front() and back() need a character.
  if (s.find_first_of(",\"\r\n") == std::string::npos && (s.empty() || (s.front() != ' ' && s.back() != ' ')))
    return s;
  std::string out = "\"";
  // A quote inside the field is doubled: a"b becomes "a""b".
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Bidder(const Record& r) {
  // A negative seat means the record has no bidder.
  if (r.bidder < 0) return "-";
  return Printable(r.bidderName) + " (" + (r.bidder == 0 ? "you" : r.bidder == 2 ? "partner" : "seat " + std::to_string(r.bidder)) + ")";
}
}  // namespace

std::string HistoryTable(const std::vector<Record>& records) {
  if (records.empty()) return "No matches played yet.\n";
  enum Side { L, R };
  const std::vector<std::pair<std::string, Side>> columns = {
      {"#", R},  {"date", L}, {"table", R}, {"bid", R},     {"bidder", L},
      {"us", R}, {"them", R}, {"result", L}, {"net", R}, {"balance", R}};
  // Cells are matched to columns by position, so a column added above needs its cell at the same
  // place in each row.
  std::vector<std::vector<std::string>> rows;
  rows.reserve(records.size() + 1);
  std::vector<std::string> header;
  for (const auto& c : columns) header.push_back(c.first);
  rows.push_back(header);
  for (const Record& r : records)
    rows.push_back({std::to_string(r.seq), r.date, std::to_string(r.boot), r.bid > 0 ? std::to_string(r.bid) : "-",
                    Bidder(r), std::to_string(r.points[0]), std::to_string(r.points[1]), r.won ? "won" : "lost",
                    Signed(r.net), std::to_string(r.balance)});
  std::vector<size_t> widths(columns.size(), 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      // The padding counts characters, not bytes: "us" in a column four wide gets two spaces, put
      // in front when the column is right-aligned.
      const std::string pad(widths[c] - Width(row[c]), ' ');
      if (c) line += "  ";
      line += columns[c].second == R ? pad + row[c] : row[c] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }

  using match_history::Percent;
  out += "\n" + std::to_string(records.size()) + (records.size() == 1 ? " match" : " matches") + "; win rate by table:";
  for (const auto& t : match_history::WinRatesByTable(records))
    out += " " + std::to_string(t.boot) + ": " + std::to_string(Percent(t.won, t.played)) + "% of " +
           std::to_string(t.played) + ";";
  // The semicolon after the last table becomes the end of the line.
  out.back() = '\n';
  const auto c = match_history::CountContracts(records);
  out += "contracts as bidder: " + std::to_string(c.made) + " made of " + std::to_string(c.asBidder) + " (" +
         std::to_string(Percent(c.made, c.asBidder)) + "%); as defender: " + std::to_string(c.defended) +
         " set of " + std::to_string(c.asDefender) + " (" + std::to_string(Percent(c.defended, c.asDefender)) +
         "%)\n";
  return out;
}

// Only the bidder's name can need quoting. No bid and no bidder stay as their numbers here, where
// the table shows "-", and no records give the header alone.
std::string HistoryCsv(const std::vector<Record>& records) {
  std::string out = "seq,date,boot,bid,bidder_seat,bidder_name,user_points,opponent_points,won,net,balance\n";
  for (const Record& r : records)
    out += std::to_string(r.seq) + "," + r.date + "," + std::to_string(r.boot) + "," + std::to_string(r.bid) + "," +
           std::to_string(r.bidder) + "," + CsvField(r.bidderName) + "," + std::to_string(r.points[0]) + "," +
           std::to_string(r.points[1]) + "," + (r.won ? "true" : "false") + "," + std::to_string(r.net) + "," +
           std::to_string(r.balance) + "\n";
  return out;
}

int PrintHistory(const std::string& dataDir, bool csv, std::ostream& out, std::ostream& err) {
  // A folder mistyped is said as such, not shown as a profile that never played.
  struct stat st {};
  const bool there = ::stat(dataDir.c_str(), &st) == 0;
  // errno is kept at once, before writing to the stream can change it.
  const int e = errno;
  if (!there || !S_ISDIR(st.st_mode)) {
    err << "tarnwick: cannot read the data folder " << dataDir << ": "
        << (there ? "it is not a folder" : std::strerror(e)) << "\n";
    return kExitDataFolder;
  }
  // A folder without matches is no error: it prints the table's one sentence, or the CSV header,
  // and ends well.
  const match_history::FolderHistory h = match_history::ReadFolder(dataDir);
  if (!h.error.empty()) {
    err << "tarnwick: " << h.error << "\n";
    return kExitDataFolder;
  }
  out << (csv ? HistoryCsv(h.records) : HistoryTable(h.records));
  return kExitOk;
}

}  // namespace cli
