// Levels climbed by paying boots, and a seat's bid tag.
#include <gtest/gtest.h>

#include <string>

#include "app/level_manager.hpp"
#include "engine/tween.hpp"
#include "support/engine_fixture.hpp"
#include "support/match_harness.hpp"
#include "table_ui/player_rend.hpp"

namespace {

// Levels in these tests are written as {level, points needed, points reached}, so {2, 200, 180} is
// level 2 with 180 of 200 points.
bool Same(const LevelData& a, const LevelData& b) {
  return a.Level == b.Level && a.TotalPoint == b.TotalPoint && a.ReachedPoint == b.ReachedPoint;
}
std::string Show(const LevelData& d) {
  return std::to_string(d.Level) + ": " + std::to_string(d.ReachedPoint) + "/" + std::to_string(d.TotalPoint);
}

class LevelTest : public testsupport::MatchTest {
 protected:
  LevelData& Current() { return G()._profileInfo.userStatistic.currentLevel; }
  LevelManager& LM() { return *LevelManager::Inst; }
};

TEST_F(LevelTest, NewUserStartsAtLevelOneWithNothingReached) {
  Boot();
  ASSERT_TRUE(LevelManager::Inst);
  EXPECT_TRUE(Same(Current(), {1, 100, 0})) << Show(Current());
  EXPECT_TRUE(Same(LM().CurrentLevelData, {1, 100, 0})) << Show(LM().CurrentLevelData);
  EXPECT_TRUE(Same(LM().NextLevelData, {2, 200, 0})) << Show(LM().NextLevelData);
  ASSERT_EQ(LM().AllLevels.size(), 2u);
  EXPECT_TRUE(Same(LM().AllLevels[1], {2, 200, 0}));
  EXPECT_EQ(LM().GetLevelPer(), 0);
}

// Ten points are added per boot. 90 + 10 meets the target of 100 exactly and already climbs, with
// 0 left; 295 + 10 = 305 leaves 5 for level 4, and 5 of 400 is 1.25, shown as 1 percent.
TEST_F(LevelTest, EachPaidBootBringsTenPointsAndAtMostOneLevel) {
  struct Row {
    const char* why;
    LevelData before, after;
    int32_t percent;
  } rows[] = {
      {"the tenth match of level 1", {1, 100, 90}, {2, 200, 0}, 0},
      {"the surplus carries over", {3, 300, 295}, {4, 400, 5}, 1},
      {"short of the target", {2, 200, 180}, {2, 200, 190}, 95},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    // Each row gets a fresh start, so points and games from the row before cannot leak in.
    Restart();
    OpenTable(100, false);
    // As a stored profile at this level would have been loaded.
    Current() = r.before;
    // The line above changes only the profile; this call brings the manager's own current and next
    // levels into line with it.
    LM().SetLevelData();
    // The count of games played serves as the sign that the boot has been paid, so the wait ends
    // there and not after a fixed time.
    const int played = G()._profileInfo.userStatistic.totalGamePlay;
    ASSERT_TRUE(RunUntil([&] { return G()._profileInfo.userStatistic.totalGamePlay != played; }, 5));
    EXPECT_TRUE(Same(Current(), r.after)) << Show(Current());
    EXPECT_TRUE(Same(LM().CurrentLevelData, r.after)) << Show(LM().CurrentLevelData);
    // A level needs 100 points times its number, so after level 4 the next is {5, 500, 0}.
    const int32_t next = r.after.Level + 1;
    EXPECT_TRUE(Same(LM().NextLevelData, {next, 100 * next, 0})) << Show(LM().NextLevelData);
    EXPECT_EQ(LM().GetLevelPer(), r.percent);
    // Only the boot counts: the rest of the match adds nothing.
    engine::Engine::FastForward(5);
    EXPECT_TRUE(Same(Current(), r.after)) << Show(Current());
  }
}

// 199 of 200 is 99.5 and gives 99, so 100 appears only when the target is fully reached.
TEST_F(LevelTest, ProgressIsWholePercentRoundedDown) {
  struct Row {
    LevelData level;
    int32_t percent;
  } rows[] = {{{2, 200, 199}, 99}, {{1, 100, 0}, 0}, {{3, 300, 100}, 33}, {{2, 200, 200}, 100}};
  Boot();
  for (const auto& r : rows) {
    // GetLevelPer takes its numbers from the profile, so no SetLevelData is needed here.
    G()._profileInfo.userStatistic.currentLevel = r.level;
    EXPECT_EQ(LevelManager::Inst->GetLevelPer(), r.percent) << Show(r.level);
  }
}

// ---- The seat view ----

class SeatViewTest : public testsupport::EngineTest {
 protected:
  // Away from the origin on both axes, so a tag at home cannot be confused with one folded away at
  // zero.
  static constexpr engine::Vec3 kHome{-110, 60, 0};
  void SetUp() override {
    EngineTest::SetUp();
    Build();
  }
  // A seat as the table layout builds it, its tag placed at its home before the view wakes.
  void Build() {
    // The tag's place and both links are set inside the scope, because the view takes targetPos
    // from the tag when it wakes.
    engine::BuildScope scope;
    engine::Node* seat = NewNode("Seat1");
    tag = seat->AddChild("BidTag");
    tag->localPosition = kHome;
    tag->localScale = {1, 1, 1};
    engine::Node* text = tag->AddChild("Text");
    // Leftover text that the view has to clear on waking; the first test expects an empty tag.
    text->AddText("stale");
    rend = seat->AddComponent<PlayerRend>();
    rend->BidTop = tag;
    rend->BidText = text;
  }
  std::string Shown() const { return rend->BidTagText(); }
  void ExpectAt(engine::Vec3 pos, float scale, float turn) {
    EXPECT_NEAR(tag->localPosition.x, pos.x, 1e-3);
    EXPECT_NEAR(tag->localPosition.y, pos.y, 1e-3);
    EXPECT_NEAR(tag->localScale.x, scale, 1e-4);
    EXPECT_NEAR(tag->localScale.y, scale, 1e-4);
    EXPECT_NEAR(tag->localEulerAngles.z, turn, 1e-3);
  }
  engine::Node* tag = nullptr;
  PlayerRend* rend = nullptr;
};

TEST_F(SeatViewTest, CreatedWithTheTagFoldedAwayAtItsHome) {
  EXPECT_NEAR(rend->targetPos.x, kHome.x, 1e-6);
  EXPECT_NEAR(rend->targetPos.y, kHome.y, 1e-6);
  EXPECT_FALSE(tag->activeSelf());
  ExpectAt({0, 0, 0}, 0, 0);
  EXPECT_EQ(Shown(), "");
}

// A bid of 0 is a pass and shows as a word, while -1 means no bid and shows nothing. The bids
// follow each other without a pause, so the text may not wait for an animation.
TEST_F(SeatViewTest, BidsShowAsPassOrThePlainNumber) {
  rend->UpdateBid(0);
  EXPECT_EQ(Shown(), "Pass");
  EXPECT_EQ(rend->myBid, 0);
  for (int bid = 16; bid <= 28; ++bid) {
    rend->UpdateBid(bid);
    EXPECT_EQ(Shown(), std::to_string(bid));
    EXPECT_EQ(rend->myBid, bid);
    EXPECT_TRUE(tag->activeSelf());
  }
}

TEST_F(SeatViewTest, ClearingAHiddenTagLeavesItHiddenAndEmpty) {
  rend->UpdateBid(-1);
  EXPECT_EQ(rend->myBid, -1);
  // The waits add up to 0, 0.2 and 1.2 seconds, before, during and after the 0.4 seconds a tag
  // animation takes, so a pop-out started by mistake would be seen.
  for (double wait : {0.0, 0.2, 1.0}) {
    engine::Engine::FastForward(wait);
    EXPECT_FALSE(tag->activeSelf()) << wait;
    EXPECT_EQ(Shown(), "") << wait;
  }
}

TEST_F(SeatViewTest, FirstBidPopsTheTagInToItsHomeInPointFourSeconds) {
  rend->UpdateBid(0);
  EXPECT_TRUE(tag->activeSelf());
  // The tag starts folded at the origin with a half turn and unwinds to 0 as it grows.
  ExpectAt({0, 0, 0}, 0, 180);
  engine::Engine::FastForward(0.2);
  // Half-way only a size between the two ends is required, so the exact easing is left open.
  EXPECT_GT(tag->localScale.x, 0.0f);
  EXPECT_LT(tag->localScale.x, 1.0f);
  engine::Engine::FastForward(0.2);
  ExpectAt(kHome, 1, 0);
  EXPECT_FALSE(tag->HasRunningTweens());
}

TEST_F(SeatViewTest, AnotherBidWhileShownOnlyChangesTheText) {
  struct Row {
    // 0.2 falls in the middle of the pop-in and 0.6 after its end.
    double after;  // seconds after the first bid
  } rows[] = {{0.2}, {0.6}};
  for (const auto& r : rows) {
    // Each row needs a new seat whose tag has never been shown; Build() then points tag and rend
    // at the new nodes.
    engine::Engine::Reset();
    Build();
    rend->UpdateBid(16);
    engine::Engine::FastForward(r.after);
    const engine::Vec3 pos = tag->localPosition;
    const float scale = tag->localScale.x;
    rend->UpdateBid(18);
    EXPECT_EQ(Shown(), "18") << r.after;
    EXPECT_EQ(tag->localPosition.x, pos.x) << "no new pop-in at " << r.after;
    EXPECT_EQ(tag->localScale.x, scale) << r.after;
    // The first pop-in still ends on time.
    engine::Engine::FastForward(std::max(0.0, 0.4 - r.after));
    ExpectAt(kHome, 1, 0);
  }
}

TEST_F(SeatViewTest, ClearingAShownTagPopsItOutAndDeactivatesItPointFourSecondsLater) {
  rend->UpdateBid(21);
  // Longer than the pop-in, so the tag is at rest before it is cleared.
  engine::Engine::FastForward(1);
  rend->UpdateBid(-1);
  EXPECT_EQ(Shown(), "");
  // The text goes at once but the tag stays active until the full 0.4 seconds, checked a
  // thousandth before and exactly at the end.
  engine::Engine::FastForward(0.399);
  EXPECT_TRUE(tag->activeSelf());
  engine::Engine::FastForward(0.001);
  EXPECT_FALSE(tag->activeSelf());
  // The pop-out ends at 360, where a tag folded since its creation has 0.
  ExpectAt({0, 0, 0}, 0, 360);
}

}  // namespace
