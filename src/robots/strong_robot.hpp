#pragma once
// The "Strong" computer player: it decides its bids, its hidden trump and each card by trying
// every choice on many deals of the cards it cannot see, each played out to the end by the
// Classic rules, and takes the choice that wins the match most often for its team (then the one
// with the most points). It reads only its seat's view of the match, never the match itself.
#include <cstdint>

#include "model/knowledge.hpp"
#include "model/model.hpp"

struct StrongBudget {
  // Deals tried for each decision. Sized so a decision stays within the table's thinking pause
  // (see bench/strong_robot_bench.cpp for the measured times).
  int cardDeals = 800;
  int bidDeals = 300;
  int hiddenDeals = 400;
};

class StrongRobot {
 public:
  explicit StrongRobot(uint64_t seed = 1, StrongBudget budget = {}) : seed_(seed), budget_(budget) {}

  // The bid (0 a pass) of the seat whose view this is, on its turn in the bidding.
  int32_t DecideBid(const model::Knowledge& view) const;
  // Which of its first four cards the highest bidder lays face down.
  model::Card ChooseHidden(const model::Knowledge& view) const;
  // The card to play, or kNoCard when the seat cannot follow suit with the trump still hidden:
  // it then calls for the reveal, as the Classic robots do, and is asked again.
  model::Card ChooseCard(const model::Knowledge& view) const;

  // A decision with the search's estimate of it: the bid (for a bid) or the card, and the share
  // of the sampled deals the seat's team went on to win the match with it (-1 when a lone
  // choice was taken without a search; `estimateAlone` searches even then).
  struct Advice {
    int32_t bid = 0;
    model::Card card = model::kNoCard;
    double winChance = -1;
  };
  Advice AdviseBid(const model::Knowledge& view, bool estimateAlone = true) const;
  Advice AdviseHidden(const model::Knowledge& view, bool estimateAlone = true) const;
  Advice AdviseCard(const model::Knowledge& view, bool estimateAlone = true) const;
  // The advice beside a choice already made from the same view: the engine's choice and
  // chance, and the chance of `chosen` on the very same deals (-1 when it was no choice the
  // engine tried).
  struct Verdict {
    Advice engine;
    double chosenChance = -1;
  };
  Verdict JudgeBid(const model::Knowledge& view, int32_t chosen, bool estimateAlone = true) const;
  Verdict JudgeHidden(const model::Knowledge& view, model::Card chosen, bool estimateAlone = true) const;
  Verdict JudgeCard(const model::Knowledge& view, model::Card chosen, bool estimateAlone = true) const;

  uint64_t seed() const { return seed_; }
  const StrongBudget& budget() const { return budget_; }

 private:
  uint64_t seed_;
  StrongBudget budget_;
};
