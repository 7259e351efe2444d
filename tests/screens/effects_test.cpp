// The decorative effects on their own nodes, in virtual time.
#include <gtest/gtest.h>

#include "engine/random.hpp"
#include "screens/destroy_split.hpp"
#include "screens/fish_eye_view.hpp"
#include "screens/rotate_effect.hpp"
#include "screens/shine_animation.hpp"
#include "support/engine_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;

namespace {

class EffectsTest : public testsupport::EngineTest {};

// Each chosen axis gains 100 * speed degrees in a second: at speed 2, z goes from 30 to 230; at
// -0.5, y goes from 20 to -30 and z from 30 to -20. Angles are expected unwrapped, so negative
// values stay negative.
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
    // Sixty steps of 1/60 add up to the one second the table assumes; the tolerance takes up the
    // rounding.
    Frames(60, 1.0 / 60);
    EXPECT_NEAR(n->localEulerAngles.x, c.after.x, 1e-2);
    EXPECT_NEAR(n->localEulerAngles.y, c.after.y, 1e-2);
    EXPECT_NEAR(n->localEulerAngles.z, c.after.z, 1e-2);
    engine::Destroy(n);
    Frames(1, 0);
  }
}

// The rows fit 1 - 0.4 * dist / 70, with dist the absolute x held to at most 70: 7 gives 0.96, 35
// gives 0.8, and -100 gives the same 0.6 as 70.
TEST_F(EffectsTest, FishEyeScalesByTheDistanceFromTheCentreLine) {
  struct Case {
    float x, scale;
  } cases[] = {{0, 1}, {35, 0.8f}, {-35, 0.8f}, {70, 0.6f}, {-100, 0.6f}, {7, 0.96f}};
  Node* list = NewNode("List");
  for (const Case& c : cases) {
    Node* n = NewNode("Item", list);
    // The y of 50 must not count towards the distance.
    n->localPosition = {c.x, 50, 0};
    auto* eye = n->AddComponent<fishEyeView>();
    Frames(1, 0);
    EXPECT_NEAR(n->localScale.x, c.scale, 1e-5) << c.x;
    EXPECT_NEAR(n->localScale.z, c.scale, 1e-5) << c.x;
    EXPECT_NEAR(eye->dist, std::min(std::fabs(c.x), 70.0f), 1e-5);
  }
  // It follows the item's place on the canvas, not in its parent.
  list->localPosition.x = -35;
  Node* item = list->children().front().get();  // at local x 0
  Frames(1, 1.0 / 60);
  EXPECT_NEAR(item->localScale.x, 0.8f, 1e-5);
}

// The clip's node: a glint that reports its end to the animation.
struct ShineRig {
  // The scene tree owns the node and its components, so all three pointers go stale once the node
  // is destroyed.
  Node* node;
  ShineAnimation* anim;
  ShineClip* clip;
};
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
    // A fixed seed makes the random pauses the same on every run.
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
      // A start is the step where the clip turns enabled, an end the step where it turns disabled.
      // Starts are kept relative to t0 but ends as absolute times, which is why t0 is added back
      // when the pause is worked out.
      if (now && !was) starts.push_back(engine::Time::time - t0);
      if (!now && was) ends.push_back(engine::Time::time);
      was = now;
    }
    // Even the longest slow pauses leave room for three starts in 30 seconds: 5, then 5 + 0.5 + 5
    // = 10.5, then 16.
    ASSERT_GE(starts.size(), 3u) << quick;
    // The slow mode's first pause may be as short as 2 seconds, while its later ones last at least
    // 3; the quick mode uses one range for both. The extra 0.011 allows for one step of 0.01 and
    // rounding.
    const double lo1 = quick ? 0.3 : 2.0, hi1 = quick ? 0.8 : 5.0;
    EXPECT_GE(starts[0], lo1 - 0.011);
    EXPECT_LE(starts[0], hi1 + 0.011);
    // Pause i runs from the end of glint i - 1 to start i. The bound on ends keeps that index
    // valid.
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
  s.anim->stopShine = true;
  EXPECT_TRUE(s.clip->Playing());
  // The glint lasts 0.5 seconds and has played about 0.1, so this covers the rest of it.
  Engine::FastForward(0.5);
  EXPECT_FALSE(s.clip->enabled()) << "the glint ended as usual";
  // Twenty seconds is many times the longest quick pause of 0.8.
  Engine::FastForward(20);
  EXPECT_FALSE(s.clip->enabled()) << "and none follows";
  EXPECT_FLOAT_EQ(s.node->opacity, 0);
}

TEST_F(EffectsTest, DestroySplitRemovesFragmentsThatTouchIt) {
  Node* wall = NewNode("Wall");
  wall->size = {100, 100};
  wall->AddComponent<DestroySplit>();
  Node* near = NewNode("Near");
  near->size = {20, 20};
  // At 200 the fragment spans 190 to 210, well clear of the wall's edge at 50, so it must survive
  // the first frames.
  near->localPosition = {200, 0, 0};
  near->AddComponent<SplitFragment>();
  Node* bystander = NewNode("Bystander");
  bystander->size = {20, 20};
  bystander->localPosition = {0, 0, 0};  // overlapping, yet no fragment
  Frames(2, 1.0 / 60);
  EXPECT_NE(Engine::Find("Near"), nullptr);
  near->localPosition = {55, 0, 0};  // its edge at 45 is inside the wall's 50
  Frames(2, 1.0 / 60);
  // The lookup goes by name because the near pointer is stale once the fragment is removed.
  EXPECT_EQ(Engine::Find("Near"), nullptr);
  EXPECT_NE(Engine::Find("Bystander"), nullptr);
  // The removed fragment must also have left the shared list.
  EXPECT_TRUE(SplitFragment::All().empty());
}

}  // namespace
