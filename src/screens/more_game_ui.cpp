/*
 * Fills the popup from the list held by GameUtility, using a coroutine started in Start that adds
 * a cell, waits and goes on.
 */
#include "screens/more_game_ui.hpp"

#include <vector>

#include "app/game_utility.hpp"
#include "screens/moregame_cell.hpp"

void MoreGameUI::Awake() { Inst = this; }

void MoreGameUI::OnDestroy() {
  if (Inst == this) Inst = nullptr;
}

void MoreGameUI::Start() {
  PopupPanel::Start();
  StartCoroutine(AddCells(this));
}

engine::Routine MoreGameUI::AddCells(MoreGameUI* self) {
  // The list as it is now: the feed does not change it again during a run.
  const std::vector<MoreGames> games = GameUtility::Inst ? GameUtility::Inst->_moreGames : std::vector<MoreGames>{};
  for (size_t i = 0; i < games.size(); ++i) {
    // Checked again on every pass, because the list node can go away during the wait.
    if (!self->_moregamecellParent || !self->prefeb) co_return;
    MoregameCell* cell = self->prefeb(*self->_moregamecellParent);
    if (cell) {
      // The game must be set before Init, which reads its icon and name.
      cell->_game = games[i];
      cell->Init();
      ++self->cells_;
      if (self->onCellAdded) self->onCellAdded();
    }
    co_await engine::WaitForSecondsRealtime(kCellInterval);
  }
}

void MoreGameUI::OnMoreGameCloseClick() {
  if (GameUtility* g = GameUtility::Inst) g->PlaySFX(0);
  onCloseScreen();
}
