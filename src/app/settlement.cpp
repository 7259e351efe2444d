/*
 * Credits a finished match to the user: the model sets the payout, and a result it does not count
 * returns before any chip or statistic changes.
 */
#include "app/settlement.hpp"

#include "app/table_services.hpp"
#include "model/model.hpp"

void ApplyMatchSettlement(TableServices& g, bool userTeamWon) {
  const int64_t boot = g.tableInfo().boot_amount;
  const model::Settlement paid = model::Settle(boot, userTeamWon);
  if (!paid.counted) return;
  auto& me = *g.profileInfo().myInfo;
  auto& stats = g.profileInfo().userStatistic;
  me.chip += paid.chipsAdded;
  // Runs after the payout, so the record includes it.
  if (stats.highestChipsLevel < me.chip) stats.highestChipsLevel = me.chip;
  if (stats.highestHandWon < boot) stats.highestHandWon = boot;
  stats.totalGameWon += 1;
}
