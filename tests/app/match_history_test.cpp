// The history of settled matches: its records read back as written and nothing else reads as
// one; the file keeps the last thousand; a run killed between the save of the profile and the
// file's is repaired once at the next start; a file the game cannot use is kept aside; the
// figures of the History page; and the settlement recording each match in the very save that
// holds its chips.
#include "app/match_history.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/settlement.hpp"
#include "engine/clock.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "support/app_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using match_history::History;
using match_history::Record;

Record Rec(uint64_t seq, int64_t boot, int bidder, bool won, int64_t balance) {
  Record r;
  r.seq = seq;
  r.date = "2030-05-0" + std::to_string(1 + seq % 9) + " 12:00:00";
  r.boot = boot;
  r.bid = bidder < 0 ? 0 : 16 + static_cast<int>(seq % 13);
  r.bidder = bidder;
  r.bidderName = bidder < 0 ? "" : "Seat " + std::to_string(bidder);
  r.points[0] = static_cast<int>(seq % 20);
  r.points[1] = static_cast<int>(seq % 7);
  r.won = won;
  r.net = won ? boot : -boot;
  r.balance = balance;
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<uint64_t> Seqs(const std::vector<Record>& records) {
  std::vector<uint64_t> out;
  for (const Record& r : records) out.push_back(r.seq);
  return out;
}

std::vector<uint64_t> Range(uint64_t from, uint64_t to) {
  std::vector<uint64_t> out;
  for (uint64_t s = from; s <= to; ++s) out.push_back(s);
  return out;
}

// The names beside `path` that keep an unusable file, with their contents.
std::vector<std::pair<std::string, std::string>> KeptBeside(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string prefix = fs::path(path).filename().string() + ".unreadable-";
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0)
      out.emplace_back(e.path().filename().string(), ReadText(e.path().string()));
  return out;
}

class HistoryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoEnabled(false);
    char tmpl[] = "/tmp/tarnwick-history-XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/" + match_history::kFileName;
  }
  void TearDown() override {
    engine::LocalClock::Reset();
    fs::remove_all(dir);
  }
  // The records the file holds now, as the next start reads them.
  std::vector<Record> Filed() {
    auto parsed = match_history::ParseLines(ReadText(path));
    EXPECT_EQ(parsed.problem, "");
    return parsed.records;
  }
  std::string dir, path;
};

TEST(MatchHistoryRecords, ReadBackAsWrittenLineByLine) {
  std::vector<Record> records = {Rec(1, 100, 3, false, 149900), Rec(2, 500000, 0, true, 650000),
                                 Rec(7, 100, -1, true, 650100)};
  records[0].bidderName = "Mei \"the quick\", of \u00c5sa";  // quotes, a comma and UTF-8
  records[1].points[0] = 29;
  const std::string text = match_history::ToLines(records);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "one line a record";
  auto parsed = match_history::ParseLines(text);
  EXPECT_EQ(parsed.problem, "");
  EXPECT_EQ(parsed.records, records);
  // Blank lines are no records and no fault.
  EXPECT_EQ(match_history::ParseLines("\n" + text + "\n  \n").records, records);

  Record bad = Rec(1, 100, 1, true, 1);
  bad.bidderName = "Mei\xff";  // not UTF-8: written as U+FFFD, not refused
  auto again = match_history::ParseLines(match_history::ToLines({bad}));
  ASSERT_EQ(again.records.size(), 1u) << again.problem;
  EXPECT_EQ(again.records[0].bidderName, "Mei\xef\xbf\xbd");
}

TEST(MatchHistoryRecords, NothingElseReadsAsAHistory) {
  const std::string good = match_history::ToJson(Rec(3, 100, 1, true, 150100));
  auto with = [&](const std::string& key, const std::string& value) {
    auto j = nlohmann::ordered_json::parse(good);
    j[key] = nlohmann::ordered_json::parse(value);
    return j.dump();
  };
  auto without = [&](const std::string& key) {
    auto j = nlohmann::ordered_json::parse(good);
    j.erase(key);
    return j.dump();
  };
  struct Case {
    std::string text, problem;
  } cases[] = {
      {"not json at all", "line 1 is not JSON"},
      {good + "\n" + good.substr(0, good.size() / 2), "line 2 is not JSON"},  // a torn last line
      {"[1,2]", "not a JSON object"},
      {without("won"), "\"won\""},
      {with("won", "1"), "\"won\""},
      {with("seq", "0"), "\"seq\""},
      {with("seq", "18446744073709551615"), "\"seq\""},
      {with("bid", "15"), "\"bid\""},
      {with("bid", "29"), "\"bid\""},
      {with("bidder", "4"), "\"bidder\""},
      {with("score", "[30,0]"), "\"score\""},
      {with("score", "[1]"), "\"score\""},
      {with("date", "\"2030-02-30 10:00:00\""), "\"date\""},
      {with("balance", "-1"), "\"balance\""},
      {with("balance", "100000000000000001"), "\"balance\""},
      {with("boot", "1.5"), "\"boot\""},
      {with("bidder_name", "\"" + std::string(65, 'x') + "\""), "\"bidder_name\""},
      {good + "\n" + good, "record 2 is not numbered after the one before"},
      {std::string(100, '[') + std::string(100, ']'), "line 1 nests too deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    auto parsed = match_history::ParseLines(c.text);
    EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << parsed.problem;
    EXPECT_TRUE(parsed.records.empty());
  }
}

TEST_F(HistoryFolder, KeepsTheLastThousandMatchesOldestDropped) {
  History h;
  h.Open(path, "");
  for (int64_t i = 1; i <= 1003; ++i) h.Settle(100, i % 2 == 0, i % 2 ? -100 : 100, 150000 + i);
  EXPECT_EQ(h.records().size(), match_history::kMaxRecords);
  EXPECT_FALSE(fs::exists(path)) << "nothing is filed before the profile that settled it is saved";
  ASSERT_TRUE(h.File());
  EXPECT_EQ(Seqs(Filed()), Range(4, 1003));
  EXPECT_EQ(Filed().front().balance, 150004);
  h.Settle(100, true, 100, 1);
  ASSERT_TRUE(h.File());
  EXPECT_EQ(Seqs(Filed()), Range(5, 1004));

  History next;
  next.Open(path, "");
  EXPECT_EQ(next.records(), Filed());
  EXPECT_EQ(next.Settle(100, true, 100, 2).seq, 1005u) << "numbering goes on from the file";
}

TEST_F(HistoryFolder, EachRecordTakesTheResultDeclaredForItAndTheDate) {
  engine::LocalClock::SetNow({2031, 12, 31, 23, 59, 58});
  History h;
  h.Open(path, "");
  h.Declare({19, 3, "Mei", {11, 18}});
  const Record first = h.Settle(500, false, -500, 149500);
  EXPECT_EQ(first.seq, 1u);
  EXPECT_EQ(first.date, "2031-12-31 23:59:58");
  EXPECT_EQ(first.boot, 500);
  EXPECT_EQ(first.bid, 19);
  EXPECT_EQ(first.bidder, 3);
  EXPECT_EQ(first.bidderName, "Mei");
  EXPECT_EQ(first.points[0], 11);
  EXPECT_EQ(first.points[1], 18);
  EXPECT_FALSE(first.won);
  EXPECT_EQ(first.net, -500);
  EXPECT_EQ(first.balance, 149500);
  // A result declared once is one match's: the next settlement without one knows no contract.
  const Record second = h.Settle(500, true, 500, 150000);
  EXPECT_EQ(second.bid, 0);
  EXPECT_EQ(second.bidder, -1);
  EXPECT_EQ(second.bidderName, "");
  // A long name is cut at a character, never inside one.
  h.Declare({16, 0, std::string(63, 'a') + "\u00e9\u00e9", {16, 0}});
  EXPECT_EQ(h.Settle(500, true, 500, 150500).bidderName, std::string(63, 'a'));
}

TEST_F(HistoryFolder, AKillBetweenTheProfilesSaveAndTheFilesIsRepairedOnce) {
  History run;
  run.Open(path, "");
  for (int i = 0; i < 3; ++i) run.Settle(100, true, 100, 150100 + 100 * i);
  ASSERT_TRUE(run.File());
  run.Settle(100, false, -100, 150200);
  run.Settle(100, true, 100, 150300);
  // What the profile's save wrote; the run is killed before the file is replaced.
  const std::string ledger = run.LedgerText();
  EXPECT_EQ(Seqs(Filed()), Range(1, 3));

  History next;
  next.Open(path, ledger);
  EXPECT_EQ(Seqs(next.records()), Range(1, 5));
  EXPECT_EQ(Seqs(Filed()), Range(1, 5)) << "filed at the start, before anything is played";
  EXPECT_EQ(Filed().back(), run.records().back());
  EXPECT_EQ(next.unfiled(), 0u);
  // Killed again before any save: the stored ledger still holds the two, filed already.
  History third;
  third.Open(path, ledger);
  EXPECT_EQ(Seqs(Filed()), Range(1, 5)) << "no match is filed twice";
  EXPECT_EQ(third.Settle(100, true, 100, 1).seq, 6u);

  // Without the file, the ledger's number still goes on: no number is given to two matches.
  fs::remove(path);
  History lost;
  lost.Open(path, ledger);
  EXPECT_EQ(Seqs(lost.records()), Range(4, 5));
  EXPECT_EQ(lost.Settle(100, true, 100, 1).seq, 6u);
}

TEST_F(HistoryFolder, AFileThatIsNoHistoryIsKeptAsideAndANewOneBegun) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"not a history", "{\"seq\":1}\nhello\n", "not-history"},
      {"a torn line", match_history::ToJson(Rec(1, 100, 0, true, 1)) + "\n{\"seq\":2,\"da", "not-history"},
      {"too large", std::string(match_history::kMaxFileBytes + 1, '\n'), "too-large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    WriteText(path, c.text);
    History h;
    h.Open(path, "");
    EXPECT_TRUE(h.records().empty());
    auto kept = KeptBeside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].first.find(c.reason), std::string::npos) << kept[0].first;
    EXPECT_EQ(kept[0].second, c.text) << "kept as it was";
    EXPECT_FALSE(fs::exists(path));
    h.Settle(100, true, 100, 150100);
    ASSERT_TRUE(h.File());
    EXPECT_EQ(Seqs(Filed()), Range(1, 1));
  }
}

TEST_F(HistoryFolder, AnEntryThatIsNoFileIsLeftAndItsMatchesWaitInTheLedger) {
  fs::create_directory(path);
  History h;
  h.Open(path, "");
  h.Settle(100, true, 100, 150100);
  EXPECT_FALSE(h.File());
  EXPECT_TRUE(fs::is_directory(path)) << "not ours to move or replace";
  auto ledger = match_history::ParseLedger(h.LedgerText());
  ASSERT_TRUE(ledger);
  EXPECT_EQ(ledger->last, 1u);
  EXPECT_EQ(Seqs(ledger->unfiled), Range(1, 1));
  // Once the entry is gone, the next start files what waited.
  fs::remove(path);
  History next;
  next.Open(path, h.LedgerText());
  EXPECT_EQ(Seqs(Filed()), Range(1, 1));
}

TEST_F(HistoryFolder, AnUnreadableLedgerIsKeptAndTheFileStands) {
  WriteText(path, match_history::ToLines({Rec(1, 100, 0, true, 150100), Rec(2, 100, 1, false, 150000)}));
  const std::vector<std::string> ledgers = {
      "{\"last\":\"x\"}", "{\"last\":1,\"unfiled\":[" + match_history::ToJson(Rec(2, 1, 0, true, 1)) + "]}", "[]"};
  for (const std::string& bad : ledgers) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(match_history::ParseLedger(bad)) << "a record numbered above the last settled match is none";
    History h;
    h.Open(path, bad);
    EXPECT_EQ(Seqs(h.records()), Range(1, 2));
    EXPECT_EQ(h.Settle(100, true, 100, 1).seq, 3u);
  }
  EXPECT_EQ(KeptBeside(dir + "/" + match_history::kLedgerKey).size(), 3u);
}

TEST_F(HistoryFolder, ReadingAFolderMergesTheLedgerAndChangesNothing) {
  WriteText(path, match_history::ToLines({Rec(1, 100, 0, true, 150100), Rec(2, 100, 1, false, 150000),
                                          Rec(3, 100, 2, true, 150100)}));
  match_history::Ledger ledger{5, {Rec(3, 100, 2, true, 150100), Rec(4, 100, 3, true, 150200),
                                   Rec(5, 500, 0, false, 149700)}};
  nlohmann::json prefs = {{"playerInfo", "{}"}, {match_history::kLedgerKey, match_history::ToJson(ledger)}};
  WriteText(dir + "/prefs.json", prefs.dump());
  const auto before = fs::last_write_time(path);
  auto read = match_history::ReadFolder(dir);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(Seqs(read.records), Range(1, 5));
  EXPECT_EQ(Seqs(Filed()), Range(1, 3)) << "reading files nothing";
  EXPECT_EQ(fs::last_write_time(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  WriteText(path, "garbage\n");
  read = match_history::ReadFolder(dir);
  EXPECT_NE(read.error.find(path), std::string::npos) << read.error;
  EXPECT_TRUE(read.records.empty());
  EXPECT_TRUE(KeptBeside(path).empty()) << "moving it aside is the game's to do";
}

TEST(HistoryFigures, TheChartTakesTheLastHundredBalancesOldestFirst) {
  std::vector<Record> records;
  for (uint64_t s = 1; s <= 150; ++s) records.push_back(Rec(s, 100, 0, true, 1000 + static_cast<int64_t>(s)));
  const auto last = match_history::LastBalances(records);
  ASSERT_EQ(last.size(), 100u);
  EXPECT_EQ(last.front(), 1051);
  EXPECT_EQ(last.back(), 1150);
  records.resize(3);
  EXPECT_EQ(match_history::LastBalances(records), (std::vector<int64_t>{1001, 1002, 1003}));
  EXPECT_TRUE(match_history::LastBalances({}).empty());
}

TEST(HistoryFigures, WinRatesByTableAndContractsAsBidderAndDefender) {
  struct Row {
    int64_t boot;
    int bidder;
    bool won;
  } rows[] = {
      {100, 0, true},  {100, 2, false}, {100, 1, true}, {100, 3, false}, {100, -1, true},
      {500, 0, true},  {500, 1, true},  {1000, 3, false},
  };
  std::vector<Record> records;
  for (const Row& r : rows) records.push_back(Rec(records.size() + 1, r.boot, r.bidder, r.won, 1));
  EXPECT_EQ(match_history::WinRatesByTable(records),
            (std::vector<match_history::TableRate>{{100, 5, 3}, {500, 2, 2}, {1000, 1, 0}}));
  // A match whose contract is not known counts at its table, not among the contracts.
  EXPECT_EQ(match_history::CountContracts(records), (match_history::Contracts{3, 2, 4, 2}));
  EXPECT_EQ(match_history::Percent(2, 3), 66);
  EXPECT_EQ(match_history::Percent(3, 3), 100);
  EXPECT_EQ(match_history::Percent(0, 0), 0);
  EXPECT_EQ(match_history::CountContracts({}), match_history::Contracts{});
}

// The game's own settlement: the record is in the write of prefs.json that holds the chips, and
// the file follows it.
class SettledMatches : public testsupport::AppTest {
 protected:
  match_history::Ledger StoredLedger() {
    auto prefs = nlohmann::json::parse(ReadText(Path("prefs.json")));
    auto ledger = match_history::ParseLedger(prefs.value(match_history::kLedgerKey, std::string()));
    EXPECT_TRUE(ledger);
    return ledger.value_or(match_history::Ledger{});
  }
  std::vector<Record> Filed() { return match_history::ParseLines(ReadText(Path(match_history::kFileName))).records; }
  // A match at `boot` as the table plays one: the boot taken, the result declared, settled.
  void Play(int64_t boot, bool won) {
    G()._tableInfo.boot_amount = boot;
    ASSERT_TRUE(G().wallet().Debit(boot, economy::ChipReason::Boot));
    G().history.Declare({20, won ? 0 : 1, won ? "Guest" : "Ada", {won ? 20 : 3, won ? 8 : 25}});
    writes = engine::PlayerPrefs::WritesMade();
    ApplyMatchSettlement(G(), won);
  }
  uint64_t writes = 0;
};

TEST_F(SettledMatches, EachIsStoredWithItsChipsInOneWriteAndThenFiled) {
  Boot();
  RunUntilLobby();
  const int64_t start = G().wallet().balance();
  Play(500, true);
  EXPECT_EQ(engine::PlayerPrefs::WritesMade() - writes, 1u) << "the record rides with the chips";
  EXPECT_EQ(StoredLedger().last, 1u);
  ASSERT_EQ(StoredLedger().unfiled.size(), 1u);
  EXPECT_EQ(StoredLedger().unfiled[0].balance, StoredProfile()["myInfo"]["chip"].get<int64_t>());
  EXPECT_EQ(StoredLedger().unfiled[0].balance, start + 500);
  EXPECT_EQ(StoredLedger().unfiled[0].net, 500);
  ASSERT_EQ(Filed().size(), 1u);
  EXPECT_EQ(Filed()[0], StoredLedger().unfiled[0]);

  // A lost match changes no chips and is saved all the same.
  Play(500, false);
  EXPECT_EQ(engine::PlayerPrefs::WritesMade() - writes, 1u);
  EXPECT_EQ(StoredLedger().last, 2u);
  ASSERT_EQ(Filed().size(), 2u);
  EXPECT_EQ(Filed()[1].net, -500);
  EXPECT_EQ(Filed()[1].balance, start);
  EXPECT_EQ(Filed()[1].bidderName, "Ada");
  EXPECT_FALSE(Filed()[1].won);
}

TEST_F(SettledMatches, NoRecordIsFiledAheadOfTheStoreThatSettledIt) {
  Boot();
  RunUntilLobby();
  Play(100, true);
  // A store the save refuses (larger than a store may be): the chips of the next match are not
  // stored, so neither is its record filed.
  engine::PlayerPrefs::SetString("padding", std::string(engine::PlayerPrefs::kMaxFileBytes, 'x'));
  Play(100, true);
  EXPECT_NE(engine::PlayerPrefs::SaveError(), "");
  EXPECT_EQ(Seqs(Filed()), Range(1, 1));
  engine::PlayerPrefs::DeleteKey("padding");
  G().SaveData();
  EXPECT_EQ(engine::PlayerPrefs::SaveError(), "");
  EXPECT_EQ(Seqs(Filed()), Range(1, 2)) << "filed with the save that stores it";
}

TEST_F(SettledMatches, ARunKilledBeforeTheFileFollowedIsFiledAtTheNextStart) {
  Boot();
  RunUntilLobby();
  Play(100, true);
  Play(100, false);
  const std::string filedBefore = ReadText(Path(match_history::kFileName));
  Play(100, true);
  // The store saved the third, the file of before stands: as a kill after the rename of
  // prefs.json.
  WriteText(Path(match_history::kFileName), filedBefore);
  const auto stored = StoredProfile();
  engine::Engine::Reset();
  engine::PlayerPrefs::Close();
  Boot();
  RunUntilLobby();
  EXPECT_EQ(Seqs(Filed()), Range(1, 3));
  EXPECT_EQ(Filed().back().balance, stored["myInfo"]["chip"].get<int64_t>());
  EXPECT_EQ(Seqs(G().history.records()), Range(1, 3));
  int won = 0;
  for (const Record& r : Filed()) won += r.won;
  EXPECT_EQ(won, stored["userStatistic"]["totalGameWon"].get<int>());
}

// A run stopped at every step of either write of a settlement (the profile's, then the
// history's), as a kill would stop it: the store and the file never disagree but by the ledger,
// and the next start leaves every settled match filed once.
TEST_F(SettledMatches, StoppedAtAnyStepOfEitherWriteTheNextStartFilesEachSettledMatchOnce) {
  struct Stop {};
  const char* steps[] = {"open", "partial", "written", "synced", "renamed"};
  for (int write = 1; write <= 2; ++write)
    for (const char* step : steps) {
      SCOPED_TRACE(testing::Message() << (write == 1 ? "prefs.json" : "history.jsonl") << " at " << step);
      Boot();
      RunUntilLobby();
      Play(100, true);
      Play(100, false);
      G()._tableInfo.boot_amount = 100;
      ASSERT_TRUE(G().wallet().Debit(100, economy::ChipReason::Boot));
      G().history.Declare({17, 2, "Partner", {17, 3}});
      int writes = 0;
      engine::Files::SetAtomicWriteProbe([&](const char* at) {
        if (std::string(at) == "open") ++writes;
        if (writes == write && std::string(at) == step) throw Stop{};
      });
      EXPECT_THROW(ApplyMatchSettlement(G(), true), Stop);
      engine::Files::SetAtomicWriteProbe(nullptr);
      // What the disk holds now is what a killed run leaves.
      const auto profile = StoredProfile();
      const auto ledger = StoredLedger();
      const auto filed = Filed();
      ASSERT_FALSE(filed.empty());
      EXPECT_LE(filed.back().seq, ledger.last) << "no match filed that the store has not settled";
      const bool settled = write == 2 || std::string(step) == "renamed";
      EXPECT_EQ(ledger.last, settled ? 3u : 2u);
      EXPECT_EQ(profile["userStatistic"]["totalGameWon"].get<int>(), settled ? 2 : 1);

      engine::Engine::Reset();
      engine::PlayerPrefs::Close();
      Boot();
      RunUntilLobby();
      EXPECT_EQ(Seqs(Filed()), Range(1, ledger.last));
      int won = 0;
      for (const Record& r : Filed()) won += r.won;
      EXPECT_EQ(won, profile["userStatistic"]["totalGameWon"].get<int>());
      EXPECT_EQ(Filed().back().balance, settled ? profile["myInfo"]["chip"].get<int64_t>()
                                                : profile["myInfo"]["chip"].get<int64_t>() + 100)
          << "the last filed match left the chips the store holds, but for a boot taken since";

      engine::Engine::Reset();
      engine::PlayerPrefs::Close();
      for (const auto& e : fs::directory_iterator(dataDir)) fs::remove_all(e.path());
    }
}

}  // namespace
