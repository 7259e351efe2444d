/*
 * Fills a panel over the table from the trick that CardDistribution last recorded. Awake keeps the
 * panel hidden, Show repaints the pictures, caption and names before raising it, and Hide only
 * switches it off, so the contents are rebuilt at each showing.
 */
#include "match/last_trick_view.hpp"

#include "app/table_services.hpp"
#include "match/card_distribution.hpp"

void LastTrickView::Awake() {
  if (panel) panel->SetActive(false);
}

void LastTrickView::Show() {
  auto* cd = CardDistribution::Inst;
  auto* g = TableServices::Inst;
  if (!cd || !g || !panel) return;
  if (g) g->PlaySFX(0);
  const auto& last = cd->lastTrick;
  // Clears the previous showing first: a seat without a card in this trick would otherwise keep
  // its old picture.
  for (auto& c : cards)
    if (c) c->SetActive(false);
  for (auto& [seat, card] : last.cards) {
    if (seat < 0 || seat >= static_cast<int>(cards.size()) || !cards[static_cast<size_t>(seat)]) continue;
    auto& view = cards[static_cast<size_t>(seat)];
    view->SetActive(true);
    if (view->image()) view->image()->sprite = card->card_sprite;
  }
  // This text stays when the winner is not a valid seat index, such as -1.
  std::string text = "No trick has been taken yet";
  if (last.winner >= 0 && last.winner < static_cast<int>(g->playersUIInfo().size()))
    text = "Taken by " + g->playersUIInfo()[static_cast<size_t>(last.winner)].info->username + " for " +
           std::to_string(last.points) + (last.points == 1 ? " point" : " points");
  if (caption && caption->text()) caption->text()->text = text;
  for (size_t i = 0; i < seatNames.size() && i < g->playersUIInfo().size(); ++i)
    if (seatNames[i] && seatNames[i]->text()) seatNames[i]->text()->text = g->playersUIInfo()[i].info->username;
  panel->SetActive(true);
  panel->SetAsLastSibling();
}

void LastTrickView::Hide() {
  if (panel) panel->SetActive(false);
}
