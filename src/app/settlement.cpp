#include "app/settlement.hpp"

#include "app/game_utility.hpp"
#include "model/model.hpp"

void ApplyMatchSettlement(GameUtility& g, bool userTeamWon) {
  const int64_t boot = g._tableInfo.boot_amount;
  const model::Settlement paid = model::Settle(boot, userTeamWon);
  if (!paid.counted) return;
  auto& me = *g._profileInfo.myInfo;
  auto& stats = g._profileInfo.userStatistic;
  me.chip += paid.chipsAdded;
  if (stats.highestChipsLevel < me.chip) stats.highestChipsLevel = me.chip;
  if (stats.highestHandWon < boot) stats.highestHandWon = boot;
  stats.totalGameWon += 1;
}
