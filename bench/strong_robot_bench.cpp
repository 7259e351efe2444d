// How long the Strong robot takes to decide, at the game's own budget, over the decisions of
// real matches: every bid, hidden trump and card a Strong seat was asked for in matches against
// Classic robots. The table gives a robot 0.2-0.4 s before a card and 1-2 s before a bid, and
// the search runs within that pause on a worker thread; the goal is a median of at most 30 ms
// and a worst case of at most 100 ms on one core. Reported as counters in milliseconds:
// median_ms, p99_ms and max_ms over all the decisions of a run, by kind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/random.hpp"
#include "model/knowledge.hpp"
#include "robots/robot_move.hpp"
#include "robots/strong_robot.hpp"

namespace {

// The views a Strong team (seats 1 and 3) is asked to decide from, in matches it plays itself
// against Classic robots, so the positions are the ones it really meets.
std::vector<model::Knowledge> Decisions(int matches, model::Phase kind) {
  std::vector<model::Knowledge> out;
  const StrongRobot robot(1);
  for (int n = 0; n < matches; ++n) {
    engine::Pcg32 draws(1000 + static_cast<uint64_t>(n), 11);
    auto deck = model::StandardDeck();
    model::Shuffle(deck, draws);
    model::Match m;
    m.Deal(deck, n % 4);
    const auto strong = [](int seat) { return (seat & 1) == 1; };
    m.StartBidding();
    while (m.phase() == model::Phase::Bidding) {
      const int s = m.turn();
      const auto k = model::Knowledge::Of(m, s);
      if (strong(s) && kind == model::Phase::Bidding) out.push_back(k);
      m.Bid(s, strong(s) ? robot.DecideBid(k)
                         : RobotMove::BidFor(m.hand(s), m.bidRound(), m.highestBid(), m.bidder(), s, draws));
    }
    const int b = m.bidder();
    const auto hk = model::Knowledge::Of(m, b);
    if (strong(b) && kind == model::Phase::HidingTrump) out.push_back(hk);
    m.HideTrump(b, strong(b) ? robot.ChooseHidden(hk) : m.hand(b)[0]);
    m.StartPlay();
    while (m.phase() == model::Phase::Playing) {
      if (m.trick().full()) {
        m.Collect();
        continue;
      }
      const int s = m.turn();
      if (m.hand(s).empty()) break;
      const auto choose = [&] {
        const auto k = model::Knowledge::Of(m, s);
        return strong(s) ? robot.ChooseCard(k) : RobotMove::ChooseFrom(m.hand(s), m.trick(), m.trump(), m.trumpCalled(), s);
      };
      model::Card c = choose();
      if (c == model::kNoCard) {
        m.Reveal(s);
        m.ShowTrump();
        c = choose();
      }
      if (strong(s) && kind == model::Phase::Playing) out.push_back(model::Knowledge::Of(m, s));
      m.Play(s, c);
    }
  }
  return out;
}

int Decide(const StrongRobot& r, const model::Knowledge& k) {
  switch (k.phase()) {
    case model::Phase::Bidding: return r.DecideBid(k);
    case model::Phase::HidingTrump: return r.ChooseHidden(k);
    default: return r.ChooseCard(k);
  }
}

void Timed(benchmark::State& state, model::Phase kind) {
  const std::vector<model::Knowledge> views = Decisions(60, kind);
  const StrongRobot robot(7);
  std::vector<double> ms;
  for (auto _ : state) {
    for (const auto& k : views) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(Decide(robot, k));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))]; };
  state.counters["decisions"] = static_cast<double>(views.size());
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
}

void BM_StrongBid(benchmark::State& state) { Timed(state, model::Phase::Bidding); }
void BM_StrongHiddenTrump(benchmark::State& state) { Timed(state, model::Phase::HidingTrump); }
void BM_StrongCard(benchmark::State& state) { Timed(state, model::Phase::Playing); }

BENCHMARK(BM_StrongBid)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StrongHiddenTrump)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StrongCard)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
