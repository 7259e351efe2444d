// Plays the benchmark's matches without the benchmark harness, so a profiler or an instruction
// counter sees only them: `tarnwick_match_probe [matches]` (the first match, which also loads
// the table, is played before the counted ones).
#include <cstdio>
#include <cstdlib>

#include "../match_rig.hpp"

namespace {
// A separate function, so a profiler can be told to count only inside it.
[[gnu::noinline]] void PlayCounted(bench::MatchRig& rig, int matches) {
  for (int i = 0; i < matches; ++i) rig.PlayOne();
}
}  // namespace

int main(int argc, char** argv) {
  int matches = argc > 1 ? std::atoi(argv[1]) : 100;
  if (matches < 1) {
    std::fprintf(stderr, "usage: tarnwick_match_probe [matches >= 1]\n");
    return 2;
  }
  bench::MatchRig rig;
  rig.PlayOne();
  PlayCounted(rig, matches);
  std::printf("%d matches\n", matches);
  return 0;
}
