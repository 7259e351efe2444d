/*
 * Shows the player's details from the controller's profile and starts quick matches. Start clears
 * the launch flags and the previous table before the first Refresh; "playnow" then picks a stake,
 * checks the balance and hands the table to the controller.
 */
#include "app/lobby_placeholder.hpp"

#include "app/game_utility.hpp"
#include "app/preloader.hpp"

void LobbyPlaceholder::Start() {
  if (auto* g = GameUtility::Inst) {
    g->isSplash = false;
    g->isFirst = false;
    g->isGameLoss = false;
    g->_tableInfo = TableInfo{};
  }
  Refresh();
}

void LobbyPlaceholder::Refresh() {
  auto* g = GameUtility::Inst;
  if (!g) return;
  const auto& me = *g->_profileInfo.myInfo;
  if (nameText && nameText->text()) nameText->text()->text = me.username;
  if (chipsText && chipsText->text()) chipsText->text()->text = GameUtility::FormatNumber(me.chip);
  if (picture && picture->image()) picture->image()->sprite = g->profile_pic;
}

void LobbyPlaceholder::OnDashboardButtonClick(const std::string& command) {
  auto* g = GameUtility::Inst;
  if (!g) return;
  g->PlaySFX(0);
  if (command == "playnow") {
    int64_t boot = g->betOptions[static_cast<size_t>(fetchAutoassignChipToPlay(g->_profileInfo.myInfo->chip, g->betOptions))];
    // Index 0 is also the answer when no stake fits, so a balance of 50 against a stake of 100 is
    // refused here.
    if (g->_profileInfo.myInfo->chip < boot) {
      if (GameUtility::seams.showAlert && screenRoot)
        GameUtility::seams.showAlert(*screenRoot, AlertRequest{"Alert", "You don't have enough chips"});
      return;
    }
    g->_tableInfo.boot_amount = boot;
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    g->LoadGameWithTableInfo();
  }
}

// Scans from the end, so betOptions must ascend and not be empty. A balance of 60000 uses factor
// 15: 5000 would need 75000, 3000 needs 45000, so index 4 of the default list is returned.
int LobbyPlaceholder::fetchAutoassignChipToPlay(int64_t balance, const std::vector<int64_t>& betOptions) {
  const int64_t factor = balance > 1000000 ? 10 : balance > 50000 ? 15 : 20;
  for (size_t i = betOptions.size(); i-- > 0;)
    if (balance >= factor * betOptions[i]) return static_cast<int>(i);
  return 0;
}
