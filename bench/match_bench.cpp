// A whole match through the full game (nodes, tweens, timers, the autoplayer) against the same
// matches through the rules alone (`tarnwick simulate --table none`): the ratio is what the
// runtime costs a simulation. BM_SimulatedMatch reports it as "vs_bare", with the rules-only
// time ("bare_us"), both from short batches of the two taken in turn within the same run;
// BM_ReferenceMatch times the rules-only table on its own. The rules-only table is what robots
// that search will play with: its goal is at most 2 us a match.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "automation/rules_only.hpp"
#include "match_rig.hpp"

namespace {

// The rules-only table: the same matches with nothing around them.
automation::RulesOnlyTable BareTable(uint64_t seed) {
  return automation::RulesOnlyTable(seed, 100, 1'000'000'000'000'000LL);
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Processor time per match, the full game's and the bare loop's, from batches of each run in
// turn. On a shared machine the load drifts: two figures taken apart can be measured in
// different weather, while a batch and its neighbour see the same, so the median of the
// pairs' ratios is the figure to trust. Each side keeps its own random stream, so the game
// deals exactly as it would alone.
struct Paired {
  double ratio, bareSeconds;
};
Paired MeasurePaired(bench::MatchRig& rig) {
  constexpr int kRounds = 11, kFull = 40, kBare = 8000;
  auto bare = BareTable(7);
  std::vector<double> ratios, bares;
  for (int r = 0; r < kRounds; ++r) {
    std::clock_t start = std::clock();
    for (int i = 0; i < kFull; ++i) rig.PlayOne();
    double full = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / kFull;
    start = std::clock();
    for (int i = 0; i < kBare; ++i) bare.PlayMatch();
    double bareSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / kBare;
    if (bareSeconds > 0) ratios.push_back(full / bareSeconds);
    bares.push_back(bareSeconds);
  }
  benchmark::DoNotOptimize(bare.chips());
  return {ratios.empty() ? 0 : Median(ratios), Median(bares)};
}

void BM_SimulatedMatch(benchmark::State& state) {
  bench::MatchRig rig;
  rig.PlayOne();  // the first match also loads the table
  for (auto _ : state) rig.PlayOne();  // from the result popup's next-match choice to the next result
  state.counters["matches_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  const Paired paired = MeasurePaired(rig);
  state.counters["bare_us"] = paired.bareSeconds * 1e6;
  state.counters["vs_bare"] = paired.ratio;
}
BENCHMARK(BM_SimulatedMatch)->Unit(benchmark::kMicrosecond);


void BM_ReferenceMatch(benchmark::State& state) {
  auto bare = BareTable(7);
  for (auto _ : state) benchmark::DoNotOptimize(bare.PlayMatch());
}
BENCHMARK(BM_ReferenceMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
