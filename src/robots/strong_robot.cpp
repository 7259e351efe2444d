#include "robots/strong_robot.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/random.hpp"
#include "robots/robot_move.hpp"
#include "robots/strong_search.hpp"

using model::Card;
using model::Hand;
using model::kNoCard;
using model::Knowledge;
using model::Match;

namespace {

constexpr int kMaxChoices = 16;

// A decision's own draws: the same view and seed give the same stream, however often or on
// whichever thread the decision is worked out.
engine::Pcg32 DrawsFor(uint64_t seed, const Knowledge& view, uint64_t kind) {
  return engine::Pcg32(seed ^ view.Digest(), 0x9E3779B97F4A7C15ULL + 2 * kind);
}

struct Best {
  int index = 0;
  double winChance = 0;  // the share of the deals the seat's team won with that choice
  // The same share for every choice tried, by its index.
  std::array<double, kMaxChoices> chances{};
};

// Tries each choice on `deals` sampled deals, the same deals for every choice, and returns the
// best total with its share of matches won. `apply` makes the choice on a copy of the completed
// match.
template <class Apply>
Best BestChoice(const Knowledge& view, int count, int deals, engine::Pcg32& draws, int preferred, Apply apply) {
  std::array<int64_t, kMaxChoices> total{};
  std::array<int, kMaxChoices> won{};
  const int team = model::TeamOf(view.seat());
  for (int d = 0; d < deals; ++d) {
    const strong::Deal deal = strong::SampleDeal(view, draws);
    const Match base = view.Complete(deal.fill, deal.hidden);
    // One stream of bidding draws a deal, shared by every choice: they differ by the choice alone.
    const uint64_t bidSeed = (static_cast<uint64_t>(draws.Next()) << 32) | draws.Next();
    for (int i = 0; i < count; ++i) {
      Match m = base;
      if (!apply(m, i)) {
        total[static_cast<size_t>(i)] = INT64_MIN / 2;
        continue;
      }
      engine::Pcg32 bids(bidSeed, 7);
      strong::PlayOut(m, bids, view.seat());
      const int outcome = strong::Outcome(m, team);
      total[static_cast<size_t>(i)] += outcome;
      won[static_cast<size_t>(i)] += outcome >= strong::kWonOutcome;
    }
  }
  int best = preferred >= 0 && preferred < count ? preferred : 0;
  for (int i = 0; i < count; ++i)
    if (total[static_cast<size_t>(i)] > total[static_cast<size_t>(best)]) best = i;
  Best out;
  out.index = best;
  for (int i = 0; i < count; ++i)
    out.chances[static_cast<size_t>(i)] = deals > 0 ? static_cast<double>(won[static_cast<size_t>(i)]) / deals : 0;
  out.winChance = out.chances[static_cast<size_t>(best)];
  return out;
}

}  // namespace

StrongRobot::Advice StrongRobot::AdviseBid(const Knowledge& view, bool estimateAlone) const {
  return JudgeBid(view, -1, estimateAlone).engine;
}

StrongRobot::Verdict StrongRobot::JudgeBid(const Knowledge& view, int32_t chosen, bool estimateAlone) const {
  const int seat = view.seat();
  std::array<int, kMaxChoices> choices{};
  int count = 0;
  // The team holds the contract already: raising it only makes it harder to reach.
  if (view.bidder() == model::Partner(seat)) {
    choices[static_cast<size_t>(count++)] = 0;
  } else {
    if (view.bidder() >= 0) choices[static_cast<size_t>(count++)] = 0;
    for (int b = std::max(model::kMinBid, view.highestBid() + 1); b <= model::kMaxBid && count < kMaxChoices; ++b)
      choices[static_cast<size_t>(count++)] = b;
  }
  if (count == 0) return {};
  if (count == 1 && !estimateAlone) return {{choices[0], kNoCard, -1}, -1};
  engine::Pcg32 draws = DrawsFor(seed_, view, 1);
  const Best best = BestChoice(view, count, budget_.bidDeals, draws, 0, [&](Match& m, int i) {
    return m.Bid(seat, choices[static_cast<size_t>(i)]) == model::Refusal::None;
  });
  Verdict v{{choices[static_cast<size_t>(best.index)], kNoCard, best.winChance}, -1};
  for (int i = 0; i < count; ++i)
    if (choices[static_cast<size_t>(i)] == chosen) v.chosenChance = best.chances[static_cast<size_t>(i)];
  return v;
}

StrongRobot::Advice StrongRobot::AdviseHidden(const Knowledge& view, bool estimateAlone) const {
  return JudgeHidden(view, kNoCard, estimateAlone).engine;
}

StrongRobot::Verdict StrongRobot::JudgeHidden(const Knowledge& view, Card chosen, bool estimateAlone) const {
  const int seat = view.seat();
  const Hand& first = view.own();
  if (first.empty()) return {};
  if (first.size() == 1 && !estimateAlone) return {{0, first[0], -1}, -1};
  engine::Pcg32 draws = DrawsFor(seed_, view, 2);
  const Best best = BestChoice(view, first.size(), budget_.hiddenDeals, draws, 0, [&](Match& m, int i) {
    if (m.HideTrump(seat, first[i]) != model::Refusal::None) return false;
    m.StartPlay();
    return true;
  });
  Verdict v{{0, first[best.index], best.winChance}, -1};
  for (int i = 0; i < first.size(); ++i)
    if (first[i] == chosen) v.chosenChance = best.chances[static_cast<size_t>(i)];
  return v;
}

StrongRobot::Advice StrongRobot::AdviseCard(const Knowledge& view, bool estimateAlone) const {
  return JudgeCard(view, kNoCard, estimateAlone).engine;
}

StrongRobot::Verdict StrongRobot::JudgeCard(const Knowledge& view, Card chosen, bool estimateAlone) const {
  const int seat = view.seat();
  const Hand& hand = view.own();
  if (hand.empty()) return {};
  const model::Trick& trick = view.trick();
  const CardType led = trick.LedSuit();
  // The call for the trump is the Classic robots' own: when the led suit cannot be followed.
  if (!trick.empty() && !hand.HasSuit(led) && !view.trumpCalled()) return {};
  const Hand legal = view.LegalPlays();
  if (legal.empty()) return {};
  if (legal.size() == 1 && !estimateAlone) return {{0, legal[0], -1}, -1};
  const Card classic = RobotMove::ChooseFrom(hand, trick, view.trump(), view.trumpCalled(), seat);
  int preferred = 0;
  for (int i = 0; i < legal.size(); ++i)
    if (legal[i] == classic) preferred = i;
  engine::Pcg32 draws = DrawsFor(seed_, view, 3);
  const Best best = BestChoice(view, legal.size(), budget_.cardDeals, draws, preferred, [&](Match& m, int i) {
    return m.Play(seat, legal[i]) == model::Refusal::None;
  });
  Verdict v{{0, legal[best.index], best.winChance}, -1};
  for (int i = 0; i < legal.size(); ++i)
    if (legal[i] == chosen) v.chosenChance = best.chances[static_cast<size_t>(i)];
  return v;
}

int32_t StrongRobot::DecideBid(const Knowledge& view) const { return AdviseBid(view, false).bid; }
Card StrongRobot::ChooseHidden(const Knowledge& view) const { return AdviseHidden(view, false).card; }
Card StrongRobot::ChooseCard(const Knowledge& view) const { return AdviseCard(view, false).card; }
