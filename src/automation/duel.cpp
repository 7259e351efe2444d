/*
 * Plays matches directly on model::Match and turns pairs of them into figures. RunDuel's threads
 * claim deal numbers from one atomic counter, play each deal with PlayDuelMatch once for either
 * Strong team, and write the pair into the deal's own slot, so the results need no lock. It
 * returns after joining the threads, and Summarize and PrintDuel then work on finished pairs.
 */
#include "automation/duel.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <thread>

#include "automation/match_streams.hpp"
#include "automation/match_workers.hpp"
#include "engine/random.hpp"
#include "model/knowledge.hpp"
#include "model/model.hpp"
#include "robots/robot_move.hpp"

namespace automation {

DuelMatch PlayDuelMatch(uint64_t seed, int deal, int strongTeam, const StrongBudget& budget) {
  // strongTeam is kept out of the key, so both matches of a pair get the same deck and first seat.
  // The last argument (0, 1, 2) gives the shuffle, the bids and the Strong robot a key each.
  engine::Pcg32 shuffle(StreamKey(seed, deal, 0), 1);
  std::array<model::Card, model::kDeckSize> deck = model::StandardDeck();
  model::Shuffle(deck, shuffle);
  const int first = static_cast<int>(shuffle.Below(4));
  // The Classic robots' bid draws: the same stream in both matches of the pair.
  engine::Pcg32 bids(StreamKey(seed, deal, 1), 3);
  const StrongRobot strong(StreamKey(seed, deal, 2), budget);
  const auto isStrong = [&](int seat) { return model::TeamOf(seat) == strongTeam; };

  DuelMatch r;
  model::Match m;
  m.Deal(deck, first);
  m.StartBidding();
  while (m.phase() == model::Phase::Bidding) {
    const int seat = m.turn();
    const int bid = isStrong(seat) ? strong.DecideBid(model::Knowledge::Of(m, seat))
                                   : RobotMove::BidFor(m.hand(seat), m.bidRound(), m.highestBid(), m.bidder(), seat, bids);
    // A refused bid is replaced by 0 and, if that is refused too, by the lowest number above the
    // highest bid, though never less than kMinBid.
    if (m.Bid(seat, bid) != model::Refusal::None) {
      ++r.refused;
      if (m.Bid(seat, 0) != model::Refusal::None) m.Bid(seat, std::max(model::kMinBid, m.highestBid() + 1));
    }
  }
  const int bidder = m.bidder();
  const model::Card laid =
      isStrong(bidder) ? strong.ChooseHidden(model::Knowledge::Of(m, bidder)) : m.hand(bidder)[0];
  if (m.HideTrump(bidder, laid) != model::Refusal::None) {
    ++r.refused;
    m.HideTrump(bidder, m.hand(bidder)[0]);
  }
  m.StartPlay();
  // Every seat is a robot here: a seat that cannot follow suit calls for the trump.
  for (int step = 0; step < 200 && m.phase() == model::Phase::Playing; ++step) {
    if (m.trick().full()) {
      m.Collect();
      continue;
    }
    const int seat = m.turn();
    if (m.hand(seat).empty()) break;  // a seat left without a card ends the match
    const auto choose = [&] {
      return isStrong(seat) ? strong.ChooseCard(model::Knowledge::Of(m, seat))
                            : RobotMove::ChooseFrom(m.hand(seat), m.trick(), m.trump(), m.trumpCalled(), seat);
    };
    model::Card c = choose();
    // kNoCard means the robot wants the trump first: once it is revealed and shown, the same seat
    // chooses again from the changed match. Without the reveal there is no card to play, so the
    // match ends.
    if (c == model::kNoCard) {
      if (m.Reveal(seat) != model::Refusal::None) {
        ++r.refused;
        break;
      }
      m.ShowTrump();
      c = choose();
    }
    if (m.Play(seat, c) != model::Refusal::None) {
      ++r.refused;
      // The first legal card replaces the refused one; with none, the match stops and is scored as
      // it stands.
      const model::Hand legal = m.LegalPlays(seat);
      if (legal.empty()) break;
      m.Play(seat, legal[0]);
    }
  }
  const bool team0Won = m.UserTeamWon();
  // UserTeamWon answers for team 0, so the result is turned round when the Strong side is team 1.
  r.strongWon = strongTeam == 0 ? team0Won : !team0Won;
  r.strongPoints = m.score(strongTeam);
  r.strongBid = model::TeamOf(bidder) == strongTeam;
  r.contractMade = m.score(model::TeamOf(bidder)) >= m.highestBid();
  return r;
}

std::vector<DuelPair> RunDuel(uint64_t seed, int deals, int jobs, const StrongBudget& budget,
                              const std::function<bool()>& stop) {
  // Sized before the threads start: they write to their elements concurrently, and a growing
  // vector would move them.
  std::vector<DuelPair> pairs(static_cast<size_t>(std::max(0, deals)));
  if (jobs <= 0) jobs = EveryCore();
  jobs = std::min(jobs, std::max(1, deals));
  // Deals are taken in order and every one taken is played out, so those done when a stop
  // comes are always the first ones.
  std::atomic<int> next{0};
  const auto work = [&] {
    while (!(stop && stop())) {
      const int d = next++;
      if (d >= deals) return;
      pairs[static_cast<size_t>(d)] = {PlayDuelMatch(seed, d, 0, budget), PlayDuelMatch(seed, d, 1, budget)};
    }
  };
  std::vector<std::thread> threads;
  for (int j = 1; j < jobs; ++j) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  // A worker that finds no deal left has still raised the counter: 10 deals on 4 threads leave it
  // at 14, clamped here to 10. After a stop, the slots nobody claimed are cut off.
  pairs.resize(static_cast<size_t>(std::clamp(next.load(), 0, std::max(0, deals))));
  return pairs;
}

DuelSummary Summarize(const std::vector<DuelPair>& pairs) {
  DuelSummary s;
  s.pairs = static_cast<int>(pairs.size());
  s.matches = 2 * s.pairs;
  if (s.pairs == 0) return s;
  double sum = 0, sumSq = 0;
  int64_t strongPoints = 0;
  for (const DuelPair& p : pairs) {
    const int wins = (p.strongEven.strongWon ? 1 : 0) + (p.strongOdd.strongWon ? 1 : 0);
    s.strongWins += wins;
    if (wins == 1) ++s.splitPairs;
    const double y = wins / 2.0;
    sum += y;
    sumSq += y * y;
    for (const DuelMatch* m : {&p.strongEven, &p.strongOdd}) {
      strongPoints += m->strongPoints;
      s.refused += m->refused;
      if (m->strongBid) {
        ++s.strongContracts;
        if (m->contractMade) ++s.strongMade;
      } else {
        ++s.classicContracts;
        if (m->contractMade) ++s.classicMade;
      }
    }
  }
  const double n = s.pairs;
  s.winRate = sum / n;
  // Two pairs with 2 and 1 wins score 1 and 0.5: the rate is 0.75, the variance (1.25 - 1.125) / 1
  // = 0.125 and half about 0.49, giving 0.26 to 1 after the cut. The max keeps a rounding error
  // below zero out of the square root; a single pair gives an interval of no width.
  const double variance = n > 1 ? std::max(0.0, (sumSq - n * s.winRate * s.winRate) / (n - 1)) : 0.0;
  const double half = 1.959963984540054 * std::sqrt(variance / n);
  s.low = std::max(0.0, s.winRate - half);
  s.high = std::min(1.0, s.winRate + half);
  s.strongPoints = static_cast<double>(strongPoints) / s.matches;
  return s;
}

void PrintDuel(const DuelSummary& s, std::ostream& out) {
  // Formats in a stream of its own, so the one decimal of a percentage leaves out's settings
  // alone.
  const auto pct = [](double x) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(1) << 100.0 * x << "%";
    return o.str();
  };
  const auto rate = [&](int made, int of) { return of ? pct(static_cast<double>(made) / of) : std::string("-"); };
  out << "paired deals: " << s.pairs << " (" << s.matches << " matches)\n";
  out << "strong side match wins: " << s.strongWins << " of " << s.matches << " = " << pct(s.winRate)
      << ", 95% CI " << pct(s.low) << " - " << pct(s.high) << " (normal interval on the paired outcome)\n";
  out << "pairs split one win each: " << s.splitPairs << "\n";
  out << "strong side average points: " << std::fixed << std::setprecision(2) << s.strongPoints << "\n";
  out << "contracts made: strong " << s.strongMade << " of " << s.strongContracts << " ("
      << rate(s.strongMade, s.strongContracts) << "), classic " << s.classicMade << " of " << s.classicContracts
      << " (" << rate(s.classicMade, s.classicContracts) << ")\n";
  if (s.refused > 0) out << "moves refused by the rules: " << s.refused << "\n";
}

}  // namespace automation
