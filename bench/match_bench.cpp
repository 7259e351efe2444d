// A whole match through the full game (nodes, tweens, timers, the autoplayer) against the same
// rules in a bare loop: the ratio is what the runtime costs a simulation. BM_SimulatedMatch
// reports it as "vs_bare", with the bare loop's time ("bare_us"), both from short batches of
// the two taken in turn within the same run; BM_ReferenceMatch times the bare loop on its own.
// The goal is a ratio under 20.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "app/game_utility.hpp"
#include "engine/random.hpp"
#include "match/card_distribution.hpp"
#include "robots/robot_move.hpp"
#include "match_rig.hpp"

namespace {

// ---- The same rules with nothing around them ----

struct BareTable : RobotTable {
  std::vector<CardPtr> hands[4];
  std::vector<CardPtr> trick;
  CardType trump = CardType::N;
  bool open = false;
  int highest = 0, bidder = -1, round = 0;
  int lastBid = -1;
  bool revealAsked = false;
  std::vector<CardPtr>& Hand(int seat) override { return hands[seat]; }
  const std::vector<CardPtr>& Trick() const override { return trick; }
  CardType Trump() const override { return trump; }
  bool IsHukamOpen() const override { return open; }
  int32_t HighestBid() const override { return highest; }
  int32_t HighestBidderId() const override { return bidder; }
  int32_t BidRound() const override { return round; }
  void OpenHukam(int) override { revealAsked = true; }
  void BidSelected(int32_t bid, int) override { lastBid = bid; }
};

// The 32 faces the bare loop deals, made once.
std::vector<engine::SpritePtr> BareFaces() {
  static const char* kSuit = "SFLK";
  std::vector<engine::SpritePtr> faces;
  for (int s = 0; s < 4; ++s)
    for (int v = 1; v <= 8; ++v) {
      std::string name = "S_1";
      name[0] = kSuit[s];
      name[2] = static_cast<char>('0' + v);
      faces.push_back(engine::Sprite::Create(name, nullptr));
    }
  return faces;
}

// One whole match of the bare loop; returns the points, so nothing can be optimised away.
int PlayBareMatch(std::vector<engine::SpritePtr>& faces) {
  BareTable t;
  RobotMove robots(t);
  GameUtility::Shuffle(faces);
  for (int i = 0; i < 32; ++i) {
    auto c = std::make_shared<CARD>();
    c->card_sprite = faces[static_cast<size_t>(i)];
    c->setCardDetail();
    c->_deckindex = i < 8 ? 0 : -1;
    t.hands[i / 8].push_back(c);
  }
  for (auto& h : t.hands) CardDistribution::SortCardList1(h);
  // Bidding: every seat by the robots' rule, round by round.
  int seat = 0;
  std::string tags[4];
  for (;;) {
    if (seat == 0) ++t.round;
    int passes = static_cast<int>(std::count(tags, tags + 4, "pass"));
    if (seat == t.bidder || t.highest > 27 || passes > 2) break;
    robots.MadeBet(seat);
    tags[seat] = t.lastBid == 0 ? "pass" : std::to_string(t.lastBid);
    if (t.lastBid >= t.highest) {
      t.highest = t.lastBid;
      t.bidder = seat;
    }
    seat = (seat + 1) % 4;
  }
  CardPtr hidden = t.hands[t.bidder].front();
  t.hands[t.bidder].erase(t.hands[t.bidder].begin());
  int lead = 0, a = 0, o = 0;
  auto decided = [&] {
    if (a >= t.highest || o >= t.highest) return true;
    if (t.bidder % 2 == 0) return o >= 1 && t.highest + o >= 28;
    return a >= 1 && t.highest + a >= 28;
  };
  while (!decided() && !t.hands[0].empty()) {
    t.trick.clear();
    bool stop = false;
    for (int k = 0; k < 4 && !stop; ++k) {
      int s = (lead + k) % 4;
      if (t.hands[s].empty()) {
        stop = true;
        break;
      }
      CardPtr c = robots.RobotChooseCard(s);
      if (c->card_value <= 0) {
        t.open = true;
        t.trump = hidden->card_type;
        t.hands[t.bidder].push_back(hidden);
        c = robots.RobotChooseCard(s);
      }
      auto& h = t.hands[s];
      h.erase(std::find(h.begin(), h.end(), c));
      c->_deckindex = s;
      CardPtr high;
      for (auto& x : t.trick)
        if (x->isHigh) high = x;
      c->isHigh = t.trick.empty() || (high && high->card_type == c->card_type && c->card_value >= high->card_value);
      if (c->isHigh)
        for (auto& x : t.trick) x->isHigh = false;
      t.trick.push_back(c);
    }
    if (stop) break;
    CardType win = t.trick[0]->card_type;
    if (t.open && std::any_of(t.trick.begin(), t.trick.end(), [&](auto& c) { return c->card_type == t.trump; }))
      win = t.trump;
    CardPtr best;
    int pts = 0;
    for (auto& c : t.trick) {
      pts += CardPoints(c->card_value);
      if (c->card_type == win && (!best || c->card_value >= best->card_value)) best = c;
    }
    if (t.hands[0].empty()) pts += 1;
    lead = best->_deckindex;
    (lead % 2 == 0 ? a : o) += pts;
  }
  return a + o;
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
  constexpr int kRounds = 11, kFull = 40, kBare = 800;
  auto& random = engine::Random::Generator();
  const engine::Pcg32 game = random;
  engine::Random::InitState(7);
  engine::Pcg32 bareStream = random;
  random = game;
  auto faces = BareFaces();
  std::vector<double> ratios, bares;
  int sink = 0;
  for (int r = 0; r < kRounds; ++r) {
    std::clock_t start = std::clock();
    for (int i = 0; i < kFull; ++i) rig.PlayOne();
    double full = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / kFull;
    const engine::Pcg32 gameNow = random;
    random = bareStream;
    start = std::clock();
    for (int i = 0; i < kBare; ++i) sink += PlayBareMatch(faces);
    double bare = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / kBare;
    bareStream = random;
    random = gameNow;
    if (bare > 0) ratios.push_back(full / bare);
    bares.push_back(bare);
  }
  benchmark::DoNotOptimize(sink);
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
  engine::Random::InitState(7);
  auto faces = BareFaces();
  for (auto _ : state) benchmark::DoNotOptimize(PlayBareMatch(faces));
}
BENCHMARK(BM_ReferenceMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
