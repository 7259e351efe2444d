/*
 * Turns a choice in the table chooser into a match launch. The handlers play a sound and pass the
 * stake on; the launch functions fill GameUtility's _tableInfo and then call
 * LoadGameWithTableInfo, which takes no arguments, so the table must be set first. Without
 * GameUtility::Inst no launch takes place.
 */
#include "app/play_on_table_script.hpp"

#include "app/dashboard.hpp"
#include "app/economy.hpp"
#include "app/game_utility.hpp"
#include "app/preloader.hpp"

namespace stake_choice {

engine::Node* AlertParent(engine::Node& fallback) {
  if (Dashboard::Inst && Dashboard::Inst->dashboardPrefebUI) return Dashboard::Inst->dashboardPrefebUI.get();
  if (GameUtility::seams.matchScreenRoot)
    if (engine::Node* root = GameUtility::seams.matchScreenRoot()) return root;
  return &fallback;
}

bool LaunchAtStake(int64_t stake, engine::Node& from) {
  GameUtility* g = GameUtility::Inst;
  if (!g) return false;
  // Checked before anything is changed, so a refusal leaves the busy indicator and _tableInfo
  // alone.
  if (!economy::CanAfford(g->_profileInfo.myInfo->chip, stake)) {
    g->ShowAlert(*AlertParent(from), AlertRequest{"Alert", "You don't have enough chips"});
    return false;
  }
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  g->_tableInfo = TableInfo{stake, false};
  return g->LoadGameWithTableInfo();
}

bool LaunchPractice() {
  GameUtility* g = GameUtility::Inst;
  if (!g) return false;
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  g->numOfPlayer = 4;
  g->_tableInfo = TableInfo{0, true};
  return g->LoadGameWithTableInfo();
}

}  // namespace stake_choice

void PlayOnTableScript::SelectTable(int index) {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  g->PlaySFX(0);
  if (index < 0 || static_cast<size_t>(index) >= bootList.size()) return;
  const int64_t stake = bootList[static_cast<size_t>(index)];
  // Sets the player count only when the launch will go ahead; LaunchAtStake repeats the test to
  // show its alert.
  if (economy::CanAfford(g->_profileInfo.myInfo->chip, stake)) g->numOfPlayer = 4;
  stake_choice::LaunchAtStake(stake, node().parent() ? *node().parent() : node());
}

void PlayOnTableScript::SelectPractice() {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  g->PlaySFX(0);
  stake_choice::LaunchPractice();
}

void PlayOnTableScript::onCloseScreen() {
  if (GameUtility* g = GameUtility::Inst) g->PlaySFX(0);
  PopupPanel::onCloseScreen();
}
