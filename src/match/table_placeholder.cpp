/*
 * Fills the seat views once at start from the players' info, and answers the header's lobby
 * command by loading the Dashboard scene.
 */
#include "match/table_placeholder.hpp"

#include "app/game_utility.hpp"
#include "app/preloader.hpp"

void TablePlaceholder::Start() {
  auto* g = GameUtility::Inst;
  if (!g) return;
  // Stops at the shorter list, so a view without a player keeps its content.
  for (size_t i = 0; i < seats.size() && i < g->_playersUIInfo.size(); ++i) {
    const auto& seat = g->_playersUIInfo[i];
    if (seats[i].name && seats[i].name->text()) seats[i].name->text()->text = seat.info->username;
    if (seats[i].chips && seats[i].chips->text())
      seats[i].chips->text()->text = GameUtility::FormatNumber(seat.info->chip);
    if (seats[i].picture && seats[i].picture->image()) seats[i].picture->image()->sprite = seat.pp;
  }
}

void TablePlaceholder::OnHeaderClick(const std::string& command) {
  auto* g = GameUtility::Inst;
  if (!g) return;
  g->PlaySFX(0);
  // Any other command only plays the click sound.
  if (command == "lobby") {
    if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
    g->LoadNextScene("Dashboard");
  }
}
