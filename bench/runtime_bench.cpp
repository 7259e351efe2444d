// The cost of one frame of the runtime under a steady load: N pending timed calls spread over
// the next few frames (the ones that fire reschedule themselves, so N stays constant) and
// 1,000 tweens that restart as they finish. The figure that matters is the time per processed
// event (every call fired, tween update and tween completion), which a heap-ordered timeline
// keeps growing no faster than log N.
//
// BM_Frame is that frame. Its mix of events shifts with N (a hundred pending calls fire about
// ten a frame next to a thousand tween updates), so BM_Calls runs the calls alone as well: its
// time per event is the cost of one timed call against N pending.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/behaviour.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/random.hpp"
#include "engine/tween.hpp"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kHorizon = 10 * kFrame;  // a tenth of the calls fire each frame

struct Load : Behaviour {
  int64_t events = 0;

  // One owner for every call: the worst case for per-owner bookkeeping.
  void Call(float delay) {
    Invoke("tick", delay, [this] {
      ++events;
      Call(static_cast<float>(kHorizon));
    });
  }

  void Animate(Node& n) {
    float target = n.localPosition.x > 0 ? -100.0f : 100.0f;
    Tween::MoveLocalX(n, target, Random::Range(0.2f, 0.6f))
        .OnUpdate([this](float) { ++events; })
        .OnComplete([this, &n] {
          ++events;
          Animate(n);
        });
  }
};

void RunFrames(benchmark::State& state, int pending, int tweens) {
  Log::SetEchoEnabled(false);
  Engine::Reset();
  Random::InitState(7);
  auto* load = Engine::SceneRoot().AddChild("load")->AddComponent<Load>();
  for (int i = 0; i < pending; ++i) load->Call(Random::Range(0.0f, static_cast<float>(kHorizon)));
  for (int i = 0; i < tweens; ++i) load->Animate(*Engine::SceneRoot().AddChild("tweened"));
  // Past the start-up transient: every tween running, calls spread evenly.
  for (int i = 0; i < 120; ++i) Engine::Step(kFrame);

  load->events = 0;
  for (auto _ : state) Engine::Step(kFrame);

  state.counters["events/frame"] =
      benchmark::Counter(static_cast<double>(load->events), benchmark::Counter::kAvgIterations);
  // Seconds per event, printed with an SI prefix (n = nanoseconds).
  state.counters["time/event"] =
      benchmark::Counter(static_cast<double>(load->events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Engine::Reset();
}

void BM_Frame(benchmark::State& state) { RunFrames(state, static_cast<int>(state.range(0)), 1000); }
void BM_Calls(benchmark::State& state) { RunFrames(state, static_cast<int>(state.range(0)), 0); }

}  // namespace

// BM_Frame/0 is the tweens alone, the baseline the calls add to.
BENCHMARK(BM_Frame)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Calls)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
