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

// Tries each choice on `deals` sampled deals, the same deals for every choice, and returns the
// index of the best total. `apply` makes the choice on a copy of the completed match.
template <class Apply>
int BestChoice(const Knowledge& view, int count, int deals, engine::Pcg32& draws, int preferred, Apply apply) {
  std::array<int64_t, kMaxChoices> total{};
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
      total[static_cast<size_t>(i)] += strong::Outcome(m, team);
    }
  }
  int best = preferred >= 0 && preferred < count ? preferred : 0;
  for (int i = 0; i < count; ++i)
    if (total[static_cast<size_t>(i)] > total[static_cast<size_t>(best)]) best = i;
  return best;
}

}  // namespace

int32_t StrongRobot::DecideBid(const Knowledge& view) const {
  const int seat = view.seat();
  // The team holds the contract already: raising it only makes it harder to reach.
  if (view.bidder() == model::Partner(seat)) return 0;
  std::array<int, kMaxChoices> choices{};
  int count = 0;
  if (view.bidder() >= 0) choices[static_cast<size_t>(count++)] = 0;
  for (int b = std::max(model::kMinBid, view.highestBid() + 1); b <= model::kMaxBid && count < kMaxChoices; ++b)
    choices[static_cast<size_t>(count++)] = b;
  if (count == 0) return 0;
  if (count == 1) return choices[0];
  engine::Pcg32 draws = DrawsFor(seed_, view, 1);
  const int best = BestChoice(view, count, budget_.bidDeals, draws, 0, [&](Match& m, int i) {
    return m.Bid(seat, choices[static_cast<size_t>(i)]) == model::Refusal::None;
  });
  return choices[static_cast<size_t>(best)];
}

Card StrongRobot::ChooseHidden(const Knowledge& view) const {
  const int seat = view.seat();
  const Hand& first = view.own();
  if (first.empty()) return kNoCard;
  if (first.size() == 1) return first[0];
  engine::Pcg32 draws = DrawsFor(seed_, view, 2);
  const int best = BestChoice(view, first.size(), budget_.hiddenDeals, draws, 0, [&](Match& m, int i) {
    if (m.HideTrump(seat, first[i]) != model::Refusal::None) return false;
    m.StartPlay();
    return true;
  });
  return first[best];
}

Card StrongRobot::ChooseCard(const Knowledge& view) const {
  const int seat = view.seat();
  const Hand& hand = view.own();
  if (hand.empty()) return kNoCard;
  const model::Trick& trick = view.trick();
  const CardType led = trick.LedSuit();
  // The call for the trump is the Classic robots' own: when the led suit cannot be followed.
  if (!trick.empty() && !hand.HasSuit(led) && !view.trumpCalled()) return kNoCard;
  const Hand legal = view.LegalPlays();
  const Card classic = RobotMove::ChooseFrom(hand, trick, view.trump(), view.trumpCalled(), seat);
  if (legal.size() == 1) return legal[0];
  int preferred = 0;
  for (int i = 0; i < legal.size(); ++i)
    if (legal[i] == classic) preferred = i;
  engine::Pcg32 draws = DrawsFor(seed_, view, 3);
  const int best = BestChoice(view, legal.size(), budget_.cardDeals, draws, preferred, [&](Match& m, int i) {
    return m.Play(seat, legal[i]) == model::Refusal::None;
  });
  return legal[best];
}
