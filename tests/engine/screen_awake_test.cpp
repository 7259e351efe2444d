// Who keeps the screen awake: a holder counts while its node is active, it is enabled and its
// condition holds, and not once it is destroyed; the first in force names the activity.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/screen_awake.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::KeepScreenAwake;
using engine::ScreenAwakeFor;
using testsupport::EngineTest;

class ScreenAwakeTest : public EngineTest {};

TEST_F(ScreenAwakeTest, AHolderCountsOnlyWhileActiveEnabledAndItsConditionHolds) {
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "nothing holds the screen at first";
  engine::Node* table = NewNode("Table");
  engine::Node* seat = NewNode("Seat", table);
  auto* awake = seat->AddComponent<KeepScreenAwake>();
  EXPECT_EQ(ScreenAwakeFor(), "Playing a match");

  table->SetActive(false);
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "a parent made inactive";
  table->SetActive(true);
  awake->SetEnabled(false);
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "disabled";
  awake->SetEnabled(true);
  bool playing = false;
  awake->holds = [&] { return playing; };
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "its condition does not hold";
  playing = true;
  EXPECT_EQ(ScreenAwakeFor(), "Playing a match");

  engine::Destroy(table);
  Frames(1);
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "destroyed with its node";
}

TEST_F(ScreenAwakeTest, TheFirstHolderInForceNamesTheActivity) {
  auto* match = NewNode("Match")->AddComponent<KeepScreenAwake>();
  auto* video = NewNode("Video")->AddComponent<KeepScreenAwake>();
  video->activity = "Watching a video";
  EXPECT_EQ(ScreenAwakeFor(), "Playing a match");
  match->SetEnabled(false);
  EXPECT_EQ(ScreenAwakeFor(), "Watching a video");
  engine::Engine::Reset();
  EXPECT_EQ(ScreenAwakeFor(), std::nullopt) << "a reset of the runtime lets go of every holder";
}

}  // namespace
