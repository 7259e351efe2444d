// The screen is kept awake while a match is played and while a rewarded video runs, and in no
// other screen: the lobby, the result, the video's reward screen, a video closed early.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "engine/scenes.hpp"
#include "engine/screen_awake.hpp"
#include "match/playing_script.hpp"
#include "services/platform_fixture.hpp"

namespace {

using engine::ScreenAwakeFor;
using testsupport::HouseAdsTest;

// Samples the screen every tenth of a second, so a hold that starts late, ends late or drops out
// mid-match fails at the step where it happens.
TEST_F(HouseAdsTest, AMatchKeepsTheScreenAwakeFromItsStartToItsResultAndTheLobbyNever) {
  Boot();
  RunUntilLobby();
  // Twenty steps of 0.1 s cover two seconds of lobby.
  for (int i = 0; i < 20; ++i) {
    engine::Engine::FastForward(0.1);
    ASSERT_EQ(ScreenAwakeFor(), std::nullopt) << "the lobby, " << i / 10.0 << " s in";
  }
  // Set up by hand rather than through PlayToResult(), which would run to the result without a
  // look at each step. TearDown takes this observer off matchEvents before the engine is reset.
  autoplayer = engine::Engine::PersistentRoot().AddChild("Autoplayer")->AddComponent<automation::Autoplayer>();
  G().matchEvents.Add(autoplayer.get());
  ASSERT_TRUE(Tapped("Dashboard/PlayNow"));
  int awake = 0, playing = 0;
  // Bounded at 6000 steps, 600 s of game time, so a match that never ends fails the assertion
  // below instead of hanging.
  for (int i = 0; i < 6000 && !ResultWaits(); ++i) {
    engine::Engine::FastForward(0.1);
    // Worked out after the step, so it and ScreenAwakeFor() describe the same moment. Inst is
    // tested before it is used, and a declared result ends the match even though the scene is
    // still "Playing".
    const bool inMatch = engine::Scenes::activeScene() == "Playing" && PlayingScript::Inst &&
                         !PlayingScript::Inst->resultDeclared();
    playing += inMatch;
    const auto held = ScreenAwakeFor();
    awake += held.has_value();
    ASSERT_EQ(held, inMatch ? std::optional<std::string>("Playing a match") : std::nullopt)
        << "at " << engine::Time::time << " s on " << engine::Scenes::activeScene();
  }
  ASSERT_TRUE(ResultWaits());
  // Guards against a loop that hardly saw a match: more than 100 samples is over 10 s of play.
  EXPECT_GT(playing, 100) << "a whole match was played";
  EXPECT_EQ(awake, playing);
  engine::Engine::FastForward(5);
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "the result waits for the user: the screen may blank";
}

TEST_F(HouseAdsTest, ARewardedVideoKeepsTheScreenAwakeUntilItHasRunToItsEnd) {
  Boot();
  RunUntilLobby();
  engine::Engine::FastForward(2);  // the video has loaded
  ASSERT_TRUE(Ads().isRewardAvailable());
  Ads().ShowRewardBasedVideo();
  engine::Engine::FastForward(0.1);
  ASSERT_NE(Find("Adverts/RewardedVideo"), nullptr);
  EXPECT_EQ(ScreenAwakeFor(), "Watching a video");
  // 4.8 s into the video by now; the next step makes it 5.1 s, so its end must fall between the
  // two.
  engine::Engine::FastForward(4.7);
  EXPECT_EQ(ScreenAwakeFor(), "Watching a video") << "still playing";
  engine::Engine::FastForward(0.3);
  ASSERT_TRUE(Find("Adverts/RewardedVideo/Reward")->activeSelf());
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "the reward screen waits for the user";
  ASSERT_TRUE(Closed("Adverts/RewardedVideo"));

  engine::Engine::FastForward(2);  // loaded again
  ASSERT_TRUE(Ads().isRewardAvailable());
  Ads().ShowRewardBasedVideo();
  engine::Engine::FastForward(1);
  EXPECT_EQ(ScreenAwakeFor(), "Watching a video");
  // One second in, well short of the end seen above, so it is the close that must let the screen
  // go, not the video running out.
  ASSERT_TRUE(Closed("Adverts/RewardedVideo"));
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "closed before its end";
}

}  // namespace
