/*
 * Cuts a run into blocks, decides which match of a block is played next, and carries finished
 * blocks as text. A BlockPlan is driven by Next and Took in turn: the main chain is filled first,
 * then the detours, which are compared with it, and Finish moves the result out. AppendBlock
 * writes a header with the length of each chain before the match lines, and BlockReader needs
 * those lengths to put each line back in its chain.
 */
#include "automation/match_blocks.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace automation {

namespace {
// These pieces are written and then matched byte for byte, so a change in spacing or key order
// makes text already written unreadable.
constexpr std::string_view kChips = ",\"chips\":[";
constexpr std::string_view kEntry = "{\"m\":[";
constexpr std::string_view kRecord = ",\"log\":";
constexpr int kEntryNumbers = 8;

void AppendNumber(std::string& out, int64_t n) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}

void AppendEntry(const PlayedMatch& m, std::string& out) {
  out += kEntry;
  const int numbers[kEntryNumbers] = {m.firstTurn, m.nextFirstTurn, m.userTeamWon ? 1 : 0, m.points[0],
                                      m.points[1], m.highestBid,    m.refused,             m.gestures};
  for (int i = 0; i < kEntryNumbers; ++i) {
    if (i) out += ',';
    AppendNumber(out, numbers[i]);
  }
  out += ']';
  if (!m.record.empty()) {
    out += kRecord;
    out += m.record;
  }
  out += "}\n";
}

// Numbers are read by position, in the order AppendEntry writes them. On false, m may already hold
// the new record, so the caller must discard it.
bool ParseEntry(std::string_view line, PlayedMatch& m) {
  if (line.substr(0, kEntry.size()) != kEntry) return false;
  const char* p = line.data() + kEntry.size();
  const char* end = line.data() + line.size();
  int numbers[kEntryNumbers];
  for (int i = 0; i < kEntryNumbers; ++i) {
    if (i) {
      if (p == end || *p != ',') return false;
      ++p;
    }
    auto [next, ec] = std::from_chars(p, end, numbers[i]);
    if (ec != std::errc() || numbers[i] < 0) return false;
    p = next;
  }
  if (p == end || *p != ']') return false;
  ++p;
  std::string_view rest(p, static_cast<size_t>(end - p));
  if (rest == "}") {
    m.record.clear();
  } else if (rest.substr(0, kRecord.size()) == kRecord && rest.size() > kRecord.size() + 2 && rest.back() == '}' &&
             rest[kRecord.size()] == '{') {
    // The last brace closes the entry, not the record: from ,"log":{"a":1}} the part kept is
    // {"a":1}.
    m.record.assign(rest.substr(kRecord.size(), rest.size() - kRecord.size() - 1));
  } else {
    return false;
  }
  if (numbers[0] > 3 || numbers[1] > 3 || numbers[2] > 1) return false;
  m.firstTurn = numbers[0];
  m.nextFirstTurn = numbers[1];
  m.userTeamWon = numbers[2] == 1;
  m.points = {numbers[3], numbers[4]};
  m.highestBid = numbers[5];
  m.refused = numbers[6];
  m.gestures = numbers[7];
  return true;
}
}  // namespace

std::string WithoutChips(std::string_view line) {
  // Searched from the back because the chips end the line: {"a":1,"chips":[5,9]} becomes {"a":1}.
  // A line without them comes back unchanged.
  const size_t at = line.rfind(kChips);
  if (at == std::string_view::npos) return std::string(line);
  std::string out(line.substr(0, at));
  out += '}';
  return out;
}

void AppendChips(std::string& out, int64_t before, int64_t after) {
  out += kChips;
  AppendNumber(out, before);
  out += ',';
  AppendNumber(out, after);
  out += "]}";
}

std::string WithChips(std::string_view record, int64_t before, int64_t after) {
  // Drops the record's closing brace, which AppendChips puts back after the chips. The test for
  // empty keeps size() - 1 from wrapping round.
  std::string out(record.substr(0, record.empty() ? 0 : record.size() - 1));
  AppendChips(out, before, after);
  return out;
}

std::vector<BlockRequest> CutIntoBlocks(int64_t first, int64_t last, int64_t size) {
  std::vector<BlockRequest> blocks;
  if (size < 1) size = 1;
  // Matches 1 to 10 in blocks of 4 give counts 4, 4 and 2, with only the first block's opener
  // known. If last is below first there are no blocks.
  for (int64_t at = first; at <= last; at += size) {
    BlockRequest r;
    r.index = static_cast<int64_t>(blocks.size());
    r.first = at;
    r.count = std::min(size, last - at + 1);
    r.start = at == 1 ? 0 : -1;
    blocks.push_back(r);
  }
  return blocks;
}

// The pointers lead into this BlockResult, so it must outlive them and stay unchanged. A block
// played from a known opener has no detours and returns nothing for another seat.
std::vector<const PlayedMatch*> BlockResult::From(int opener) const {
  std::vector<const PlayedMatch*> out;
  opener &= 3;
  if (opener == mainStart) {
    for (const PlayedMatch& m : main) out.push_back(&m);
    return out;
  }
  const auto& detour = detours[static_cast<size_t>(opener)];
  for (const PlayedMatch& m : detour) out.push_back(&m);
  // After a detour of 3 matches that rejoined, the run goes on with main[3], the block's fourth
  // match.
  if (rejoins[static_cast<size_t>(opener)])
    for (size_t i = detour.size(); i < main.size(); ++i) out.push_back(&main[i]);
  return out;
}

BlockPlan::BlockPlan(const BlockRequest& request) {
  result_.request = request;
  // With the opener unknown, seat 0 is taken for the main chain and the other three are left to
  // the detours.
  result_.mainStart = request.start >= 0 ? request.start & 3 : 0;
  if (request.count <= 0) {
    chain_ = 4;
    result_.complete = true;
  }
}

std::optional<BlockPlan::Order> BlockPlan::Next() const {
  if (chain_ > 3) return std::nullopt;
  const auto& played = chain_ < 0 ? result_.main : result_.detours[static_cast<size_t>(chain_)];
  // The chain's last match names the opener; an empty chain starts from its own seat. Nothing
  // changes here, so asking again before Took names the same match.
  const int opener = played.empty() ? (chain_ < 0 ? result_.mainStart : chain_) : played.back().nextFirstTurn;
  return Order{result_.request.first + static_cast<int64_t>(played.size()), opener};
}

void BlockPlan::Took(PlayedMatch match) {
  if (chain_ > 3) return;
  if (chain_ < 0) {
    result_.main.push_back(std::move(match));
    if (static_cast<int64_t>(result_.main.size()) >= result_.request.count) Advance();
    return;
  }
  auto& detour = result_.detours[static_cast<size_t>(chain_)];
  detour.push_back(std::move(match));
  const size_t j = detour.size();
  // Compares who opens the following match, not how this one went: with the same number and
  // opener, all later matches are the same. Main is always full by now, so index j - 1 exists. A
  // detour that meets main only at its last match also counts as rejoined.
  if (detour.back().nextFirstTurn == result_.main[j - 1].nextFirstTurn) {
    result_.rejoins[static_cast<size_t>(chain_)] = true;
    Advance();
  } else if (static_cast<int64_t>(j) >= result_.request.count) {
    Advance();
  }
}

void BlockPlan::Advance() {
  // A block whose opener is known needs no detour.
  int seat = result_.request.start >= 0 ? 4 : chain_ + 1;
  // Main's seat has been played already. With mainStart 0 the chain goes from -1 to 1, 2, 3 and
  // then 4, which means done.
  if (seat == result_.mainStart) ++seat;
  chain_ = seat;
  if (chain_ > 3) result_.complete = true;
}

BlockResult BlockPlan::Finish() && { return std::move(result_); }

void AppendBlock(const BlockResult& b, std::string& out) {
  nlohmann::json head;
  head["block"] = {b.request.index, b.request.first, b.request.count, b.request.start};
  head["main_start"] = b.mainStart;
  // Match lines carry no mark of their chain, so these counts are what tells the reader where one
  // chain ends and the next begins.
  head["played"] = {b.main.size(), b.detours[0].size(), b.detours[1].size(), b.detours[2].size(), b.detours[3].size()};
  head["rejoins"] = {b.rejoins[0], b.rejoins[1], b.rejoins[2], b.rejoins[3]};
  head["complete"] = b.complete;
  out += head.dump();
  out += '\n';
  for (const PlayedMatch& m : b.main) AppendEntry(m, out);
  for (const auto& detour : b.detours)
    for (const PlayedMatch& m : detour) AppendEntry(m, out);
}

bool BlockReader::Fail(const std::string& why) {
  // The first error is kept, and from then on Line refuses everything.
  if (error_.empty()) error_ = why;
  return false;
}

bool BlockReader::Line(std::string_view line) {
  if (!error_.empty()) return false;
  if (!header_) {
    const auto head = nlohmann::json::parse(line, nullptr, false);
    if (head.is_discarded() || !head.is_object() || !head.contains("block")) return Fail("not a block of matches");
    try {
      BlockResult b;
      const auto& r = head.at("block");
      b.request.index = r.at(0).get<int64_t>();
      b.request.first = r.at(1).get<int64_t>();
      b.request.count = r.at(2).get<int64_t>();
      b.request.start = r.at(3).get<int>();
      b.mainStart = head.at("main_start").get<int>() & 3;
      b.complete = head.at("complete").get<bool>();
      const auto& played = head.at("played");
      const auto& rejoins = head.at("rejoins");
      for (size_t i = 0; i < 5; ++i) wanted_[i] = played.at(i).get<size_t>();
      for (size_t i = 0; i < 4; ++i) b.rejoins[i] = rejoins.at(i).get<bool>();
      if (b.request.first < 1 || b.request.count < 0) return Fail("a block with no place in the run");
      // Checked before the reserve below, so a count beyond the block's own is refused before it
      // sizes anything.
      for (size_t i = 0; i < 5; ++i)
        if (wanted_[i] > static_cast<size_t>(b.request.count)) return Fail("a block holding more matches than it has");
      b.main.reserve(wanted_[0]);
      header_ = std::move(b);
    } catch (const nlohmann::json::exception&) {
      return Fail("a block whose description cannot be read");
    }
  } else {
    PlayedMatch m;
    if (!ParseEntry(line, m)) return Fail("a match line that cannot be read");
    // Lines come main first, then detours 0 to 3, so each belongs to the first chain still owed
    // one. The search ends because header_ is held only while some count is above zero.
    size_t chain = 0;
    while (wanted_[chain] == 0) ++chain;
    --wanted_[chain];
    (chain == 0 ? header_->main : header_->detours[chain - 1]).push_back(std::move(m));
  }
  // Also reached straight after a header, so a block with no matches is ready at once.
  if (wanted_ == std::array<size_t, 5>{}) {
    ready_.push_back(std::move(*header_));
    header_.reset();
  }
  return true;
}

bool BlockReader::Feed(std::string_view text) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      partial_.append(text);
      return true;
    }
    bool ok;
    if (partial_.empty()) {
      ok = Line(text.substr(0, nl));
    } else {
      // Pieces may break anywhere: "ab" followed by "c", a newline and "d" gives the line "abc"
      // and leaves "d" waiting.
      partial_.append(text.substr(0, nl));
      ok = Line(partial_);
      partial_.clear();
    }
    if (!ok) return false;
    text.remove_prefix(nl + 1);
  }
  return true;
}

std::optional<BlockResult> BlockReader::Take() {
  if (ready_.empty()) return std::nullopt;
  BlockResult b = std::move(ready_.front());
  ready_.pop_front();
  return b;
}

}  // namespace automation
