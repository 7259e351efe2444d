// The pace of the table: Normal keeps every timing of the match as it always was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/prefs.hpp"
#include "support/match_harness.hpp"
#include "table_ui/table_prefs.hpp"

namespace {
using testsupport::MatchTest;

// A timeline folded into one number: what happened, in order, and at which microsecond.
uint64_t Digest(const testsupport::Recorder& r) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  };
  for (auto& e : r.entries) mix(e.what + "@" + std::to_string(std::llround(e.at * 1e6)) + ";");
  return h;
}

class PaceTimeline : public MatchTest {
 protected:
  // As OpenTable, on a game booted with `seed`.
  void OpenSeeded(uint64_t seed, const char* pace = nullptr) {
    Boot(nullptr, seed);
    RunUntilLobby();
    if (pace) engine::PlayerPrefs::SetString(table::kPaceKey, pace);
    G().matchEvents.Add(&observers);
    engine::Node* n = engine::Engine::PersistentRoot().AddChild("Autoplayer");
    autoplayer = n->AddComponent<automation::Autoplayer>();
    observers.Add(autoplayer);
    G()._tableInfo.boot_amount = 100;
    ASSERT_TRUE(G().LoadGameWithTableInfo());
    RunUntil([] { return engine::Scenes::activeScene() == "Playing"; }, 0.71);
    engine::Engine::Step(0);
  }
};

// Taken from the table before the pace existed: every report of the first match of each
// seed, and the microsecond it came at. Normal must not move any of them.
TEST_F(PaceTimeline, NormalPlaysTheGoldenSeedsAtTheirOldTimes) {
  struct Case {
    uint64_t seed;
    size_t entries;
    uint64_t digest;
  };
  const Case cases[] = {
      {7, 24, 17626586244375883840ull},
      {9, 52, 7837416540240910069ull},
      {12, 66, 11596779303374674210ull},
  };
  for (const Case& c : cases) {
    Restart();
    OpenSeeded(c.seed);
    ASSERT_TRUE(RunUntil([this] { return recorder.First("result") != nullptr; }, 600)) << c.seed;
    EXPECT_EQ(recorder.entries.size(), c.entries) << c.seed;
    EXPECT_EQ(Digest(recorder), c.digest) << c.seed;
  }
}

// Relaxed plays the same match - the same deal, bids and cards - only slower: every robot card
// comes at least 0.8 s after its turn and a full trick rests 1.5 s before it goes.
TEST_F(PaceTimeline, RelaxedPlaysTheSameMatchMoreSlowly) {
  auto moves = [](const testsupport::Recorder& r) {
    std::vector<std::string> out;
    for (auto& e : r.entries) out.push_back(e.what);
    return out;
  };
  Restart();
  OpenSeeded(9);
  ASSERT_TRUE(RunUntil([this] { return recorder.First("result") != nullptr; }, 600));
  const auto normalMoves = moves(recorder);
  const double normalEnd = recorder.First("result")->at;

  Restart();
  OpenSeeded(9, "Relaxed");
  ASSERT_TRUE(RunUntil([this] { return recorder.First("result") != nullptr; }, 900));
  EXPECT_EQ(moves(recorder), normalMoves);
  EXPECT_GT(recorder.First("result")->at, normalEnd + 5.0);
  // Between a trick's fourth card and the report of its winner: the rest, then the 0.5 s sweep.
  for (size_t i = 0; i + 1 < recorder.entries.size(); ++i) {
    const auto& e = recorder.entries[i];
    const auto& next = recorder.entries[i + 1];
    if (next.what.rfind("won ", 0) == 0) {
      EXPECT_GE(next.at - e.at, 0.5 + 1.5 + 0.5 - 1e-6) << e.what;
    }
    // A robot's card after the card before it in the same trick: the 0.5 s flight, then its pause.
    if (e.what.rfind("play ", 0) == 0 && next.what.rfind("play ", 0) == 0 && next.what[5] != '0') {
      EXPECT_GE(next.at - e.at, 0.5 + 0.8 - 1e-6) << next.what;
    }
  }
}

TEST(Pace, DurationsOfEachPace) {
  struct Case {
    table::PaceKind kind;
    double drawnRobot, robot;
    double drawnRest, rest;
  };
  const Case cases[] = {
      {table::PaceKind::Normal, 0.2, 0.2, 0.2, 0.2},
      {table::PaceKind::Normal, 0.37, 0.37, 0.4, 0.4},
      {table::PaceKind::Normal, 2.1, 2.1, 0.3, 0.3},
      {table::PaceKind::Relaxed, 0.2, 0.8, 0.2, 1.5},
      {table::PaceKind::Relaxed, 0.4, 0.8, 0.4, 1.5},
      {table::PaceKind::Relaxed, 1.7, 1.7, 2.0, 2.0},  // a longer draw is never cut short
  };
  for (const Case& c : cases) {
    const table::Pace p = table::Pace::Of(c.kind);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_DOUBLE_EQ(p.RobotPause(c.drawnRobot), c.robot);
    EXPECT_DOUBLE_EQ(p.TrickRest(c.drawnRest), c.rest);
  }
  EXPECT_LT(table::Pace::Of(table::PaceKind::Normal).sweepNoteSeconds,
            table::Pace::Of(table::PaceKind::Relaxed).sweepNoteSeconds);
}

class PacePreference : public testsupport::AppTest {};

TEST_F(PacePreference, StoredAndReadBack) {
  Boot();
  EXPECT_EQ(table::StoredPace(), table::PaceKind::Normal);  // nothing stored
  EXPECT_EQ(table::PaceCaption(table::StoredPace()), "Pace: Normal");
  table::StorePace(table::PaceKind::Relaxed);
  EXPECT_EQ(engine::PlayerPrefs::GetString(table::kPaceKey), "Relaxed");
  EXPECT_EQ(table::CurrentPace().trickRestAtLeast, 1.5);
  EXPECT_EQ(table::PaceCaption(table::StoredPace()), "Pace: Relaxed");
  Relaunch();
  EXPECT_EQ(table::StoredPace(), table::PaceKind::Relaxed) << "saved at once, kept across launches";
  engine::PlayerPrefs::SetString(table::kPaceKey, "Turbo");
  EXPECT_EQ(table::StoredPace(), table::PaceKind::Normal) << "an unknown value reads as Normal";
  EXPECT_TRUE(table::OneClickPlay()) << "on unless switched off";
  table::StoreOneClickPlay(false);
  EXPECT_FALSE(table::OneClickPlay());
}
}  // namespace