// Timed calls, routines and fast-forward.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/routine.hpp"
#include "engine/tween.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using testsupport::EngineTest;
using testsupport::Probe;

namespace {
struct Owner : Behaviour {};

Routine Ticker(std::vector<std::string>* log, std::string tag, bool real) {
  for (int i = 0; i < 3; ++i) {
    if (real)
      co_await WaitForSecondsRealtime(0.5);
    else
      co_await WaitForSeconds(0.5);
    log->push_back(tag + std::to_string(i));
  }
}
}  // namespace

using SchedulingTest = EngineTest;

TEST_F(SchedulingTest, CancelledDestroyedOrDeactivatedOwnersNeverRun) {
  std::vector<std::string> ran;
  auto* a = NewNode("a")->AddComponent<Owner>();
  auto* b = NewNode("b")->AddComponent<Owner>();
  auto* c = NewNode("c")->AddComponent<Owner>();
  a->Invoke("x", 0.2f, [&] { ran.push_back("a.x"); });
  a->Invoke("y", 0.2f, [&] { ran.push_back("a.y"); });
  b->Invoke("x", 0.2f, [&] { ran.push_back("b.x"); });
  c->Invoke("x", 0.2f, [&] { ran.push_back("c.x"); });
  a->CancelInvoke("x");
  Destroy(&b->node());
  c->node().SetActive(false);
  c->node().SetActive(true);  // coming back does not revive what was cancelled
  Frames(30);
  EXPECT_EQ(ran, std::vector<std::string>{"a.y"});
  EXPECT_FALSE(a->IsInvoking("y"));
}

TEST_F(SchedulingTest, SchedulingOnAnInactiveOwnerIsRefusedWithAWarningNamingTheCall) {
  auto* o = NewNode("sleeper")->AddComponent<Owner>();
  o->node().SetActive(false);
  std::vector<std::string> ran;
  o->Invoke("wake", 0.1f, [&] { ran.push_back("wake"); });
  o->InvokeRepeating("tick", 0.1f, 0.1f, [&] { ran.push_back("tick"); });
  o->StartCoroutine(Ticker(&ran, "t", false));
  EXPECT_TRUE(Log::Contains("Invoke(wake) on inactive sleeper ignored"));
  EXPECT_TRUE(Log::Contains("InvokeRepeating(tick) on inactive sleeper ignored"));
  EXPECT_TRUE(Log::Contains("StartCoroutine on inactive sleeper ignored"));
  o->node().SetActive(true);
  Frames(120);
  EXPECT_EQ(ran, std::vector<std::string>{});
  EXPECT_FALSE(o->IsInvoking("wake"));
}

TEST_F(SchedulingTest, SameInstantRunsInSchedulingOrderAcrossOwners) {
  std::vector<int> order;
  auto* a = NewNode("a")->AddComponent<Owner>();
  auto* b = NewNode("b")->AddComponent<Owner>();
  for (int i = 0; i < 6; ++i) (i % 2 ? a : b)->Invoke("n" + std::to_string(i), 0.5f, [&, i] { order.push_back(i); });
  Engine::Step(1.0);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SchedulingTest, TweenStartsTakeTheirTurnAmongCallsAtTheirInstant) {
  // Calls and tween starts due at one instant run in the order they were made, whichever
  // clock, delay or queue they wait in.
  std::vector<std::string> order;
  auto* a = NewNode("a")->AddComponent<Owner>();
  Node* n = NewNode("n");
  auto tween = [&](const std::string& tag, float delay, bool real) {
    Tween::MoveLocalX(*n, 1, 0.1f).IgnoreTimeScale(real).Delay(delay).OnStart([&order, tag] { order.push_back(tag); });
  };
  a->Invoke("at0.5", 0.5f, [&] {
    order.push_back("call");
    tween("now", 0, false);
    a->Invoke("same", 0, [&] { order.push_back("call0"); });
    tween("real-now", 0, true);
    tween("now2", 0, false);
    a->Invoke("later", 0.2f, [&] { order.push_back("call0.2"); });
  });
  tween("made-first-due-0.7", 0.7f, false);
  a->Invoke("at0.7", 0.7f, [&] { order.push_back("call0.7"); });
  Engine::FastForward(1.0);
  EXPECT_EQ(order, (std::vector<std::string>{"call", "now", "call0", "real-now", "now2", "made-first-due-0.7", "call0.7",
                                             "call0.2"}));

  // A delay given after other calls were queued in the same breath keeps the tween's place;
  // given a frame later, the start queues anew, after calls made in between.
  order.clear();
  Tween early = Tween::MoveLocalX(*n, 2, 0.1f).OnStart([&] { order.push_back("early"); });
  a->Invoke("beside", 0.5f, [&] { order.push_back("beside"); });
  early.Delay(0.5f);
  Tween late = Tween::MoveLocalX(*n, 3, 0.1f).Delay(0.3f).OnStart([&] { order.push_back("late"); });
  Engine::Step(0.1);
  a->Invoke("between", 0.4f, [&] { order.push_back("between"); });
  late.Delay(0.5f);
  Engine::FastForward(1.0);
  EXPECT_EQ(order, (std::vector<std::string>{"early", "beside", "between", "late"}));
}

TEST_F(SchedulingTest, TweenEndsTakeTheirTurnAmongCallsAtTheirInstant) {
  // Ends due together run in the order they were scheduled (a tween's end is scheduled as it
  // starts), and one due earlier than those already waiting still comes first.
  std::vector<std::string> order;
  auto* a = NewNode("a")->AddComponent<Owner>();
  Node* n = NewNode("n");
  a->Invoke("c", 0.5f, [&] { order.push_back("c"); });
  Tween::MoveLocalX(*n, 1, 0.5f).OnComplete([&] { order.push_back("A"); });
  Tween::MoveLocalY(*n, 1, 0.3f)
      .Delay(0.2f)
      .OnStart([&] { a->Invoke("d", 0.3f, [&] { order.push_back("d"); }); })
      .OnComplete([&] { order.push_back("B"); });
  Tween::Alpha(*n, 0.5f, 0.1f).Delay(0.2f).OnComplete([&] { order.push_back("C"); });
  Engine::FastForward(1.0);
  EXPECT_EQ(order, (std::vector<std::string>{"C", "c", "A", "d", "B"}));
}

TEST_F(SchedulingTest, CallsSeeTheirOwnInstantAndChainExactly) {
  auto* a = NewNode("a")->AddComponent<Owner>();
  std::vector<double> at;
  a->Invoke("first", 0.3f, [&] {
    at.push_back(Time::time);
    a->Invoke("second", 0.25f, [&] { at.push_back(Time::time); });
  });
  Engine::Step(2.0);  // one long frame still runs the chain at its own instants
  ASSERT_EQ(at.size(), 2u);
  EXPECT_DOUBLE_EQ(at[0], 0.3);
  EXPECT_DOUBLE_EQ(at[1], 0.55);
  EXPECT_DOUBLE_EQ(Time::time, 2.0);
}

TEST_F(SchedulingTest, RepeatingCallsKeepTheirPeriodAndStopByName) {
  auto* a = NewNode("a")->AddComponent<Owner>();
  std::vector<double> at;
  a->InvokeRepeating("tick", 0.1f, 0.25f, [&] {
    at.push_back(Time::time);
    if (at.size() == 4) a->CancelInvoke("tick");
  });
  Frames(120);
  ASSERT_EQ(at.size(), 4u);
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 0.1 + 0.25 * i, 1e-9);
}

TEST_F(SchedulingTest, RealTimeRoutineRunsWhileTimeIsFrozenGameTimeRoutineWaits) {
  std::vector<std::string> log;
  auto* a = NewNode("a")->AddComponent<Owner>();
  a->StartCoroutine(Ticker(&log, "real", true));
  a->StartCoroutine(Ticker(&log, "game", false));
  Time::timeScale = 0;
  Frames(120);
  EXPECT_EQ(log, (std::vector<std::string>{"real0", "real1", "real2"}));
  EXPECT_DOUBLE_EQ(Time::time, 0.0);
  Time::timeScale = 1;
  Frames(120);
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(log.back(), "game2");
}

namespace {
Routine Inner(std::vector<std::string>* log) {
  log->push_back("inner-start");
  co_await WaitForSeconds(1.0);
  log->push_back("inner-end");
}
Routine Outer(std::vector<std::string>* log) {
  log->push_back("outer-start");
  co_await Inner(log);
  log->push_back("outer-after-" + std::to_string(static_cast<int>(std::lround(Time::time * 10))));
  co_await NextFrame{};
  log->push_back("outer-end");
}
Routine SelfDestroying(Behaviour* self, int* reached) {
  co_await WaitForSeconds(0.1);
  Destroy(&self->node());
  ++*reached;  // the rest of this step still runs; the next wait never resumes
  co_await WaitForSeconds(0.1);
  ++*reached;
}
Routine Throws() {
  co_await WaitForSeconds(0.1);
  throw std::runtime_error("boom");
}
}  // namespace

TEST_F(SchedulingTest, RoutinesNestStopAndDieWithTheirOwner) {
  std::vector<std::string> log;
  auto* a = NewNode("a")->AddComponent<Owner>();
  a->StartCoroutine(Outer(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer-start", "inner-start"}));  // runs up to the first wait
  Frames(90);
  EXPECT_EQ(log, (std::vector<std::string>{"outer-start", "inner-start", "inner-end", "outer-after-10", "outer-end"}));

  int reached = 0;
  auto* b = NewNode("b")->AddComponent<Owner>();
  b->StartCoroutine(SelfDestroying(b, &reached));
  Frames(60);
  EXPECT_EQ(reached, 1);

  auto* c = NewNode("c")->AddComponent<Owner>();
  auto h = c->StartCoroutine(Ticker(&log, "stopped", false));
  EXPECT_TRUE(h.Running());
  c->StopCoroutine(h);
  Frames(120);
  EXPECT_FALSE(h.Running());
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& s) { return s.rfind("stopped", 0) == 0; }), 0);

  auto* d = NewNode("d")->AddComponent<Owner>();
  d->StartCoroutine(Throws());
  EXPECT_THROW(Frames(30), std::runtime_error);
}

namespace {
// Drives a mixed workload and records every timed callback with its instant.
struct Workload : Behaviour {
  std::vector<std::string>* log = nullptr;
  int counter = 0;
  void Begin() {
    InvokeRepeating("beat", 0.0f, 0.7f, [this] { Note("beat"); });
    StartCoroutine(Loop(this));
    Chain();
  }
  void Chain() {
    Invoke("chain", 0.37f + 0.01f * (counter % 5), [this] {
      Note("chain");
      ++counter;
      Tween::MoveLocalX(node(), float(counter), 0.45f)
          .Delay(0.05f)
          .OnStart([this] { Note("tween-start"); })
          .OnComplete([this] { Note("tween-done"); });
      Chain();
    });
  }
  static Routine Loop(Workload* self) {
    for (;;) {
      co_await WaitForSeconds(1.3);
      self->Note("routine");
    }
  }
  void Note(const char* what) {
    log->push_back(std::string(what) + "@" + std::to_string(llround(Time::time * 1e6)));
  }
};
}  // namespace

TEST_F(SchedulingTest, FastForwardMatchesFrameStepping) {
  auto run = [&](bool fast) {
    Engine::Reset();
    std::vector<std::string> log;
    auto* w = NewNode("w")->AddComponent<Workload>();
    w->log = &log;
    w->Begin();
    if (fast) {
      Engine::FastForward(100.0);
    } else {
      Frames(6000);
    }
    EXPECT_NEAR(Time::time, 100.0, 1e-9);
    return log;
  };
  auto stepped = run(false);
  auto fast = run(true);
  EXPECT_GT(stepped.size(), 600u);
  EXPECT_EQ(stepped, fast);
}

namespace {
// Retimes, on its next Update, the tween it was handed.
struct Retimer : Behaviour {
  std::optional<Tween> tween;
  bool retimeNext = false;
  void Update() override {
    if (!retimeNext) return;
    retimeNext = false;
    tween->Delay(0.5f);
  }
};
}  // namespace

TEST_F(SchedulingTest, FastForwardRetimesATweenMadeAfterTheFramesEventsAsSteppingDoes) {
  // A tween made by a per-frame update, after the frame's timed events, and given its delay by
  // an Update of the next frame: no event came up in between, whether the frames were stepped
  // or jumped over, so it keeps its place before a call made after it for the same instant.
  auto run = [&](bool fast) {
    Engine::Reset();
    std::vector<std::string> log;
    Node* n = NewNode("n");
    auto* r = n->AddComponent<Retimer>();
    Engine::Step(0);
    Tween::Value(*n, 0, 1, 1.0f).OnUpdate([&log, r, n](float) {
      if (r->tween) return;
      r->tween = Tween::MoveLocalX(*n, 1, 0.1f).OnStart([&log] { log.push_back("tween"); });
      r->Invoke("call", 0.5f, [&log] { log.push_back("call"); });
      r->retimeNext = true;
    });
    if (fast)
      Engine::FastForward(2.0);
    else
      Frames(120);
    return log;
  };
  const auto stepped = run(false);
  EXPECT_EQ(stepped, (std::vector<std::string>{"tween", "call"}));
  EXPECT_EQ(run(true), stepped);
}

TEST_F(SchedulingTest, NextEventInReportsTheNearestTimer) {
  auto* a = NewNode("a")->AddComponent<Owner>();
  Engine::Step(0);  // settles the new behaviour's lifecycle
  EXPECT_EQ(Engine::NextEventIn(), Engine::kNever);
  a->Invoke("later", 2.0f, [] {});
  a->Invoke("sooner", 0.75f, [] {});
  EXPECT_DOUBLE_EQ(Engine::NextEventIn(), 0.75);
  a->CancelInvoke("sooner");
  EXPECT_DOUBLE_EQ(Engine::NextEventIn(), 2.0);
}

TEST_F(SchedulingTest, AskingWhatIsPendingLeavesTheOrderOfTweenStartsAlone) {
  // Delays given in the same breath as the tweens were made keep each start in its place,
  // however often someone looks at the timeline in between.
  struct Row {
    const char* why;
    void (*ask)();
  } rows[] = {
      {"nobody asks", [] {}},
      {"the pending count", [] { EXPECT_GT(Engine::PendingEventCount(), 0u); }},
      {"the next event", [] { EXPECT_EQ(Engine::NextEventIn(), 0.0); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Engine::Reset();
    std::vector<std::string> order;
    auto* a = NewNode("a")->AddComponent<Owner>();
    Node* n = NewNode("n");
    Engine::Step(0);  // settles the new behaviour, so that the timeline is what is asked about
    Tween first = Tween::MoveLocalX(*n, 1, 0.1f).OnStart([&] { order.push_back("first"); });
    r.ask();
    a->Invoke("call", 0.5f, [&] { order.push_back("call"); });
    r.ask();
    Tween second = Tween::MoveLocalY(*n, 1, 0.1f).OnStart([&] { order.push_back("second"); });
    r.ask();
    second.Delay(0.5f);
    first.Delay(0.5f);
    Engine::FastForward(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "call", "second"}));
  }
}

TEST(TimeTest, SecondsRoundToTheNearestTickHalvesAwayFromZero) {
  // Durations and delays become ticks this way; any drift would move events off the instants
  // frame stepping and fast-forward share.
  const double cases[] = {0,         1e-7,      4.9999e-7, 5e-7,        1.5e-6,     2.5e-6, 0.1,
                          1.0 / 3,   0.4999995, 0.5000005, 123.4567895, 86400.0005, 1e9 + 0.5e-6};
  for (double seconds : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(Time::ToTicks(seconds), std::llround(seconds * Time::kTicksPerSecond));
  }
  EXPECT_EQ(Time::ToTicks(0.5e-6), 1);
  EXPECT_EQ(Time::ToTicks(-1), 0);
  EXPECT_EQ(Time::ToTicks(std::nan("")), 0);
  EXPECT_EQ(Time::ToTicks(1e300), std::llround(1e12 * Time::kTicksPerSecond));
}
