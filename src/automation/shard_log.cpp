/*
 * Cuts a run into shards, and writes and reads the log each one leaves: a JSON header line, the
 * text of its blocks, a JSON end line. ShardLogWriter writes the header when it is made, then
 * takes the blocks in match order through Block, then End; the caller opens the log before and
 * closes it after. Merging goes the other way: ShardHeader::Parse and SameRun decide whether logs
 * belong together, and ShardEnd tells where the blocks stop and whether the log was ended at all.
 */
#include "automation/shard_log.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "automation/match_log.hpp"

namespace automation {

namespace {
// This key is also the beginning of the next one, so a test on the bare text must reach the
// closing quote to tell them apart.
constexpr const char* kHeaderKey = "tarnwick_simulate_shard";
constexpr const char* kEndKey = "tarnwick_simulate_shard_end";
}  // namespace

std::pair<int64_t, int64_t> ShardRange(int64_t matches, int shard, int shards) {
  if (shards < 1) return {1, matches};
  // Each shard begins just after the edge where the one before ends, so no match is lost or
  // doubled. 10 matches in 3 shards have the edges 0, 3, 6 and 10: 1 to 3, 4 to 6, 7 to 10. With
  // more shards than matches some are empty, their last one below their first.
  const auto edge = [&](int64_t k) { return matches * k / shards; };
  return {edge(shard - 1) + 1, edge(shard)};
}

std::string ShardHeader::Line() const {
  nlohmann::ordered_json j;
  j["version"] = version;
  j["shard"] = {shard, shards};
  j["matches"] = matches;
  j["first"] = first;
  j["last"] = last;
  j["seed"] = seed;
  j["boot"] = boot;
  j["chips"] = chips;
  j["table"] = table;
  j["robots"] = robots;
  j["user"] = user;
  nlohmann::ordered_json line;
  line[kHeaderKey] = std::move(j);
  // dump() without an indent stays on one line, which the merge needs as it reads the header with
  // getline.
  return line.dump();
}

std::optional<ShardHeader> ShardHeader::Parse(std::string_view line, std::string& why) {
  const auto j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains(kHeaderKey)) {
    why = "it is no shard log of tarnwick simulate";
    return std::nullopt;
  }
  // A missing field or one of the wrong type throws here and becomes a reason in `why`.
  try {
    const auto& h = j.at(kHeaderKey);
    ShardHeader s;
    s.version = h.at("version").get<std::string>();
    s.shard = h.at("shard").at(0).get<int>();
    s.shards = h.at("shard").at(1).get<int>();
    s.matches = h.at("matches").get<int64_t>();
    s.first = h.at("first").get<int64_t>();
    s.last = h.at("last").get<int64_t>();
    s.seed = h.at("seed").get<uint64_t>();
    s.boot = h.at("boot").get<int64_t>();
    s.chips = h.at("chips").get<int64_t>();
    s.table = h.at("table").get<std::string>();
    s.robots = h.at("robots").get<std::string>();
    s.user = h.at("user").get<std::string>();
    // The range is worked out again and must agree: shard 2 of 3 over 10 matches has to say 4 to
    // 6. The merge relies on `last` to tell whether a shard was played through.
    if (s.shards < 1 || s.shard < 1 || s.shard > s.shards || s.matches < 1 ||
        ShardRange(s.matches, s.shard, s.shards) != std::pair<int64_t, int64_t>{s.first, s.last}) {
      why = "its first line names no shard of a run";
      return std::nullopt;
    }
    return s;
  } catch (const nlohmann::json::exception&) {
    why = "its first line cannot be read as a shard's";
    return std::nullopt;
  }
}

bool ShardHeader::SameRun(const ShardHeader& o) const {
  // The number of shards counts too: shards of different cuts would overlap or leave gaps.
  return version == o.version && shards == o.shards && matches == o.matches && seed == o.seed && boot == o.boot &&
         chips == o.chips && table == o.table && robots == o.robots && user == o.user;
}

bool ShardEnd::Is(std::string_view line) {
  // The 4 is the brace and quote before the key plus the quote and colon after it. The test works
  // without parsing, so it depends on End writing this key first and without spaces.
  return line.substr(0, std::char_traits<char>::length(kEndKey) + 4) == std::string("{\"") + kEndKey + "\":";
}

std::optional<ShardEnd> ShardEnd::Parse(std::string_view line) {
  const auto j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains(kEndKey)) return std::nullopt;
  try {
    ShardEnd e;
    e.complete = j.at(kEndKey).at("complete").get<bool>();
    e.seconds = j.at(kEndKey).at("seconds").get<double>();
    return e;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// An end line only shows that the writer got to finish; a stopped shard has one too, with
// `complete` false.
std::optional<ShardEnd> ShardEnd::OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.seekg(0, std::ios::end)) return std::nullopt;
  const std::streamoff size = in.tellg();
  // The last line is short: the tail of the file holds it whole.
  const std::streamoff tail = std::min<std::streamoff>(size, 4096);
  std::string text(static_cast<size_t>(tail), '\0');
  if (!in.seekg(size - tail) || !in.read(text.data(), tail)) return std::nullopt;
  // No newline at the end means the last line was torn as it was written.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  text.pop_back();
  const size_t start = text.rfind('\n');
  const std::string_view last = std::string_view(text).substr(start == std::string::npos ? 0 : start + 1);
  return Is(last) ? Parse(last) : std::nullopt;
}

// Starting at first - 1 lets an empty shard count as complete without a block, since its last
// match is first - 1 as well.
ShardLogWriter::ShardLogWriter(MatchLogFile& log, const ShardHeader& header)
    : log_(log), header_(header), through_(header.first - 1) {
  log_.WriteLine(header_.Line());
}

bool ShardLogWriter::Block(const BlockResult& b) {
  text_.clear();
  AppendBlock(b, text_);
  played_ += static_cast<int64_t>(b.main.size());
  for (const auto& d : b.detours) played_ += static_cast<int64_t>(d.size());
  // Once a block comes cut short, whole_ stays false and through_ stands still, so through_ marks
  // an unbroken stretch from the shard's first match.
  if (b.complete && whole_)
    through_ = b.request.first + b.request.count - 1;
  else
    whole_ = false;
  // The text is written before whole_ is looked at, so the matches of a cut block still reach the
  // log.
  return log_.WriteText(text_) && whole_;
}

void ShardLogWriter::End(double seconds) {
  nlohmann::ordered_json e;
  // Both tests are needed: a stop between two blocks leaves whole_ true but through_ short of the
  // last match.
  e["complete"] = whole_ && through_ == header_.last;
  e["seconds"] = seconds;
  nlohmann::ordered_json line;
  line[kEndKey] = std::move(e);
  log_.WriteLine(line.dump());
}

void ShardLogWriter::Print(std::ostream& out, double seconds) const {
  const int64_t asked = header_.last - header_.first + 1;
  const int64_t whole = through_ - header_.first + 1;
  out << "shard " << header_.shard << " of " << header_.shards << ": matches " << header_.first << " to "
      << header_.last << " of " << header_.matches << "\n";
  out << "matches played: " << played_;
  // Said only of a whole shard, where the surplus is the detours alone: 160 played for 100 asked
  // gives 60. In a stopped one it would also count the matches of the cut block.
  if (whole == asked && played_ > whole)
    out << " (" << played_ - whole << " of them again, from the other seats that may open a block)";
  out << "\n";
  if (whole < asked)
    out << "partial: the log holds " << whole << " of the shard's " << asked << " matches (the run was stopped)\n";
  out << "seconds: " << seconds << "\n";
}

}  // namespace automation
