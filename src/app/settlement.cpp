#include "app/settlement.hpp"

#include "app/table_services.hpp"
#include "model/model.hpp"

void ApplyMatchSettlement(TableServices& g, bool userTeamWon) {
  const int64_t boot = g.tableInfo().boot_amount;
  const model::Settlement paid = model::Settle(boot, userTeamWon);
  if (!paid.counted) return;
  auto& stats = g.profileInfo().userStatistic;
  // The statistics first: the credit saves them with the chips, in one write.
  const int64_t after = economy::AfterCredit(g.wallet().balance(), paid.chipsAdded);
  if (stats.highestChipsLevel < after) stats.highestChipsLevel = after;
  if (stats.highestHandWon < boot) stats.highestHandWon = boot;
  stats.totalGameWon += 1;
  g.wallet().Credit(paid.chipsAdded, economy::ChipReason::MatchWin);
}
