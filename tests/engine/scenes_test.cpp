// Scene loads: what a load destroys, what it keeps, and a load that cannot happen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scenes.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using testsupport::EngineTest;
using testsupport::Probe;
using Events = std::vector<std::string>;

namespace {
struct Counter : Behaviour {
  std::vector<double> fired;
  int ticks = 0;
};

// Scene names of this file's own, so registrations made elsewhere in the suite never clash.
const std::string kTable = "scenes_test.table";
const std::string kLobby = "scenes_test.lobby";
}  // namespace

class ScenesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Scenes::Register(kTable, [this](Node& root) {
      Node* table = root.AddChild("Table");
      Add(table, "table.");
      Node* seat = table->AddChild("Seat");
      Add(seat, "seat.");
      Node* off = table->AddChild("Off");
      off->SetActive(false);
      Add(off, "off.");  // never awoken, so never told it is destroyed
      Node* hud = root.AddChild("Hud");
      Add(hud, "hud.");
      Node* controller = hud->AddChild("Controller");  // built inside the scene, kept across loads
      Add(controller, "controller.");
      controller->AddComponent<Counter>();
    });
    Scenes::Register(kLobby, [this](Node& root) { Add(root.AddChild("Lobby"), "lobby."); });
  }
  void Add(Node* n, const std::string& tag) {
    auto* p = n->AddComponent<Probe>();
    p->events = &ev;
    p->tag = tag;
  }
  Events ev;
};

TEST_F(ScenesTest, LoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsPersistentObjects) {
  Scenes::LoadNow(kTable);
  EXPECT_EQ(Scenes::activeScene(), kTable);
  Node* controller = Engine::Find("Hud/Controller");
  ASSERT_NE(controller, nullptr);
  DontDestroyOnLoad(controller);
  auto* counter = controller->GetComponent<Counter>();
  counter->Invoke("later", 1.0f, [counter] { counter->fired.push_back(Time::time); });
  counter->InvokeRepeating("tick", 0.25f, 0.25f, [counter] { ++counter->ticks; });
  Frames(1);
  Ref<Node> table(Engine::Find("Table")), seat(Engine::Find("Table/Seat")), hud(Engine::Find("Hud"));
  Ref<Node> kept(controller);
  ev.clear();

  struct Loader : Behaviour {};
  auto* loader = Engine::Find("Table")->AddComponent<Loader>();
  loader->Invoke("go", 0.5f, [] { Scenes::Load(kLobby); });
  Engine::Step(0.45);
  EXPECT_TRUE(ev.empty());
  Engine::Step(0.1);  // the load is asked for at 0.5 and happens as this frame ends
  EXPECT_FALSE(table);
  EXPECT_FALSE(seat);
  EXPECT_FALSE(hud);
  EXPECT_EQ(Scenes::activeScene(), kLobby);
  ASSERT_EQ(Engine::SceneRoot().children().size(), 1u);
  EXPECT_EQ(Engine::SceneRoot().children()[0]->name, "Lobby");

  // Every awoken behaviour of the old scene was disabled and destroyed; the kept one was not.
  for (const char* tag : {"table.", "seat.", "hud."}) {
    EXPECT_EQ(std::count(ev.begin(), ev.end(), std::string(tag) + "OnDisable"), 1) << tag;
    EXPECT_EQ(std::count(ev.begin(), ev.end(), std::string(tag) + "OnDestroy"), 1) << tag;
  }
  for (const auto& e : ev) {
    EXPECT_NE(e.rfind("controller.", 0), 0u) << e;
    EXPECT_NE(e.rfind("off.", 0), 0u) << e;
  }
  EXPECT_NE(std::find(ev.begin(), ev.end(), "lobby.Awake"), ev.end());

  ASSERT_TRUE(kept);
  EXPECT_EQ(Engine::Find("Controller"), controller);
  EXPECT_EQ(controller->GetComponent<Counter>(), counter);
  EXPECT_TRUE(counter->IsInvoking("later"));
  int ticksAtLoad = counter->ticks;
  Engine::FastForward(1.0);
  ASSERT_EQ(counter->fired.size(), 1u);
  EXPECT_NEAR(counter->fired[0], 1.0, 1e-9);  // asked for at time 0, one second ahead
  EXPECT_EQ(counter->ticks, ticksAtLoad + 4);
}

TEST_F(ScenesTest, LoadOfAnUnknownSceneLogsAndKeepsTheCurrentOne) {
  Scenes::LoadNow(kTable);
  Frames(1);
  Ref<Node> table(Engine::Find("Table"));
  ev.clear();
  Scenes::Load("scenes_test.nowhere");
  Frames(1);
  EXPECT_TRUE(Log::Contains("no scene named \"scenes_test.nowhere\""));
  EXPECT_EQ(Scenes::activeScene(), kTable);
  EXPECT_TRUE(table);
  EXPECT_FALSE(Scenes::LoadPending());
  EXPECT_TRUE(ev.empty());
  Scenes::LoadNow("scenes_test.nowhere");
  EXPECT_TRUE(table);
  EXPECT_EQ(Scenes::activeScene(), kTable);
}

namespace {
struct Ticker : Behaviour {
  std::function<void()> onUpdate;
  int* updates = nullptr;
  void Update() override {
    ++*updates;
    if (onUpdate) onUpdate();
  }
};
}  // namespace

TEST_F(ScenesTest, AnUpdateThatLoadsASceneStopsTheUpdatesOfWhatTheLoadDestroyed) {
  // A load made now frees the old scene in the middle of the frame's updates; the behaviours
  // it took must not be updated, while those kept go on.
  Scenes::Register("scenes_test.empty", [](Node&) {});
  int keeperUpdates = 0, goneUpdates = 0, laterUpdates = 0;
  auto* keeper = Engine::PersistentRoot().AddChild("Keeper")->AddComponent<Ticker>();
  keeper->updates = &keeperUpdates;
  auto* gone = NewNode("Gone")->AddComponent<Ticker>();
  gone->updates = &goneUpdates;
  auto* later = Engine::PersistentRoot().AddChild("Later")->AddComponent<Ticker>();
  later->updates = &laterUpdates;
  Engine::Step(1.0 / 60);
  ASSERT_EQ(goneUpdates, 1);
  keeper->onUpdate = [&] {
    keeper->onUpdate = nullptr;
    Scenes::LoadNow("scenes_test.empty");
  };
  for (int i = 0; i < 3; ++i) Engine::Step(1.0 / 60);
  EXPECT_EQ(goneUpdates, 1);
  EXPECT_EQ(keeperUpdates, 4);
  EXPECT_EQ(laterUpdates, 4);
}
