#include "app/settlement.hpp"

#include "app/table_services.hpp"
#include "model/model.hpp"
#include "platform/games.hpp"
#include "platform/services.hpp"

namespace {
void Settle(TableServices& g, bool userTeamWon);
}

void ApplyMatchSettlement(TableServices& g, bool userTeamWon) {
  // Nothing was staked: no chips, no record, no statistics, nothing for the cloud slot.
  if (g.tableInfo().practice) return;
  Settle(g, userTeamWon);
  // A settled match reaches the cloud slot at once: another computer of the account may be the
  // next to play.
  platform::Current().games->SyncCloud();
}

namespace {
void Settle(TableServices& g, bool userTeamWon) {
  const int64_t boot = g.tableInfo().boot_amount;
  const model::Settlement paid = model::Settle(boot, userTeamWon);
  const int64_t before = g.wallet().balance();
  const int64_t after = economy::AfterCredit(before, paid.chipsAdded);
  // The record and the statistics first: the credit saves them with the chips, in one write.
  // The boot was taken whole as the match started.
  g.matchHistory().Settle(boot, userTeamWon, after - before - boot, after);
  if (!paid.counted) {
    g.SaveProfile();  // a lost match changes no chips, yet its record must be kept
    return;
  }
  auto& stats = g.profileInfo().userStatistic;
  if (stats.highestChipsLevel < after) stats.highestChipsLevel = after;
  if (stats.highestHandWon < boot) stats.highestHandWon = boot;
  stats.totalGameWon += 1;
  // A balance at the cap takes nothing and saves nothing: the record and statistics still must.
  if (g.wallet().Credit(paid.chipsAdded, economy::ChipReason::MatchWin) == 0) g.SaveProfile();
}
}  // namespace
