// The node tree: transforms, opacity, order, lookup, and the life of the behaviours on it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/random.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using testsupport::EngineTest;
using testsupport::Probe;
using Events = std::vector<std::string>;

namespace {
// Notes its first Update as well, so the order of Start and Update shows.
struct Recorder : Probe {
  // Counts frames, but only the first one is noted: without the test for zero, each further frame
  // would add an entry and the expected lists would depend on how many frames a test runs.
  int updates = 0;
  void Update() override {
    if (updates++ == 0) Note("Update");
  }
};

// Records at the moment of Awake whether `target` was already set, so a test can tell wiring done
// before Awake from wiring done after it. `awakes` shows a second Awake, which a bool would hide.
struct Wired : Behaviour {
  Node* target = nullptr;
  bool sawTarget = false;
  int awakes = 0;
  void Awake() override {
    ++awakes;
    sawTarget = target != nullptr;
  }
};

// Names in sibling order, so one comparison checks both which children there are and how they are
// ordered.
std::vector<std::string> ChildNames(const Node& n) {
  std::vector<std::string> out;
  for (auto& c : n.children()) out.push_back(c->name);
  return out;
}
}  // namespace

// The log outlives the tree, which tears down after the test body.
class NodeTest : public EngineTest {
 protected:
  // Probes write here through a plain pointer. A vector local to a test body would be gone by the
  // time the nodes still standing are torn down and note their last events.
  Events ev;
};

TEST_F(NodeTest, ChildUnderRotatedScaledParentSitsWhereTheMathSays) {
  Node* parent = NewNode("parent");
  parent->localPosition = {100, 50, 0};
  parent->localEulerAngles = {0, 0, 90};
  parent->localScale = {2, 2, 1};
  Node* child = NewNode("child", parent);
  child->localPosition = {10, 0, 3};
  // A quarter turn maps (x, y) to (-y, x); then twice the size; then the parent's offset.
  Vec3 p = child->position();
  // (10, 0) turns to (0, 10), doubles to (0, 20), and with the offset (100, 50) lands on (100,
  // 70). The sine and cosine of 90 degrees are not exact in floats, hence the tolerance; z takes
  // no part in the turn and is compared exactly.
  EXPECT_NEAR(p.x, 100, 1e-4);
  EXPECT_NEAR(p.y, 70, 1e-4);
  EXPECT_EQ(p.z, 3);

  // The way back in numbers: (30, -20) less (100, 50) is (-70, -70), turned back it is (-70, 70),
  // and halved it is (-35, 35).
  child->SetPosition({30, -20, 0});
  // Undo the offset (-70, -70), the turn (x, y) -> (y, -x), then the scale.
  EXPECT_NEAR(child->localPosition.x, -35, 1e-4);
  EXPECT_NEAR(child->localPosition.y, 35, 1e-4);
}

TEST_F(NodeTest, SetPositionRoundTripsUnderNestedTransforms) {
  struct Case {
    Vec3 parentPos, parentAngles, parentScale, grandPos, grandAngles, grandScale;
  };
  // The rows run from no transform, through turns with uneven scale, to tilts about x and y. A
  // tilt only shortens an axis: 60 degrees about y makes the x scale 1.5 * 0.5 = 0.75. No scale or
  // cosine here is zero, so each chain can be undone.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{-40, 12, 0}, {0, 0, 30}, {1, 0.5f, 1}, {200, -100, 0}, {0, 0, -45}, {3, 3, 1}},
      {{5, 5, 0}, {0, 60, 0}, {1.5f, 1, 1}, {-300, 20, 0}, {20, 0, 170}, {0.8f, 1.2f, 1}},
  };
  const Vec3 targets[] = {{0, 0, 0}, {123.5f, -77.25f, 4}, {-640, 360, -1}};
  for (const auto& c : cases) {
    Engine::Reset();
    Node* grand = NewNode("grand");
    grand->localPosition = c.grandPos;
    grand->localEulerAngles = c.grandAngles;
    grand->localScale = c.grandScale;
    Node* parent = NewNode("parent", grand);
    parent->localPosition = c.parentPos;
    parent->localEulerAngles = c.parentAngles;
    parent->localScale = c.parentScale;
    Node* n = NewNode("n", parent);
    // The same node takes the targets one after another, so a result that leaned on the previous
    // position would show from the second target on.
    for (Vec3 t : targets) {
      n->SetPosition(t);
      Vec3 back = n->position();
      // x and y pass through two inverse transforms and back in floats, with values in the
      // hundreds, so a small error is allowed.
      EXPECT_NEAR(back.x, t.x, 2e-3);
      EXPECT_NEAR(back.y, t.y, 2e-3);
      EXPECT_EQ(back.z, t.z);
    }
  }
}

TEST_F(NodeTest, WorldMatrixIsTheProductOfTheLocalOnesWhateverShortcutItTakes) {
  // Unturned, unscaled containers are composed by adding their shift; signed zeros, a scale
  // a hair off one and a tiny turn must still land exactly where the full product does.
  auto local = [](const Node& n) {
    const float k = 3.14159265358979f / 180.0f;
    // The reference works flat: a turn about y shortens x by its cosine and a turn about x
    // shortens y. At 45 degrees about y, a scale of 1 becomes about 0.707.
    float sx = n.localScale.x * std::cos(n.localEulerAngles.y * k), sy = n.localScale.y * std::cos(n.localEulerAngles.x * k);
    float c = std::cos(n.localEulerAngles.z * k), s = std::sin(n.localEulerAngles.z * k);
    return Affine{c * sx, s * sx, -s * sy, c * sy, n.localPosition.x, n.localPosition.y};
  };
  // The next float above 1. A shortcut that took "nearly one" for "unscaled" would drop this
  // factor and fail the exact comparison below.
  const float nearOne = std::nextafter(1.0f, 2.0f);
  // -0.0f compares equal to 0, so it may pass for unturned; 1e-30f does not, although its cosine
  // rounds to exactly 1 and only the sine terms differ from no turn.
  const Vec3 angles[] = {{0, 0, 0}, {-0.0f, 0, -0.0f}, {0, 0, 1e-30f}, {0, 0, 30}, {0, 45, 0}};
  const Vec3 scales[] = {{1, 1, 1}, {nearOne, 1, 1}, {1, 0.5f, 1}, {-1, 1, 1}};
  for (const Vec3& a : angles)
    for (const Vec3& k : scales) {
      Engine::Reset();
      Node* grand = NewNode("grand");
      grand->localPosition = {-7.25f, 3.5f, 0};
      grand->localScale = {2, 2, 1};
      Node* parent = NewNode("parent", grand);
      parent->localPosition = {11.125f, -0.75f, 0};
      parent->localEulerAngles = a;
      parent->localScale = k;
      Node* n = NewNode("n", parent);
      n->localPosition = {5.5f, 2.25f, 0};
      n->localEulerAngles = a;
      n->localScale = k;
      // The grouping matters: float products are not associative, so (grand * parent) * n could
      // differ in the last bit from the form used here.
      Affine want = local(*grand) * (local(*parent) * local(*n)), got = n->WorldMatrix();
      SCOPED_TRACE(testing::Message() << "angles " << a.z << "," << a.y << " scale " << k.x << "," << k.y);
      // Compared without tolerance, so a shortcut has to give the same floats as the full product.
      // A zero of either sign still passes, since 0 == -0.
      EXPECT_EQ(got.a, want.a);
      EXPECT_EQ(got.b, want.b);
      EXPECT_EQ(got.c, want.c);
      EXPECT_EQ(got.d, want.d);
      EXPECT_EQ(got.tx, want.tx);
      EXPECT_EQ(got.ty, want.ty);
    }
}

TEST_F(NodeTest, ActiveInHierarchyFollowsEveryFlagAndMove) {
  // Read from a kept flag; after any mix of switching, moving and adding, it must say what a
  // walk up the tree says.
  auto walk = [](const Node* n) {
    for (; n; n = n->parent())
      if (!n->activeSelf()) return false;
    return true;
  };
  // Every later node is added below this root, so moving the root anywhere would make a loop; it
  // stays the top of the one tree throughout.
  std::vector<Node*> nodes{NewNode("root")};
  // The fixed seed repeats the same 400 steps on each run, so a step number in a failure message
  // can be reached again.
  engine::Pcg32 rng(2026);
  for (int step = 0; step < 400; ++step) {
    Node* n = nodes[rng.Below(static_cast<uint32_t>(nodes.size()))];
    switch (rng.Below(3)) {
      case 0: n->SetActive(rng.Below(3) == 0); break;
      // The draw may pick the node itself or one of its descendants. Were that accepted, `walk`
      // would circle for ever.
      case 1: n->SetParent(nodes[rng.Below(static_cast<uint32_t>(nodes.size()))]); break;  // refuses loops
      case 2:
        // The cap bounds the work, as all nodes are checked after each step: at most 400 * 40 =
        // 16,000 walks.
        if (nodes.size() < 40) nodes.push_back(n->AddChild("n" + std::to_string(step)));
        break;
    }
    // One switch or move can change a whole subtree, so checking only the node touched would miss
    // stale flags further down.
    for (const Node* m : nodes) ASSERT_EQ(m->activeInHierarchy(), walk(m)) << "step " << step << " node " << m->Path();
  }
}

TEST_F(NodeTest, GroupOpacityMultipliesDownTheTree) {
  Node* a = NewNode("a");
  Node* b = NewNode("b", a);
  Node* c = NewNode("c", b);
  Node* sibling = NewNode("sibling", a);
  a->opacity = 0.5f;
  b->opacity = 0.5f;
  c->opacity = 0.8f;
  // 0.5 * 0.5 * 0.8 = 0.2; the sibling takes only a's factor and its own 1, not b's.
  EXPECT_FLOAT_EQ(c->WorldOpacity(), 0.2f);
  EXPECT_FLOAT_EQ(b->WorldOpacity(), 0.25f);
  EXPECT_FLOAT_EQ(sibling->WorldOpacity(), 0.5f);
  a->opacity = 0;
  EXPECT_EQ(c->WorldOpacity(), 0.0f);
}

TEST_F(NodeTest, SiblingOrderMoves) {
  Node* root = NewNode("root");
  for (const char* n : {"a", "b", "c", "d"}) NewNode(n, root);
  root->Find("b")->SetAsLastSibling();
  EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"a", "c", "d", "b"}));
  root->Find("d")->SetSiblingIndex(0);
  EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"d", "a", "c", "b"}));
  // The index counts after the node is taken out: d leaves (a, c, b) and goes in at 2, giving (a,
  // c, d, b). Counted before removal, it would land one place earlier.
  root->Find("d")->SetSiblingIndex(2);
  EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"a", "c", "d", "b"}));
  root->Find("a")->SetSiblingIndex(99);  // past the end is the end
  EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"c", "d", "b", "a"}));
  root->Find("b")->SetAsFirstSibling();
  EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"b", "c", "d", "a"}));
  EXPECT_EQ(root->Find("d")->GetSiblingIndex(), 2);
}

TEST_F(NodeTest, ANodeKeptOnTopStaysAboveWhatIsAddedMovedInOrRaised) {
  using Names = std::vector<std::string>;
  Node* root = NewNode("root");
  Node* other = NewNode("other");
  for (const char* n : {"a", "b", "layer"}) NewNode(n, root);
  Node* layer = root->Find("layer");
  layer->KeepOnTop();
  NewNode("top", root)->KeepOnTop();  // a second one keeps its own order above the first
  EXPECT_EQ(ChildNames(*root), (Names{"a", "b", "layer", "top"}));
  // The rows act on one tree in turn, each starting from the order the row before left. Moving,
  // adding or dropping a row changes what the later ones must expect.
  struct Row {
    const char* why;
    std::function<void()> act;
    Names after;
  } rows[] = {
      {"a child added", [&] { NewNode("c", root); }, {"a", "b", "c", "layer", "top"}},
      {"a child moved in", [&] { NewNode("d", other)->SetParent(root); }, {"a", "b", "c", "d", "layer", "top"}},
      {"a child raised", [&] { root->Find("a")->SetAsLastSibling(); }, {"b", "c", "d", "a", "layer", "top"}},
      {"a child placed past the end", [&] { root->Find("b")->SetSiblingIndex(99); }, {"c", "d", "a", "b", "layer", "top"}},
      {"one kept on top lowered", [&] { root->Find("top")->SetAsFirstSibling(); }, {"c", "d", "a", "b", "top", "layer"}},
      {"one kept on top no longer", [&] { root->Find("top")->KeepOnTop(false); }, {"c", "d", "a", "b", "top", "layer"}},
      {"the freed one raised", [&] { root->Find("top")->SetAsLastSibling(); }, {"c", "d", "a", "b", "top", "layer"}},
      {"one kept on top from the bottom", [&] { root->Find("c")->KeepOnTop(); }, {"d", "a", "b", "top", "layer", "c"}},
      {"one kept on top moved in", [&] { layer->SetParent(other); }, {"d", "a", "b", "top", "c"}},
  };
  // Ordinary children and those kept on top form two groups, and raising or lowering moves a node
  // only within its own. So "top" lowered stops just above b, and once freed it is already last of
  // the ordinary ones, which is why raising it changes nothing.
  for (const auto& r : rows) {
    r.act();
    EXPECT_EQ(ChildNames(*root), r.after) << r.why;
  }
  // By now `other` holds only the layer, since d was moved out earlier; e is added later and must
  // still go below it.
  NewNode("e", other);
  EXPECT_EQ(ChildNames(*other), (Names{"e", "layer"})) << "a moved node keeps its place on top";
}

TEST_F(NodeTest, FindFollowsPathsAndPathNamesTheWay) {
  Node* table = NewNode("Playing");
  Node* hand = NewNode("Hand", table);
  Node* card = NewNode("S_8", hand);
  Node* hidden = NewNode("Hidden", hand);
  hidden->SetActive(false);
  Node* kept = NewNode("Controller");
  DontDestroyOnLoad(kept);
  Node* keptChild = NewNode("Child", kept);

  EXPECT_EQ(card->Path(), "Playing/Hand/S_8");
  EXPECT_EQ(keptChild->Path(), "Controller/Child");
  for (Node* n : {table, hand, card, hidden, kept, keptChild}) EXPECT_EQ(Engine::Find(n->Path()), n) << n->Path();
  EXPECT_EQ(table->Find("Hand/S_8"), card);
  EXPECT_EQ(Engine::Find("Playing/Hand/Hidden"), hidden);  // inactive nodes are found too
  EXPECT_EQ(Engine::Find("Playing/Hand/S_9"), nullptr);
  // Each part of a path must name a direct child of the one before, and the first a node at the
  // top: skipping "Hand", or starting from it, finds nothing.
  EXPECT_EQ(Engine::Find("Playing/S_8"), nullptr);
  EXPECT_EQ(Engine::Find("Hand"), nullptr);
}

TEST_F(NodeTest, LifecycleRunsEachMessageInItsPlace) {
  Node* n = NewNode("n");
  auto* r = n->AddComponent<Recorder>();
  r->events = &ev;
  // Awake and OnEnable ran inside AddComponent, before `events` was set.
  EXPECT_TRUE(r->awoken());
  EXPECT_FALSE(r->started());
  // The first frame brings Start and then Update; the second adds nothing to the log, so a
  // repeated Start would show.
  Frames(2);
  EXPECT_EQ(ev, (Events{"Start", "Update"}));
  ev.clear();
  n->SetActive(false);
  // Already inactive, so this call must send nothing: five calls below yield four events.
  n->SetActive(false);
  n->SetActive(true);
  r->SetEnabled(false);
  r->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(ev, (Events{"OnDisable", "OnEnable", "OnDisable", "OnEnable"}));  // never a second Awake or Start
  ev.clear();
  Destroy(n);
  // OnDisable comes inside Destroy itself, while OnDestroy waits for the end of the frame.
  EXPECT_EQ(ev, (Events{"OnDisable"}));
  Frames(1);
  EXPECT_EQ(ev, (Events{"OnDisable", "OnDestroy"}));
}

TEST_F(NodeTest, BehaviourUnderAnInactiveParentWaitsUntilItIsActivated) {
  Node* parent = NewNode("parent");
  parent->SetActive(false);
  Node* child = NewNode("child", parent);
  Node* grandchildOff = NewNode("off", child);
  grandchildOff->SetActive(false);
  {
    BuildScope scope;  // lets the hooks be wired before anything could run
    auto* a = child->AddComponent<Recorder>();
    a->events = &ev;
    a->tag = "child.";
    auto* b = grandchildOff->AddComponent<Recorder>();
    b->events = &ev;
    b->tag = "off.";
  }
  Frames(3);
  EXPECT_TRUE(ev.empty());
  // Awake and OnEnable run before SetActive returns, with no frame between; Start and Update wait
  // for the next one. The grandchild stays silent because its own flag is still off.
  parent->SetActive(true);
  EXPECT_EQ(ev, (Events{"child.Awake", "child.OnEnable"}));
  Frames(1);
  EXPECT_EQ(ev, (Events{"child.Awake", "child.OnEnable", "child.Start", "child.Update"}));
  ev.clear();
  grandchildOff->SetActive(true);
  Frames(1);
  EXPECT_EQ(ev, (Events{"off.Awake", "off.OnEnable", "off.Start", "off.Update"}));
}

// What a behaviour is told of a change of activity may change another subtree's in turn: each
// change tells all of its own behaviours, in tree order, however deep the changes nest.
TEST_F(NodeTest, ActivityChangedFromInsideAnotherChangeTellsEveryBehaviourOfBoth) {
  // Notes its own event before running the hook, so in the log the outer event precedes those the
  // hook causes.
  struct Relay : Probe {
    std::function<void()> onDisable, onEnable;
    void OnDisable() override {
      Probe::OnDisable();
      if (onDisable) onDisable();
    }
    void OnEnable() override {
      Probe::OnEnable();
      if (onEnable) onEnable();
    }
  };
  Node* outer = NewNode("outer");
  Node* other = NewNode("other");
  std::vector<Relay*> outers, others;
  {
    BuildScope scope;
    for (const char* name : {"a", "b", "c"}) {
      auto* r = NewNode(name, outer)->AddComponent<Relay>();
      r->events = &ev;
      r->tag = std::string("outer.") + name + ".";
      outers.push_back(r);
      auto* o = NewNode(name, other)->AddComponent<Relay>();
      o->events = &ev;
      o->tag = std::string("other.") + name + ".";
      others.push_back(o);
    }
  }
  Frames(1);
  // Set only after the first frame, so that the first enabling does not set them off. Only outer's
  // first child has hooks, which leaves b and c still to be told when the nested change begins.
  outers[0]->onDisable = [other] { other->SetActive(false); };
  outers[0]->onEnable = [other] { other->SetActive(true); };
  ev.clear();
  outer->SetActive(false);
  EXPECT_EQ(ev, (Events{"outer.a.OnDisable", "other.a.OnDisable", "other.b.OnDisable", "other.c.OnDisable",
                        "outer.b.OnDisable", "outer.c.OnDisable"}));
  ev.clear();
  outer->SetActive(true);
  EXPECT_EQ(ev, (Events{"outer.a.OnEnable", "other.a.OnEnable", "other.b.OnEnable", "other.c.OnEnable",
                        "outer.b.OnEnable", "outer.c.OnEnable"}));
  // Again, now that the lists of the first changes may be kept for reuse.
  ev.clear();
  outer->SetActive(false);
  // Three from each subtree. A list reused while the outer change was still walking it would lose
  // or repeat some.
  EXPECT_EQ(ev.size(), 6u);
  EXPECT_FALSE(other->activeSelf());
}

TEST_F(NodeTest, BuildScopeHoldsAwakeUntilTheTemplateIsWired) {
  Node* target = NewNode("target");
  Wired* early;
  {
    BuildScope outer;
    Node* n = NewNode("n");
    early = n->AddComponent<Wired>();
    {
      BuildScope inner;
      Node* m = NewNode("m", n);
      m->AddComponent<Wired>()->target = target;
    }
    EXPECT_EQ(early->awakes, 0);  // only the outermost scope releases
    early->target = target;
  }
  // One Awake, although two scopes have closed since the component was added.
  EXPECT_EQ(early->awakes, 1);
  EXPECT_TRUE(early->sawTarget);
  auto* inner = Engine::Find("n/m")->GetComponent<Wired>();
  EXPECT_EQ(inner->awakes, 1);
  EXPECT_TRUE(inner->sawTarget);

  // Without a scope, Awake runs inside AddComponent, before the caller can wire anything.
  auto* bare = NewNode("bare")->AddComponent<Wired>();
  bare->target = target;
  EXPECT_FALSE(bare->sawTarget);
}

TEST_F(NodeTest, RefReadsNullOnceTheNodeIsGoneAtTheEndOfTheFrame) {
  Node* n = NewNode("n");
  Node* child = NewNode("child", n);
  auto* b = child->AddComponent<Probe>();
  Ref<Node> rn(n), rc(child);
  Ref<Probe> rb(b);
  // A reference to the base type made from one to the derived type must follow the same object and
  // empty with it.
  Ref<Behaviour> rbase(rb);
  Destroy(n);
  // Still there for the rest of this frame, already marked.
  EXPECT_EQ(rn.get(), n);
  EXPECT_TRUE(rc);
  // Only the parent was passed to Destroy; the mark reaches its children at once.
  EXPECT_TRUE(child->IsDestroying());
  EXPECT_EQ(Engine::Find("n/child"), child);
  Frames(1);
  EXPECT_FALSE(rn);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rbase);
  EXPECT_EQ(rn.get(), nullptr);
  EXPECT_EQ(Engine::Find("n"), nullptr);
}

TEST_F(NodeTest, RefCopiesMovesAndReassignmentsFollowTheirTargets) {
  Node* a = NewNode("a");
  Node* b = NewNode("b");
  Ref<Node> ra(a);
  Ref<Node> copy = ra;           // shares a's liveness
  Ref<Node> moved = std::move(copy);
  EXPECT_FALSE(copy);            // a moved-from reference is empty
  Ref<Node> other(b);
  other = ra;                    // lets go of b, follows a
  Ref<Node>& alias = other;
  other = alias;                 // assigning to itself keeps it
  Ref<Node> rb(b);
  Destroy(a);
  Frames(1);
  Ref<Node> late = ra;           // copied after a is gone
  // Covers the original, the moved-to, the assigned and the late copy: whichever way a reference
  // came to a, it must read null now.
  for (const Ref<Node>* r : {&ra, &moved, &other, &late}) EXPECT_EQ(r->get(), nullptr);
  EXPECT_EQ(rb.get(), b) << "b's references are untouched by a's end";
  // References do not own: clearing the last one to b leaves the node in the tree.
  rb = Ref<Node>();
  EXPECT_FALSE(rb);
  EXPECT_EQ(Engine::Find("b"), b);
}

TEST_F(NodeTest, DelayedDestroyWaitsItsTimeAndStopsTheNodesCalls) {
  Node* n = NewNode("n");
  auto* b = n->AddComponent<Probe>();
  Ref<Node> ref(n);
  std::vector<double> calls;
  b->InvokeRepeating("tick", 0.1f, 0.1f, [&] { calls.push_back(Time::time); });
  // 0.35 lies between the ticks due at 0.3 and 0.4, so three calls are expected: 0.1, 0.2 and 0.3.
  Destroy(n, 0.35f);
  Engine::Step(0.2);
  Engine::Step(0.1);  // t = 0.3
  EXPECT_TRUE(ref);
  EXPECT_FALSE(n->IsDestroying());
  // This step passes both the destruction and the tick due at 0.4, so that tick must not run even
  // though both fall in the same step.
  Engine::Step(0.1);  // t = 0.4: destroyed at 0.35
  EXPECT_FALSE(ref);
  // Many more frames, so a repeating call that outlived its node would push the count past three.
  Frames(60);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NEAR(calls.back(), 0.3, 1e-9);
}
