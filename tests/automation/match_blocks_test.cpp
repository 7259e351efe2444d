// A run's matches played in blocks, apart, and put together again: the blocks give back the
// very chain one table plays match after match, whatever their size or the seat that reaches
// them; their text reads back as written; the ledger carries the chips in match order; and
// threads hand the blocks on in order, a stop leaving the first matches only.
#include "automation/match_blocks.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "automation/match_ledger.hpp"
#include "automation/simulate.hpp"
#include "automation/match_streams.hpp"
#include "automation/match_workers.hpp"

namespace {

using automation::BlockPlan;
using automation::BlockRequest;
using automation::BlockResult;
using automation::PlayedMatch;

// A stand-in for a table: what a match gives is a function of its number and its opener alone.
PlayedMatch Fake(const BlockPlan::Order& o) {
  // The opener is part of the key, so the same match opened by another seat gives other figures,
  // and a chain followed from the wrong seat shows up in the comparisons. No state is kept between
  // calls, which also lets several threads call this at once.
  const uint64_t h = automation::StreamKey(99, o.number, static_cast<uint64_t>(o.firstTurn));
  PlayedMatch m;
  m.firstTurn = o.firstTurn;
  // Openers that differ hand on the same seat now and then, as real matches do.
  m.nextFirstTurn = static_cast<int>(h % 4);
  m.userTeamWon = (h >> 8) % 2 == 1;
  m.points = {static_cast<int>((h >> 16) % 30), static_cast<int>((h >> 24) % 30)};
  // The remainder runs from 0 to 12, so bids lie between 16 and 28.
  m.highestBid = 16 + static_cast<int>((h >> 32) % 13);
  m.refused = static_cast<int>((h >> 40) % 2);
  m.record = "{\"match\":" + std::to_string(o.number) + ",\"first_turn\":" + std::to_string(o.firstTurn) + "}";
  return m;
}

// The reference the blocks are measured against: seat 0 opens match 1, and each later match is
// opened by the seat the one before it handed on, so no match can be computed before its
// predecessor.
std::vector<PlayedMatch> OneTable(int64_t matches) {
  std::vector<PlayedMatch> chain;
  int opener = 0;
  for (int64_t n = 1; n <= matches; ++n) {
    chain.push_back(Fake({n, opener}));
    opener = chain.back().nextFirstTurn;
  }
  return chain;
}

// Plays a plan to its end. Each result goes back through Took before Next is asked again, since
// the next opener may depend on it. Finish is called on an rvalue and uses the plan up.
BlockResult PlayBlock(const BlockRequest& r) {
  BlockPlan plan(r);
  while (auto o = plan.Next()) plan.Took(Fake(*o));
  return std::move(plan).Finish();
}

// These are EXPECT checks, so one differing match reports all its differing fields and the
// caller's loop goes on. The match number serves the messages only.
void ExpectSame(const PlayedMatch& a, const PlayedMatch& b, int64_t at) {
  EXPECT_EQ(a.record, b.record) << "match " << at;
  EXPECT_EQ(a.firstTurn, b.firstTurn) << "match " << at;
  EXPECT_EQ(a.nextFirstTurn, b.nextFirstTurn) << "match " << at;
  EXPECT_EQ(a.userTeamWon, b.userTeamWon) << "match " << at;
  EXPECT_EQ(a.points, b.points) << "match " << at;
  EXPECT_EQ(a.highestBid, b.highestBid) << "match " << at;
  EXPECT_EQ(a.refused, b.refused) << "match " << at;
  EXPECT_EQ(a.gestures, b.gestures) << "match " << at;
}

TEST(MatchBlocks, BlocksPutTogetherAreTheRunOfOneTable) {
  constexpr int64_t kMatches = 300;
  const auto chain = OneTable(kMatches);
  // The sizes cover the edges for 300 matches: blocks of one match, uneven cuts (7 leaves a last
  // block of 6, 299 a last block of 1), an exact fit, and a size beyond the run, which must still
  // give 300 matches.
  for (int64_t size : {1, 2, 3, 7, 64, 299, 300, 1000}) {
    const auto blocks = automation::CutIntoBlocks(1, kMatches, size);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().start, 0) << "the run's first block is opened by seat 0";
    // The opener and the count carry over from block to block; together they are all that joins
    // one block to the next.
    int opener = 0;
    int64_t at = 0;
    for (const BlockRequest& r : blocks) {
      EXPECT_EQ(r.first, at + 1);
      // Only the first block knows who opens it. A start of -1 says the opener is unknown, so the
      // block must hold an answer for whichever seat the block before it hands on.
      if (r.first > 1) {
        EXPECT_EQ(r.start, -1);
      }
      const BlockResult b = PlayBlock(r);
      EXPECT_TRUE(b.complete);
      if (r.start >= 0) {
        for (const auto& d : b.detours) EXPECT_TRUE(d.empty()) << "a block whose opener is known needs no detour";
      }
      const auto matches = b.From(opener);
      // This has to be an ASSERT: an empty chain would make the call to back() below undefined.
      ASSERT_EQ(static_cast<int64_t>(matches.size()), r.count) << "size " << size << ", block from " << r.first;
      for (const PlayedMatch* m : matches) {
        ExpectSame(*m, chain[static_cast<size_t>(at)], at + 1);
        ++at;
      }
      opener = matches.back()->nextFirstTurn;
    }
    EXPECT_EQ(at, kMatches) << "size " << size;
  }
}

TEST(MatchBlocks, EveryOpenerOfABlockGetsItsOwnChain) {
  // Matches 41 to 65 with the opener left open, so all four seats must find a chain here.
  const BlockRequest r{0, 41, 25, -1};
  const BlockResult b = PlayBlock(r);
  for (int opener = 0; opener < 4; ++opener) {
    const auto matches = b.From(opener);
    ASSERT_EQ(matches.size(), 25u) << opener;
    // The expected opener is carried on from the matches returned, so a chain that passes from a
    // detour into the main chain is also checked at the seam.
    int expected = opener;
    for (size_t i = 0; i < matches.size(); ++i) {
      ExpectSame(*matches[i], Fake({41 + static_cast<int64_t>(i), expected}), 41 + static_cast<int64_t>(i));
      expected = matches[i]->nextFirstTurn;
    }
  }
  // The detours are short: each ends where it meets the main chain.
  size_t again = 0;
  // Three other openers replaying every match would cost 75 matches; staying below that shows that
  // detours end early.
  for (const auto& d : b.detours) again += d.size();
  EXPECT_LT(again, 3u * 25u);
}

TEST(MatchBlocks, ABlockCutShortGivesItsFirstMatchesOnly) {
  BlockPlan plan(BlockRequest{3, 101, 10, -1});
  // Four of the ten matches are played, so Next still has an order to give each time and may be
  // dereferenced unchecked.
  for (int i = 0; i < 4; ++i) plan.Took(Fake(*plan.Next()));
  const BlockResult b = std::move(plan).Finish();
  EXPECT_FALSE(b.complete);
  // The main chain is played before any detour, so all four results belong to the seat it started
  // from.
  EXPECT_EQ(b.From(b.mainStart).size(), 4u);
  // The other openers' chains were never begun.
  EXPECT_TRUE(b.From((b.mainStart + 1) % 4).empty());
}

TEST(MatchBlocks, TheTextReadsBackAsWrittenInAnyPieces) {
  std::string text;
  std::vector<BlockResult> written;
  // 90 matches cut by 13 make six full blocks and a last one of 12.
  for (const BlockRequest& r : automation::CutIntoBlocks(1, 90, 13)) {
    BlockResult b = PlayBlock(r);
    b.main[0].gestures = 12345;
    b.main[1].record.clear();  // a run without a log
    // The block is written out before the next line moves it away.
    automation::AppendBlock(b, text);
    written.push_back(std::move(b));
  }
  // Pieces of one byte break every line apart, while a large piece can finish several blocks at
  // once, which is why Take is called until it gives nothing.
  for (size_t piece : {1u, 7u, 4096u}) {
    automation::BlockReader reader;
    std::vector<BlockResult> read;
    for (size_t at = 0; at < text.size(); at += piece) {
      ASSERT_TRUE(reader.Feed(std::string_view(text).substr(at, piece))) << reader.error();
      while (auto b = reader.Take()) read.push_back(std::move(*b));
    }
    // Nothing half read may be left once the whole text has been fed.
    EXPECT_FALSE(reader.Pending());
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].request.first, written[i].request.first);
      EXPECT_EQ(read[i].request.count, written[i].request.count);
      EXPECT_EQ(read[i].request.start, written[i].request.start);
      EXPECT_EQ(read[i].mainStart, written[i].mainStart);
      EXPECT_EQ(read[i].rejoins, written[i].rejoins);
      EXPECT_EQ(read[i].complete, written[i].complete);
      // Asking for every opener compares the detours as well as the main chain.
      for (int opener = 0; opener < 4; ++opener) {
        const auto a = read[i].From(opener), b = written[i].From(opener);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) ExpectSame(*a[k], *b[k], read[i].request.first + static_cast<int64_t>(k));
      }
    }
  }
}

TEST(MatchBlocks, TheReaderRefusesWhatIsNoBlock) {
  std::string good;
  automation::AppendBlock(PlayBlock({0, 1, 2, 0}), good);
  // The head is the first line with its newline. Keeping it valid makes the later cases fail on
  // their match line and not before it.
  const std::string head = good.substr(0, good.find('\n') + 1);
  for (const std::string& bad : {
           // The first two are spelled out as std::string because the braced list needs a single
           // element type, and the others are strings already.
           std::string("hello\n"),
           std::string("{\"match\":1}\n"),
           head + "{\"m\":[0,1,0,3,4,18,0]}\n",           // a number short
           head + "{\"m\":[5,1,0,3,4,18,0,0]}\n",         // no such seat
           head + "{\"m\":[0,1,0,3,4,18,0,0],\"log\":x}\n",  // a record that is no object
       }) {
    // A new reader for each case keeps one refusal from causing the next.
    automation::BlockReader reader;
    EXPECT_FALSE(reader.Feed(bad)) << bad;
    EXPECT_FALSE(reader.error().empty()) << bad;
  }
}

TEST(MatchBlocks, ChipsGoBackWhereTheLogWroteThem) {
  // The ordered type writes keys as they were inserted, which puts chips last. The plain json type
  // sorts its keys and would put chips first, so the text would no longer have the layout tested
  // here.
  nlohmann::ordered_json line;
  line["match"] = 3;
  line["deal"] = {{"S_1", "F_2"}};
  line["user_team_won"] = true;
  line["chips"] = {150000, 150100};
  const std::string text = line.dump();
  const std::string record = automation::WithoutChips(text);
  EXPECT_EQ(record.find("chips"), std::string::npos);
  // Taking the chips out must not leave a stray comma or an open brace behind.
  EXPECT_TRUE(nlohmann::json::accept(record));
  EXPECT_EQ(automation::WithChips(record, 150000, 150100), text);
}

TEST(MatchLedger, CarriesTheChipsInMatchOrderAndStopsWhereTheUserCannotPay) {
  // 250 chips at a boot of 100: a loss leaves 150, a second one 50, too few for a third boot.
  automation::MatchLedger ledger(10, 100, 250);
  ASSERT_TRUE(ledger.CanStart());
  // Left at its defaults, a match is opened by seat 0 and lost by the user's team.
  PlayedMatch lost;
  lost.record = "{\"match\":1}";
  lost.nextFirstTurn = 2;
  EXPECT_TRUE(ledger.Take(lost));
  EXPECT_EQ(ledger.chips(), 150);
  EXPECT_EQ(ledger.opener(), 2);
  PlayedMatch wrongOpener = lost;
  wrongOpener.firstTurn = 1;
  // A second ledger takes the bad match, so the refusal does not disturb the first one. After the
  // first match it expects seat 2, and seat 1 turns up.
  automation::MatchLedger other(10, 100, 250);
  EXPECT_TRUE(other.Take(lost));
  EXPECT_FALSE(other.Take(wrongOpener));
  EXPECT_NE(other.broken().find("seat 1"), std::string::npos) << other.broken();
  lost.firstTurn = 2;
  // The match that empties the purse still counts: 150 less 100 leaves 50, and Take answers true.
  // Only the call after it is refused, with the count staying at 2.
  EXPECT_TRUE(ledger.Take(lost));
  EXPECT_TRUE(ledger.done());
  EXPECT_TRUE(ledger.stoppedForChips());
  EXPECT_FALSE(ledger.Take(lost));
  EXPECT_EQ(ledger.counted(), 2);
  std::ostringstream out;
  ledger.Print(out, 1.0, false, false);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // sentence opens the output.
  EXPECT_EQ(out.str().rfind("The user has 50 chips left and cannot pay the boot of 100; stopped after 2 matches.\n", 0), 0u)
      << out.str();
  EXPECT_FALSE(automation::MatchLedger(10, 100, 99).CanStart());
}

TEST(MatchLedger, ABlockCutShortEndsTheRunWithAPartialCount) {
  automation::MatchLedger ledger(50, 100, 1'000'000);
  BlockPlan plan(BlockRequest{0, 1, 20, 0});
  // Five of the block's 20 matches are played. TakeBlock answers false because the run ends here,
  // yet those five are counted.
  for (int i = 0; i < 5; ++i) plan.Took(Fake(*plan.Next()));
  EXPECT_FALSE(ledger.TakeBlock(std::move(plan).Finish()));
  EXPECT_EQ(ledger.counted(), 5);
  std::ostringstream out;
  ledger.Print(out, 1.0, false, true);
  EXPECT_NE(out.str().find("partial: the figures cover 5 of 50 matches (the run was stopped)"), std::string::npos)
      << out.str();
  // A block that is not the next one in match order is no part of this run.
  EXPECT_FALSE(ledger.TakeBlock(PlayBlock({1, 30, 5, -1})));
  // After five matches number 6 would come next, but this block begins at 30.
  EXPECT_FALSE(ledger.broken().empty());
}

// Blocks played on threads, taken in order.
std::vector<PlayedMatch> OnThreads(int64_t matches, int64_t size, int jobs, const std::function<bool()>& stop,
                                   int64_t wanted = -1) {
  std::vector<PlayedMatch> taken;
  // The ledger can want fewer matches than the blocks hold. With a boot of 1 and a million chips,
  // even 5000 losses cannot end the run for lack of chips.
  automation::MatchLedger ledger(wanted < 0 ? matches : wanted, 1, 1'000'000);
  // The callback changes the ledger and the list without a lock, so it must be called for one
  // block at a time.
  automation::PlayOnThreads(
      automation::CutIntoBlocks(1, matches, size), jobs, [] { return automation::MatchPlayer(Fake); },
      [&](BlockResult&& b) {
        // The count and the opener are read before TakeBlock moves them on. The block is passed
        // without a move, so the pointers in played stay good for the copying below.
        const int64_t before = ledger.counted();
        const auto played = b.From(ledger.opener());
        const bool more = ledger.TakeBlock(b);
        // Only matches the ledger counted are copied. With 40 wanted and blocks of 9, four blocks
        // give 36 and the fifth only its first 4.
        for (int64_t i = 0; i < ledger.counted() - before; ++i) taken.push_back(*played[static_cast<size_t>(i)]);
        return more;
      },
      stop);
  return taken;
}

TEST(MatchWorkers, ThreadsHandTheBlocksOnInMatchOrder) {
  const auto chain = OneTable(500);
  for (int jobs : {1, 2, 5}) {
    // 500 matches in blocks of 9 leave a last block of 5. The empty function means that nothing
    // asks for a stop.
    const auto taken = OnThreads(500, 9, jobs, {});
    ASSERT_EQ(taken.size(), chain.size()) << jobs;
    for (size_t i = 0; i < taken.size(); ++i) ExpectSame(taken[i], chain[i], static_cast<int64_t>(i + 1));
  }
  // A run that wants fewer matches ends there, the threads with it.
  EXPECT_EQ(OnThreads(500, 9, 3, {}, 40).size(), 40u);
}

TEST(MatchWorkers, AStopLeavesTheFirstMatchesOnly) {
  const auto chain = OneTable(5000);
  // Atomic because the stop may be asked from several threads.
  std::atomic<int> asked{0};
  // Once the count passes 600 the answer stays true, for whichever thread asks.
  const auto taken = OnThreads(5000, 16, 4, [&] { return ++asked > 600; });
  // How many matches are left depends on timing, so the test asks only that some are missing and
  // that those taken are the start of the chain without a gap.
  ASSERT_LT(taken.size(), chain.size());
  for (size_t i = 0; i < taken.size(); ++i) ExpectSame(taken[i], chain[i], static_cast<int64_t>(i + 1));
}

// The whole of a rules-only run on threads, through the same entry the command line uses.
TEST(SimulateOnThreads, TheRulesAloneWriteTheLogAndFiguresOfOneTable) {
  // The process number keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("tarnwick-threads-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto play = [&](int jobs, const std::string& name) {
    automation::SimulateOptions o;
    o.table = "none";
    o.matches = 3000;
    o.seed = 12;
    o.jobs = jobs;
    o.logPath = (dir / name).string();
    std::ostringstream out, err;
    const auto r = automation::Simulate(o, out, err);
    EXPECT_EQ(r.matches, 3000);
    EXPECT_TRUE(err.str().empty()) << err.str();
    std::ifstream in(o.logPath);
    // The extra parentheses keep this from being read as a function declaration.
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string figures = out.str();
    // Speed differs from run to run, so everything from these words to the end is dropped. If they
    // were absent, erase would throw and the test would fail.
    figures.erase(figures.find("matches per second"));
    return std::make_pair(log, figures);
  };
  const auto one = play(1, "one.log");
  const auto five = play(5, "five.log");
  // Both logs are in memory by now, so the files can go before the checks, whatever these find.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(std::count(one.first.begin(), one.first.end(), '\n'), 3000);
  // Comparing inside EXPECT_TRUE keeps a failure from printing two logs of 3000 lines each.
  EXPECT_TRUE(one.first == five.first) << "the logs differ";
  EXPECT_EQ(one.second, five.second);
}

}  // namespace
