#pragma once
// Classic robots against Strong ones on paired deals: every deal is played twice with the same
// cards in the same seats, the Strong team in seats 0 and 2 and then in seats 1 and 3, so the
// luck of the cards falls on both sides alike and the difference is the play.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "robots/strong_robot.hpp"

namespace automation {

// How one match of a pair went, from the Strong side's chair.
struct DuelMatch {
  bool strongWon = false;
  int strongPoints = 0;
  bool strongBid = false;     // the Strong team held the contract
  bool contractMade = false;  // the contract, whoever held it, was reached
  int refused = 0;            // moves the rules refused (none from sound robots)
};

struct DuelPair {
  DuelMatch strongEven;  // Strong in seats 0 and 2
  DuelMatch strongOdd;   // Strong in seats 1 and 3
};

// Deal number `deal` of the duel seeded `seed`, the Strong team being `strongTeam` (0: seats 0
// and 2). The cards, the first seat and the Classic robots' draws come from the seed and the
// deal's number alone.
DuelMatch PlayDuelMatch(uint64_t seed, int deal, int strongTeam, const StrongBudget& budget = {});
// Deals 0 .. deals-1 on `jobs` threads; the result does not depend on how many. Once `stop`
// says so (it is asked on every thread, before each deal) no deal is begun and those under way
// are played out: what comes back is then the first deals only, fewer than asked, and the same
// as a run asked for that many.
std::vector<DuelPair> RunDuel(uint64_t seed, int deals, int jobs, const StrongBudget& budget = {},
                              const std::function<bool()>& stop = {});

struct DuelSummary {
  int pairs = 0;
  int matches = 0;
  int strongWins = 0;
  double winRate = 0;  // of the Strong side's matches
  // 95 % interval, normal approximation on the pairs' outcomes (each pair scores 0, 1/2 or 1):
  // the two matches of a pair share their cards, so they are not counted as independent.
  double low = 0, high = 0;
  double strongPoints = 0;  // average team points of the Strong side a match
  int strongContracts = 0, strongMade = 0;
  int classicContracts = 0, classicMade = 0;
  int splitPairs = 0;  // pairs where the Strong side won one match of the two
  int refused = 0;
};
DuelSummary Summarize(const std::vector<DuelPair>& pairs);
void PrintDuel(const DuelSummary& s, std::ostream& out);

}  // namespace automation
