// Tweens: where they start, where they end, what their callbacks may do, and how they stop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scenes.hpp"
#include "engine/tween.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using testsupport::EngineTest;

namespace {

enum class Drive { SixtyHz, UnevenFrames, OneLongFrame, FastForward };

void Advance(Drive how, double seconds) {
  switch (how) {
    case Drive::SixtyHz:
      for (double t = 0; t < seconds; t += 1.0 / 60) Engine::Step(1.0 / 60);
      break;
    case Drive::UnevenFrames:
      // Frame ends that never land on the tween's end instant.
      for (double t = 0; t < seconds; t += 0.07) Engine::Step(0.07);
      break;
    case Drive::OneLongFrame: Engine::Step(seconds); break;
    case Drive::FastForward: Engine::FastForward(seconds); break;
  }
}

// A tween under test, built on a fresh node, and how to read the value it drives.
struct TweenCase {
  const char* name;
  std::function<void(Node&)> prepare;
  std::function<Tween(Node&)> start;
  std::function<float(const Node&)> read;
  float target;
};

// Start and target values for which start + (target - start) * 1 is not the target in float
// arithmetic, so a tween that only evaluates its formula at the end misses it by an ulp.
const TweenCase kEndCases[] = {
    {"MoveLocalX", [](Node& n) { n.localPosition.x = 0.7f; },
     [](Node& n) { return Tween::MoveLocalX(n, 0.1f, 0.5f); }, [](const Node& n) { return n.localPosition.x; }, 0.1f},
    {"Alpha", [](Node& n) { n.opacity = 0.7f; }, [](Node& n) { return Tween::Alpha(n, 0.1f, 0.25f); },
     [](const Node& n) { return n.opacity; }, 0.1f},
    {"ScaleY", [](Node& n) { n.localScale.y = 10.3f; }, [](Node& n) { return Tween::ScaleY(n, -3.7f, 0.4f); },
     [](const Node& n) { return n.localScale.y; }, -3.7f},
    {"MoveWorld", [](Node& n) { n.localPosition = {0.7f, 10.3f, 0}; },
     [](Node& n) { return Tween::Move(n, {0.1f, -3.7f, 0}, 0.3f); }, [](const Node& n) { return n.position().y; },
     -3.7f},
    {"MovePath", [](Node& n) { n.localPosition = {0.7f, 0.7f, 0}; },
     [](Node& n) { return Tween::MovePath(n, {{0.7f, 0.7f, 0}, {0.1f, 0.1f, 0}}, 0.5f); },
     [](const Node& n) { return n.position().x; }, 0.1f},
    {"ZeroDuration", [](Node& n) { n.localPosition.x = 0.7f; },
     [](Node& n) { return Tween::MoveLocalX(n, 0.1f, 0.0f); }, [](const Node& n) { return n.localPosition.x; },
     0.1f},
};

}  // namespace

using TweenTest = EngineTest;

TEST_F(TweenTest, CompletesOnceRightAfterAnUpdateThatLeavesExactlyTheTarget) {
  for (const auto& c : kEndCases) {
    for (Drive how : {Drive::SixtyHz, Drive::UnevenFrames, Drive::OneLongFrame, Drive::FastForward}) {
      SCOPED_TRACE(std::string(c.name) + " drive " + std::to_string(static_cast<int>(how)));
      Engine::Reset();
      Node* n = NewNode("n");
      c.prepare(*n);
      std::vector<float> updates;
      int completions = 0;
      float atCompletion = NAN;
      size_t updatesAtCompletion = 0;
      c.start(*n).OnUpdate([&](float v) { updates.push_back(v); }).OnComplete([&] {
        ++completions;
        atCompletion = c.read(*n);
        updatesAtCompletion = updates.size();
      });
      Advance(how, 0.6);
      Advance(how, 2.0);  // long past the end: nothing more may happen
      EXPECT_EQ(completions, 1);
      EXPECT_EQ(atCompletion, c.target);
      EXPECT_EQ(c.read(*n), c.target);
      ASSERT_FALSE(updates.empty());
      EXPECT_EQ(updatesAtCompletion, updates.size()) << "an update ran after completion";
      EXPECT_FALSE(Tween::IsTweening(*n));
    }
  }
}

TEST_F(TweenTest, DefaultsToOneSecondOfEaseOutExpo) {
  Node* n = NewNode("n");
  n->localPosition.x = 20;
  Tween t = Tween::MoveLocalX(*n, 100);
  Engine::Step(0.5);
  // easeOutExpo at half time: 1 - 2^(-10 * 0.5) = 1 - 2^-5.
  EXPECT_FLOAT_EQ(n->localPosition.x, 20 + 80 * (1 - std::pow(2.0f, -5.0f)));
  EXPECT_TRUE(t.Running());
  Engine::Step(0.49);
  EXPECT_TRUE(t.Running());
  Engine::Step(0.01);
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(n->localPosition.x, 100.0f);
}

TEST_F(TweenTest, DelayedTweenStartsAndTakesItsStartValueWhenTheDelayEnds) {
  Node* n = NewNode("n");
  std::vector<std::string> order;
  double startedAt = -1;
  float xAtStart = NAN;
  Tween::MoveLocalX(*n, 10)
      .Ease(Ease::Linear)
      .Delay(0.5f)
      .OnStart([&] {
        order.push_back("start");
        startedAt = Time::time;
        xAtStart = n->localPosition.x;
      })
      .OnUpdate([&](float) {
        if (order.empty() || order.back() != "update") order.push_back("update");
      });
  Engine::Step(0.3);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(n->localPosition.x, 0.0f);
  n->localPosition.x = 4;  // moved by someone else while the tween waits
  Engine::Step(0.15);      // t = 0.45, still inside the delay
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(n->localPosition.x, 4.0f);
  Engine::Step(0.3);  // t = 0.75: started at 0.5, a quarter of the way
  EXPECT_EQ(order, (std::vector<std::string>{"start", "update"}));
  EXPECT_DOUBLE_EQ(startedAt, 0.5);
  EXPECT_EQ(xAtStart, 4.0f);
  EXPECT_FLOAT_EQ(n->localPosition.x, 4 + 6 * 0.25f);
  Engine::Step(1.0);
  EXPECT_EQ(n->localPosition.x, 10.0f);
}

TEST_F(TweenTest, CallbacksMayDestroyTheirOwnNode) {
  enum class Hook { Start, Update, Complete };
  enum class How { DestroyNode, DestroyParent, ReplaceScene };
  Scenes::Register("tween_test.empty", [](Node&) {});
  for (Hook hook : {Hook::Start, Hook::Update, Hook::Complete}) {
    for (How how : {How::DestroyNode, How::DestroyParent, How::ReplaceScene}) {
      SCOPED_TRACE("hook " + std::to_string(static_cast<int>(hook)) + " how " +
                   std::to_string(static_cast<int>(how)));
      Engine::Reset();
      Node* parent = NewNode("parent");
      Node* n = NewNode("n", parent);
      Node* bystander = NewNode("bystander");
      Ref<Node> ref(n);
      int starts = 0, updates = 0, completions = 0, bystanderDone = 0;
      auto kill = [&] {
        switch (how) {
          case How::DestroyNode: Destroy(n); break;
          case How::DestroyParent: Destroy(parent); break;
          case How::ReplaceScene: Scenes::LoadNow("tween_test.empty"); break;  // frees the node at once
        }
      };
      Tween::Scale(*n, {2, 2, 1}, 0.5f)
          .OnStart([&] {
            ++starts;
            if (hook == Hook::Start) kill();
          })
          .OnUpdate([&](float) {
            ++updates;
            if (hook == Hook::Update && updates == 1) kill();
          })
          .OnComplete([&] {
            ++completions;
            if (hook == Hook::Complete) kill();
          });
      if (how != How::ReplaceScene) Tween::MoveLocalX(*bystander, 5, 0.5f).OnComplete([&] { ++bystanderDone; });
      Frames(60);
      EXPECT_FALSE(ref);
      EXPECT_EQ(starts, 1);
      if (hook == Hook::Complete)
        EXPECT_GT(updates, 1);
      else
        EXPECT_EQ(updates, hook == Hook::Start ? 0 : 1);
      EXPECT_EQ(completions, hook == Hook::Complete ? 1 : 0);
      if (how != How::ReplaceScene) {
        EXPECT_EQ(bystanderDone, 1);
        EXPECT_EQ(bystander->localPosition.x, 5.0f);
      }
    }
  }
}

TEST_F(TweenTest, CancelByNodeStopsEveryTweenWithoutCompletion) {
  Node* n = NewNode("n");
  Node* other = NewNode("other");
  int completions = 0, starts = 0, otherDone = 0;
  Tween::MoveLocalX(*n, 100, 1.0f).OnComplete([&] { ++completions; });
  Tween::Alpha(*n, 0, 1.0f).OnComplete([&] { ++completions; });
  Tween::ScaleX(*n, 3, 1.0f).Delay(0.8f).OnStart([&] { ++starts; }).OnComplete([&] { ++completions; });
  Tween::MoveLocalX(*other, 100, 1.0f).OnComplete([&] { ++otherDone; });
  Engine::Step(0.5);
  EXPECT_TRUE(Tween::IsTweening(*n));
  float x = n->localPosition.x, alpha = n->opacity;
  EXPECT_GT(x, 0.0f);
  EXPECT_LT(alpha, 1.0f);
  Tween::Cancel(*n);
  EXPECT_FALSE(Tween::IsTweening(*n));
  Frames(180);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(n->localPosition.x, x);
  EXPECT_EQ(n->opacity, alpha);
  EXPECT_EQ(n->localScale.x, 1.0f);
  EXPECT_EQ(otherDone, 1);
}

TEST_F(TweenTest, DelaysAndClocksSetAfterCreationTakeTheirPlaceOnce) {
  // On the real clock with the game paused, a delay given in the same breath as the clock.
  Node* real = NewNode("real");
  Node* game = NewNode("game");
  int realStarts = 0, realDone = 0;
  double realStartedAt = -1;
  Time::timeScale = 0;
  Tween::MoveLocalX(*real, 10, 0.5f)
      .IgnoreTimeScale()
      .Delay(0.25f)
      .OnStart([&] {
        ++realStarts;
        realStartedAt = Time::realtimeSinceStartup;
      })
      .OnComplete([&] { ++realDone; });
  Tween::MoveLocalX(*game, 10, 0.5f);
  Engine::FastForward(1.0);
  EXPECT_EQ(realStarts, 1);
  EXPECT_DOUBLE_EQ(realStartedAt, 0.25);
  EXPECT_EQ(realDone, 1);
  EXPECT_EQ(real->localPosition.x, 10.0f);
  EXPECT_EQ(game->localPosition.x, 0.0f) << "game time stood still";
  Time::timeScale = 1;

  // A waiting tween given a new delay a frame later starts once, at its creation plus the new
  // delay, never at the old one.
  Node* n = NewNode("n");
  int starts = 0;
  double startedAt = -1;
  const double created = Time::time;
  Tween t = Tween::MoveLocalX(*n, 10, 0.5f).Delay(0.2f).OnStart([&] {
    ++starts;
    startedAt = Time::time;
  });
  Engine::Step(0.1);
  t.Delay(0.6f);
  Engine::FastForward(0.3);  // past the first delay
  EXPECT_EQ(starts, 0);
  Engine::FastForward(1.0);
  EXPECT_EQ(starts, 1);
  EXPECT_NEAR(startedAt, created + 0.6, 1e-9);
  EXPECT_EQ(n->localPosition.x, 10.0f);
}

TEST_F(TweenTest, AnEndedTweensHandleLeavesTheTweensMadeAfterItAlone) {
  // Ended tweens' states are reused; a handle kept from before must stay inert, whatever
  // tween its old state now drives.
  Node* n = NewNode("n");
  int lateCallbacks = 0;
  Tween finished = Tween::MoveLocalX(*n, 10, 0.1f);
  Tween cancelled = Tween::Alpha(*n, 0.5f, 0.1f);
  cancelled.Cancel();
  Engine::FastForward(0.5);
  EXPECT_FALSE(finished.Running());
  EXPECT_FALSE(cancelled.Running());

  std::vector<Tween> fresh;
  int freshDone = 0;
  for (int i = 0; i < 4; ++i) fresh.push_back(Tween::MoveLocalY(*n, 40, 0.3f).OnComplete([&] { ++freshDone; }));
  for (Tween* old : {&finished, &cancelled}) {
    old->Delay(5).Ease(Ease::Linear).From(-100).OnStart([&] { ++lateCallbacks; }).OnComplete([&] { ++lateCallbacks; });
    old->Cancel();
  }
  for (auto& t : fresh) EXPECT_TRUE(t.Running());
  Engine::FastForward(1.0);
  EXPECT_EQ(freshDone, 4);
  EXPECT_EQ(lateCallbacks, 0);
  EXPECT_EQ(n->localPosition.y, 40.0f);
  EXPECT_EQ(n->localPosition.x, 10.0f);

  // A tween made on a node already being destroyed is born ended.
  Destroy(n);
  Tween late = Tween::MoveLocalX(*n, 99, 0.1f).OnComplete([&] { ++lateCallbacks; });
  EXPECT_FALSE(late.Running());
  Engine::FastForward(0.5);
  EXPECT_EQ(lateCallbacks, 0);
}
