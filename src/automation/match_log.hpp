#pragma once
// One JSON object per match: the deal, the bids, every trick and the settlement, enough to
// replay a match and check it against the rules.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "match/card_distribution.hpp"

namespace automation {

class MatchLog : public MatchObserver {
 public:
  explicit MatchLog(uint64_t seed) : seed_(seed) {}
  // Called with each finished match's record.
  std::function<void(const nlohmann::ordered_json&)> onMatch;

  void OnMatchStart(int64_t boot, int64_t chipsBefore) override;
  void OnDealt(const std::vector<std::vector<CardPtr>>& hands) override;
  void OnBid(int seat, int bid) override;
  void OnHiddenTrump(int seat, const CardPtr& card) override;
  void OnTrickStart(int leader) override;
  void OnCardPlayed(int seat, const CardPtr& card) override;
  void OnRevealAsked(int seat, const std::vector<CardPtr>& table) override;
  void OnTrickCollected(int winner, int points) override;
  void OnResult(bool userTeamWon, int teamA, int teamB) override;
  void OnSettled(int64_t chipsAfter) override;

  int matches() const { return count_; }

 private:
  nlohmann::ordered_json& Trick();
  uint64_t seed_;
  int count_ = 0;
  nlohmann::ordered_json current_;
  bool trickOpen_ = false;
};

}  // namespace automation
