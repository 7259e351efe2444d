/*
 * Applies a match result to the user's profile: a loss changes nothing here, and a win adds twice
 * the boot.
 */
#include "match/settlement.hpp"

#include "app/game_utility.hpp"

void ApplyMatchSettlement(GameUtility& g, bool userTeamWon) {
  if (!userTeamWon) return;
  const int64_t boot = g._tableInfo.boot_amount;
  auto& me = *g._profileInfo.myInfo;
  auto& stats = g._profileInfo.userStatistic;
  me.chip += 2 * boot;
  // Compared after the payment, so the record includes it.
  if (stats.highestChipsLevel < me.chip) stats.highestChipsLevel = me.chip;
  if (stats.highestHandWon < boot) stats.highestHandWon = boot;
  stats.totalGameWon += 1;
}
