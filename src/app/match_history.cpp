/*
 * Turns settled matches into JSON lines and back, holds the running list of them, and works out
 * the figures shown from it. History keeps a single vector whose last unfiled_ entries are the
 * ones the file lacks; Settle grows that tail, LedgerText copies it out, and File empties it by
 * rewriting the whole file. Open comes first, because it resets the object. Declare goes before
 * the Settle it belongs to, and the ledger text must be stored before File runs, since afterwards
 * the tail is empty. Reading is strict: one bad record refuses the whole text.
 */
#include "app/match_history.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "app/profile.hpp"
#include "engine/clock.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"

namespace match_history {

namespace {
using Json = nlohmann::ordered_json;
namespace Files = engine::Files;
namespace Log = engine::Log;

// The most points a partnership can hold: every card's and the last trick's.
constexpr int kMaxPoints = 29;

// FromJson requires each key written here and accepts no other spelling, so the two must change
// together. A new key that FromJson demands would also make files already written unreadable.
Json ToJsonValue(const Record& r) {
  Json j = Json::object();
  j["seq"] = r.seq;
  j["date"] = r.date;
  j["boot"] = r.boot;
  j["bid"] = r.bid;
  j["bidder"] = r.bidder;
  j["bidder_name"] = r.bidderName;
  j["score"] = Json::array({r.points[0], r.points[1]});
  j["won"] = r.won;
  j["net"] = r.net;
  j["balance"] = r.balance;
  return j;
}

std::string Dump(const Json& j) {
  // A name typed with bytes that are not UTF-8 must not stop the save: they become U+FFFD.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A whole number in [lo, hi], or nothing.
bool InRange(const Json& v, int64_t lo, int64_t hi, int64_t& out) {
  // Signed and unsigned integers both pass; 16.0 and "16" do not, as JSON floats and strings are
  // other kinds.
  if (!v.is_number_integer()) return false;
  // The parser keeps non-negative numbers as unsigned, and one above INT64_MAX would turn negative
  // when read as int64_t. It is refused before the conversion.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
  out = v.get<int64_t>();
  return out >= lo && out <= hi;
}
// Leaves `out` as it was when the key is absent or its value is refused. The cast to T is not
// checked, so a caller must pass bounds that T can hold.
template <class T>
bool Whole(const Json& j, const char* key, int64_t lo, int64_t hi, T& out) {
  auto it = j.find(key);
  int64_t v = 0;
  if (it == j.end() || !InRange(*it, lo, hi, v)) return false;
  out = static_cast<T>(v);
  return true;
}

// The record an object holds, or the first field that is not one of a record.
std::optional<Record> FromJson(const Json& j, std::string& problem) {
  using profile_limits::kMaxBoot, profile_limits::kMaxChips;
  Record r;
  auto fail = [&](const char* field) {
    problem = std::string("\"") + field + "\" is missing or out of range";
    return std::nullopt;
  };
  if (!j.is_object()) {
    problem = "not a JSON object";
    return std::nullopt;
  }
  if (!Whole(j, "seq", 1, INT64_MAX, r.seq)) return fail("seq");
  auto date = j.find("date");
  if (date == j.end() || !date->is_string() || !engine::ParseDateTime(date->get<std::string>())) return fail("date");
  r.date = date->get<std::string>();
  if (!Whole(j, "boot", 0, kMaxBoot, r.boot)) return fail("boot");
  // A contract is 16 to 28, or 0 for one not known: 0 and 16 pass, while 15 is refused by the
  // second test although it lies within the range.
  if (!Whole(j, "bid", 0, 28, r.bid) || (r.bid != 0 && r.bid < 16)) return fail("bid");
  if (!Whole(j, "bidder", -1, 3, r.bidder)) return fail("bidder");
  auto name = j.find("bidder_name");
  if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().size() > kMaxNameBytes)
    return fail("bidder_name");
  r.bidderName = name->get<std::string>();
  auto score = j.find("score");
  if (score == j.end() || !score->is_array() || score->size() != 2) return fail("score");
  for (size_t t = 0; t < 2; ++t) {
    int64_t p = 0;
    if (!InRange((*score)[t], 0, kMaxPoints, p)) return fail("score");
    r.points[t] = static_cast<int>(p);
  }
  auto won = j.find("won");
  if (won == j.end() || !won->is_boolean()) return fail("won");
  r.won = won->get<bool>();
  // A lost match has a negative net, so the range runs below zero, unlike that of the balance.
  if (!Whole(j, "net", -kMaxChips, kMaxChips, r.net)) return fail("net");
  if (!Whole(j, "balance", 0, kMaxChips, r.balance)) return fail("balance");
  return r;
}

// Records in order of their numbers, or why not.
bool ReadRecords(const Json& list, std::vector<Record>& out, std::string& problem) {
  // Numbers must rise strictly but may leave gaps: 3, 5, 9 is accepted, 3, 3 is not. On failure
  // `out` keeps the records read so far, so a caller must discard them, as ParseLines and
  // ParseLedger do.
  for (size_t i = 0; i < list.size(); ++i) {
    auto r = FromJson(list[i], problem);
    if (!r) {
      problem = "record " + std::to_string(i + 1) + ": " + problem;
      return false;
    }
    if (!out.empty() && r->seq <= out.back().seq) {
      problem = "record " + std::to_string(i + 1) + " is not numbered after the one before";
      return false;
    }
    out.push_back(std::move(*r));
  }
  return true;
}

// Drops from the front, where the oldest are: of 1003 records the first 3 go. Positions shift, so
// indexes and references into the vector do not survive a drop.
void Bound(std::vector<Record>& records) {
  if (records.size() > kMaxRecords)
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() - kMaxRecords));
}

// Cut at a character's start, so a long name stays UTF-8.
std::string Shortened(const std::string& name) {
  // FromJson refuses a longer name, and with it the whole file, so the cut has to happen before
  // the record is stored.
  if (name.size() <= kMaxNameBytes) return name;
  // Starts at the first byte that would be cut off and steps back while it is a UTF-8 continuation
  // byte. With a two-byte character at bytes 63 and 64, end goes from 64 to 63 and the character
  // is left out whole.
  size_t end = kMaxNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The folder of "a/b.jsonl" is "a"; a bare file name belongs to the current folder, ".".
std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}
}  // namespace

std::string ToJson(const Record& r) { return Dump(ToJsonValue(r)); }

std::string ToLines(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) out += ToJson(r) + "\n";
  return out;
}

Parsed ParseLines(std::string_view text) {
  Parsed out;
  Json list = Json::array();
  size_t at = 0, line = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its line break. It then ends at the end of the text, and `at` moves
    // one past that, which stops the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view one = text.substr(at, end - at);
    at = end + 1;
    ++line;
    // Blank lines are passed over but still counted, so a line number in `problem` matches the
    // text. The numbers ReadRecords reports count records only.
    if (one.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // One record is flat: anything nested deeper is nobody's record, and is not parsed.
    if (engine::PlayerPrefs::NestsTooDeep(one)) {
      out.problem = "line " + std::to_string(line) + " nests too deep";
      break;
    }
    Json j = Json::parse(one, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
      out.problem = "line " + std::to_string(line) + " is not JSON";
      break;
    }
    list.push_back(std::move(j));
  }
  if (out.problem.empty()) ReadRecords(list, out.records, out.problem);
  // All or nothing: records before the bad one are dropped too, so a caller never takes part of a
  // history for the whole.
  if (!out.problem.empty()) {
    out.records.clear();
    return out;
  }
  Bound(out.records);
  return out;
}

std::string ToJson(const Ledger& ledger) {
  Json j = Json::object();
  j["last"] = ledger.last;
  Json list = Json::array();
  for (const Record& r : ledger.unfiled) list.push_back(ToJsonValue(r));
  j["unfiled"] = std::move(list);
  return Dump(j);
}

std::optional<Ledger> ParseLedger(std::string_view text) {
  Ledger ledger;
  if (text.empty()) return ledger;
  if (engine::PlayerPrefs::NestsTooDeep(text)) return std::nullopt;
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  if (!Whole(j, "last", 0, INT64_MAX, ledger.last)) return std::nullopt;
  auto list = j.find("unfiled");
  if (list == j.end() || !list->is_array() || list->size() > kMaxRecords) return std::nullopt;
  std::string problem;
  if (!ReadRecords(*list, ledger.unfiled, problem)) return std::nullopt;
  // An unfiled record numbered above `last` contradicts the ledger: with last 7 and a record 8,
  // the next settlement could be given 8 again.
  if (!ledger.unfiled.empty() && ledger.unfiled.back().seq > ledger.last) return std::nullopt;
  return ledger;
}

// Skipping what is already there makes a repeated merge harmless to the numbering: into a list
// ending at 5, the records 5, 6, 7 add only 6 and 7. This covers a ledger stored before its
// records were filed and not rewritten since.
size_t Merge(std::vector<Record>& into, const std::vector<Record>& newer) {
  size_t appended = 0;
  for (const Record& r : newer) {
    if (!into.empty() && r.seq <= into.back().seq) continue;
    into.push_back(r);
    ++appended;
  }
  Bound(into);
  // Bound may have dropped some of the records just appended. The count is capped so that it still
  // describes a tail of `into`.
  return std::min(appended, into.size());
}

void History::Open(const std::string& path, const std::string& ledgerText) {
  *this = History{};
  path_ = path;
  Files::RemoveStaleTemporaries(path);
  Files::ReadResult read = Files::Read(path, kMaxFileBytes);
  switch (read.status) {
    case Files::ReadStatus::Missing:
      break;
    case Files::ReadStatus::Ok: {
      Parsed parsed = ParseLines(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
      // An empty result from MoveAside turns writing off, so that File cannot replace the
      // unreadable file with a new history.
      if (parsed.problem.empty())
        records_ = std::move(parsed.records);
      else
        writable_ = !Files::MoveAside(path, "not-history", "is not a readable match history (" + parsed.problem + ")")
                         .empty();
      break;
    }
    case Files::ReadStatus::TooLarge:
      writable_ = !Files::MoveAside(path, "too-large", "is too large for a match history (" + read.why + ")").empty();
      break;
    case Files::ReadStatus::NotRegular:
    case Files::ReadStatus::Failed:
      // Not ours to move or replace: the matches of this run stay in the ledger until a run
      // can file them.
      Log::Warning("not reading the match history " + path + ": " + read.why + "; it is not written this run");
      writable_ = false;
      break;
  }
  // The merged records sit at the end of records_, so the count Merge returns is exactly the
  // length of the unfiled tail. Records the file already had are not counted.
  if (auto ledger = ParseLedger(ledgerText)) {
    last_ = ledger->last;
    unfiled_ = Merge(records_, ledger->unfiled);
  } else {
    // LedgerText will from now on give a new ledger without this text, so a copy is put beside the
    // history first.
    const std::string kept = Files::KeepCopy(Folder(path) + "/" + kLedgerKey, ledgerText, "not-ledger");
    Log::Error("the stored ledger of the match history could not be read; " +
               (kept.empty() ? std::string("it could not be kept") : "kept in " + kept));
  }
  // Numbering goes on from whichever source is ahead. If the ledger was unreadable and the file
  // ends at 40, last_ rises from 0 to 40 and the next match gets 41; a lower number would be
  // skipped by Merge.
  if (!records_.empty()) last_ = std::max(last_, records_.back().seq);
  // The profile holds these matches settled and the file does not yet: a run ended between
  // the two writes.
  if (unfiled_ > 0 && File()) Log::Info("filed " + path + " the matches a run ended before filing");
}

// A second declaration before the settlement replaces the first.
void History::Declare(const Outcome& outcome) { declared_ = outcome; }

// The reference returned points into records_ and holds only until the next Settle or Open.
const Record& History::Settle(int64_t boot, bool won, int64_t net, int64_t balance) {
  Record r;
  r.seq = ++last_;
  r.date = engine::FormatDateTime(engine::LocalClock::Now());
  r.boot = boot;
  // With nothing declared the record keeps bid 0 and bidder -1, the values for a contract not
  // known, and CountContracts leaves it out.
  if (declared_) {
    r.bid = declared_->bid;
    r.bidder = declared_->bidder;
    r.bidderName = Shortened(declared_->bidderName);
    r.points[0] = declared_->points[0];
    r.points[1] = declared_->points[1];
  }
  // Cleared so that a later match settled without a declaration does not inherit this contract.
  declared_.reset();
  r.won = won;
  r.net = net;
  r.balance = balance;
  records_.push_back(std::move(r));
  ++unfiled_;
  Bound(records_);
  // While filing keeps failing, the whole list can be unfiled: 1000 records and one more make
  // 1001, Bound cuts the list to 1000, and the count must follow. LedgerText steps back from the
  // end by this number and would otherwise start before the first record.
  unfiled_ = std::min(unfiled_, records_.size());
  return records_.back();
}

std::string History::LedgerText() const {
  Ledger ledger;
  ledger.last = last_;
  ledger.unfiled.assign(records_.end() - static_cast<std::ptrdiff_t>(unfiled_), records_.end());
  return ToJson(ledger);
}

bool History::File() {
  if (unfiled_ == 0) return true;
  if (!writable_ || path_.empty()) return false;
  // The whole list is written, not just the tail, because Bound may have dropped old records from
  // the front. After a failed write unfiled_ stands, so a later call tries again.
  if (!Files::WriteAtomic(path_, ToLines(records_))) return false;
  unfiled_ = 0;
  return true;
}

FolderHistory ReadFolder(const std::string& folder) {
  FolderHistory out;
  const std::string path = folder + "/" + kFileName;
  Files::ReadResult read = Files::Read(path, kMaxFileBytes);
  if (read.status == Files::ReadStatus::Ok) {
    Parsed parsed = ParseLines(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
    if (!parsed.problem.empty()) {
      out.error = path + " is not a readable match history (" + parsed.problem + ")";
      return out;
    }
    // A missing file is no error: the first matches may so far be in the ledger alone, which is
    // read next.
    out.records = std::move(parsed.records);
  } else if (read.status != Files::ReadStatus::Missing) {
    out.error = "cannot read " + path + ": " + read.why;
    return out;
  }
  // The ledger holds what a run settled and did not live to file. A store the game would not
  // read holds no ledger it would file either.
  Files::ReadResult prefs = Files::Read(folder + "/prefs.json", engine::PlayerPrefs::kMaxFileBytes);
  if (prefs.status != Files::ReadStatus::Ok) return out;
  const std::string_view text(reinterpret_cast<const char*>(prefs.bytes.data()), prefs.bytes.size());
  if (engine::PlayerPrefs::NestsTooDeep(text)) return out;
  Json store = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (store.is_discarded() || !store.is_object()) return out;
  auto key = store.find(kLedgerKey);
  // The ledger is stored as a string within the store's JSON, so its text is parsed a second time
  // by ParseLedger.
  if (key == store.end() || !key->is_string()) return out;
  if (auto ledger = ParseLedger(key->get<std::string>())) Merge(out.records, ledger->unfiled);
  return out;
}

std::vector<int64_t> LastBalances(const std::vector<Record>& records, size_t count) {
  // Sizes are unsigned, so subtracting without the comparison would wrap for a short list: 3
  // records with count 100 start at 0, 250 records start at 150.
  const size_t from = records.size() > count ? records.size() - count : 0;
  std::vector<int64_t> out;
  out.reserve(records.size() - from);
  for (size_t i = from; i < records.size(); ++i) out.push_back(records[i].balance);
  return out;
}

std::vector<TableRate> WinRatesByTable(const std::vector<Record>& records) {
  // The map is ordered by stake, which gives the result its order without a sort.
  std::map<int64_t, TableRate> byBoot;
  for (const Record& r : records) {
    TableRate& t = byBoot[r.boot];
    t.boot = r.boot;
    ++t.played;
    if (r.won) ++t.won;
  }
  std::vector<TableRate> out;
  for (auto& [boot, rate] : byBoot) out.push_back(rate);
  return out;
}

Contracts CountContracts(const std::vector<Record>& records) {
  Contracts c;
  for (const Record& r : records) {
    // Must come before the parity test below, where -1 is odd and would count as an opponent's
    // bid.
    if (r.bidder < 0) continue;
    // The partnership that bid makes its contract exactly when the user's side wins or loses.
    if ((r.bidder & 1) == 0) {
      ++c.asBidder;
      if (r.won) ++c.made;
    } else {
      ++c.asDefender;
      if (r.won) ++c.defended;
    }
  }
  return c;
}

int Percent(int part, int whole) {
  if (whole <= 0) return 0;
  // The product is taken in 64 bits, as part * 100 overflows an int from about 21.5 million. 2 of
  // 3 gives 200 / 3 = 66.
  return static_cast<int>(int64_t{part} * 100 / whole);
}

}  // namespace match_history
