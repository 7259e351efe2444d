// The decorative effects on their own nodes, in virtual time.
#include <gtest/gtest.h>

#include "bonus_wheel/wheel_effects.hpp"
#include "engine/random.hpp"
#include "effects/destroy_split.hpp"
#include "effects/fish_eye_view.hpp"
#include "effects/rotate_effect.hpp"
#include "effects/shine_animation.hpp"
#include "support/engine_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;

namespace {

// Adds nothing to the engine fixture; the name groups the tests, which drive the engine by hand
// through Frames and Engine::Step.
class EffectsTest : public testsupport::EngineTest {};

// Angles add up from where the node started and are not reduced to one turn: speed 2 takes z from
// 30 to 230, and speed -0.5 takes y from 20 to -30.
TEST_F(EffectsTest, RotateTurnsTheChosenAxesAtAHundredDegreesASecondTimesSpeed) {
  struct Case {
    bool x, y, z;
    float speed;
    engine::Vec3 after;  // from a start of (10, 20, 30), one second later
  } cases[] = {
      {false, false, true, 2, {10, 20, 230}},
      {true, false, false, 1, {110, 20, 30}},
      {false, true, true, -0.5f, {10, -30, -20}},
      {false, false, false, 1, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    Node* n = NewNode("Spinner");
    n->localEulerAngles = {10, 20, 30};
    auto* r = n->AddComponent<Rotate>();
    r->isXAxis = c.x;
    r->isYAxis = c.y;
    r->isZAxis = c.z;
    r->speed = c.speed;
    Frames(1, 0);  // starts: the angles are taken from the node
    // Sixty frames of 1/60 s make the one second the expected angles assume.
    Frames(60, 1.0 / 60);
    EXPECT_NEAR(n->localEulerAngles.x, c.after.x, 1e-2);
    EXPECT_NEAR(n->localEulerAngles.y, c.after.y, 1e-2);
    EXPECT_NEAR(n->localEulerAngles.z, c.after.z, 1e-2);
    engine::Destroy(n);
    Frames(1, 0);
  }
}

// Scale falls in a straight line from 1 at the centre to 0.6 at a distance of 70, then stays
// there. At x = 35 it is 1 - 0.4 * 35 / 70 = 0.8, and -100 counts as 70.
TEST_F(EffectsTest, FishEyeScalesByTheDistanceFromTheCentreLine) {
  struct Case {
    float x, scale;
  } cases[] = {{0, 1}, {35, 0.8f}, {-35, 0.8f}, {70, 0.6f}, {-100, 0.6f}, {7, 0.96f}};
  Node* list = NewNode("List");
  for (const Case& c : cases) {
    Node* n = NewNode("Item", list);
    // The y of 50 must not matter: the expected scales follow from x alone.
    n->localPosition = {c.x, 50, 0};
    auto* eye = n->AddComponent<fishEyeView>();
    Frames(1, 0);
    EXPECT_NEAR(n->localScale.x, c.scale, 1e-5) << c.x;
    EXPECT_NEAR(n->localScale.z, c.scale, 1e-5) << c.x;
    EXPECT_NEAR(eye->dist, std::min(std::fabs(c.x), 70.0f), 1e-5);
  }
  // It follows the item's place on the canvas, not in its parent.
  list->localPosition.x = -35;
  // The first case's item has local x 0, so moving the list to -35 puts it 35 from the centre line
  // and its scale drops to 0.8.
  Node* item = list->children().front().get();  // at local x 0
  Frames(1, 1.0 / 60);
  EXPECT_NEAR(item->localScale.x, 0.8f, 1e-5);
}

// The clip's node: a glint that reports its end to the animation.
struct ShineRig {
  Node* node;
  ShineAnimation* anim;
  ShineClip* clip;
};
// Clip and animation sit on the same node, and the clip is handed over as _animator while the
// build scope is still open. isSpeed picks the short pauses, 0.3 to 0.8 s.
ShineRig MakeShine(Node* parent, bool isSpeed) {
  engine::BuildScope scope;
  Node* n = parent->AddChild("Shine");
  auto* clip = n->AddComponent<ShineClip>();
  clip->seconds = 0.5f;
  auto* anim = n->AddComponent<ShineAnimation>();
  anim->_animator = clip;
  anim->isSpeed = isSpeed;
  return {n, anim, clip};
}

TEST_F(EffectsTest, TheShineReplaysAfterItsRandomPauses) {
  for (bool quick : {false, true}) {
    // A fixed seed makes the random pauses the same on each run.
    engine::Random::InitState(11);
    ShineRig s = MakeShine(&Engine::SceneRoot(), quick);
    Frames(1, 0);
    EXPECT_FALSE(s.clip->enabled()) << "the clip waits, disabled";
    const double t0 = engine::Time::time;
    std::vector<double> starts, ends;
    bool was = false;
    while (engine::Time::time - t0 < 30) {
      Engine::Step(0.01);
      const bool now = s.clip->enabled();
      // Starts are kept relative to t0 but ends as absolute time, so the pause below adds t0 back
      // before subtracting.
      if (now && !was) starts.push_back(engine::Time::time - t0);
      if (!now && was) ends.push_back(engine::Time::time);
      was = now;
    }
    // Even the longest slow pauses leave room for three: with half-second glints they start by
    // about 5, 10.5 and 16 s of the 30.
    ASSERT_GE(starts.size(), 3u) << quick;
    const double lo1 = quick ? 0.3 : 2.0, hi1 = quick ? 0.8 : 5.0;
    // The 0.011 allows for one 0.01 s step, the finest the loop can see, plus rounding.
    EXPECT_GE(starts[0], lo1 - 0.011);
    EXPECT_LE(starts[0], hi1 + 0.011);
    for (size_t i = 1; i < starts.size() && i <= ends.size(); ++i) {
      const double pause = starts[i] + t0 - ends[i - 1];
      EXPECT_GE(pause, (quick ? 0.3 : 3.0) - 0.011) << i;
      EXPECT_LE(pause, (quick ? 0.8 : 5.0) + 0.011) << i;
    }
    engine::Destroy(s.node);
    Frames(1, 0);
  }
}

TEST_F(EffectsTest, StoppingTheShineLetsTheGlintUnderWayFinish) {
  engine::Random::InitState(5);
  ShineRig s = MakeShine(&Engine::SceneRoot(), true);
  Frames(1, 0);
  while (!s.clip->enabled()) Engine::Step(0.01);
  Engine::Step(0.1);
  // Set 0.1 s into a half-second glint, so the stop lands while the clip is still playing.
  s.anim->stopShine = true;
  EXPECT_TRUE(s.clip->Playing());
  Engine::FastForward(0.5);
  EXPECT_FALSE(s.clip->enabled()) << "the glint ended as usual";
  // Twenty seconds is far beyond the longest quick pause of 0.8 s, so a further glint would have
  // shown.
  Engine::FastForward(20);
  EXPECT_FALSE(s.clip->enabled()) << "and none follows";
  EXPECT_FLOAT_EQ(s.node->opacity, 0);
}

TEST_F(EffectsTest, TheShineLoopsOnFrameTimeAndLeavesNoTimerPending) {
  engine::Random::InitState(3);
  ShineRig s = MakeShine(&Engine::SceneRoot(), false);
  s.clip->sweepX = 100;
  Frames(1, 0);
  bool sawMidSweep = false;
  // 1200 steps are 12 s; at the slowest, two glints end by 5 + 0.5 + 5 + 0.5 = 11 s.
  for (int i = 0; i < 1200; ++i) {
    Engine::Step(0.01);
    // Pauses must be counted down frame by frame; one scheduled as an engine event would show up
    // in this count.
    EXPECT_EQ(Engine::PendingEventCount(), 0u) << "frame " << i;
    // The opacity test leaves out the faded ends of the sweep, where x may lie near 0 or 100.
    if (s.clip->Playing() && s.node->opacity > 0.5f) {
      sawMidSweep = true;
      EXPECT_GT(s.node->localPosition.x, 10);
      EXPECT_LT(s.node->localPosition.x, 90);
    }
  }
  EXPECT_TRUE(sawMidSweep) << "twelve seconds hold at least two glints";
  // Hidden, it neither waits nor glints; shown again, it starts over from its first pause.
  s.node->SetActive(false);
  Frames(1, 0);
  // A negative WaitLeft means no pause is running.
  EXPECT_LT(s.anim->WaitLeft(), 0);
  EXPECT_FALSE(s.clip->enabled());
  s.node->SetActive(true);
  Frames(1, 0);
  // The frame that restarted it had zero length, so the new pause has not been shortened yet.
  EXPECT_GE(s.anim->WaitLeft(), ShineAnimation::kFirstLow);
  EXPECT_LE(s.anim->WaitLeft(), ShineAnimation::kFirstHigh);
  EXPECT_FLOAT_EQ(s.node->localPosition.x, 0) << "the glint rests where it was built";
}

TEST_F(EffectsTest, TheWheelsShineTurnsWhileItGlintsAndWaitsForRestartOnceStopped) {
  engine::Random::InitState(8);
  Node* n = NewNode("WheelShine");
  n->localEulerAngles.z = 10;
  auto* shine = n->AddComponent<WheelShine>();
  Frames(1, 0);
  ASSERT_TRUE(shine->_animator) << "the wheel's shine brings its own clip";
  EXPECT_FLOAT_EQ(n->opacity, 0);
  while (!shine->Flashing()) Engine::Step(0.01);
  Engine::FastForward(WheelShine::kFlashSeconds / 2);
  // The sweep turns towards smaller angles; the tolerance of 2 degrees covers noticing the flash
  // up to a step late.
  EXPECT_NEAR(n->localEulerAngles.z, 10 - WheelShine::kSweepDegrees / 2, 2);
  EXPECT_GT(n->opacity, 0.9f);
  shine->stopShine = true;  // a spin starts
  // Half the flash was left, so a full flash length carries it past its end, where angle and
  // opacity must be back at rest.
  Engine::FastForward(WheelShine::kFlashSeconds);
  EXPECT_FALSE(shine->Flashing());
  EXPECT_FLOAT_EQ(n->localEulerAngles.z, 10);
  EXPECT_FLOAT_EQ(n->opacity, 0);
  for (int i = 0; i < 2000; ++i) Engine::Step(0.01);
  EXPECT_FALSE(shine->Flashing()) << "stopped, it glints no more";
  // stopShine is not cleared here: Restart alone has to bring the glints back.
  shine->Restart();
  bool flashed = false;
  // Six seconds of steps, one more than the longest first pause.
  for (int i = 0; i < 600 && !flashed; ++i) {
    Engine::Step(0.01);
    flashed = shine->Flashing();
  }
  EXPECT_TRUE(flashed) << "restarted, the first glint comes within five seconds";
}

// Touching is judged by the boxes' extents around their centres: the wall reaches x = 50, and the
// fragment at 200 with half-width 10 begins at 190, well clear.
TEST_F(EffectsTest, DestroySplitRemovesFragmentsThatTouchIt) {
  Node* wall = NewNode("Wall");
  wall->size = {100, 100};
  wall->AddComponent<DestroySplit>();
  Node* near = NewNode("Near");
  near->size = {20, 20};
  near->localPosition = {200, 0, 0};
  near->AddComponent<SplitFragment>();
  Node* bystander = NewNode("Bystander");
  bystander->size = {20, 20};
  bystander->localPosition = {0, 0, 0};  // overlapping, yet no fragment
  Frames(2, 1.0 / 60);
  EXPECT_NE(Engine::Find("Near"), nullptr);
  near->localPosition = {55, 0, 0};  // its edge at 45 is inside the wall's 50
  Frames(2, 1.0 / 60);
  EXPECT_EQ(Engine::Find("Near"), nullptr);
  EXPECT_NE(Engine::Find("Bystander"), nullptr);
  // The list of live fragments is shared, so a removed one must leave it too, or a stale entry
  // would outlast its node.
  EXPECT_TRUE(SplitFragment::All().empty());
}

}  // namespace
