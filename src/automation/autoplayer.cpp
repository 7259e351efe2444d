/*
 * Plays a seat by queuing taps on the buttons and cards a person would press, reactionSeconds
 * after being asked. Act takes the first case that applies: an asking bid popup, a card to lay in
 * selecting mode, or an ordinary play. A settled match schedules a press on the winner popup
 * instead, if playAgain agrees. The table is read when the delayed call runs, not when it is
 * scheduled.
 */
#include "automation/autoplayer.hpp"


#include "automation/driver.hpp"
#include "engine/input.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "match/bid_select_popup.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"
#include "table_ui/card_cell.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace automation {

namespace {
bool Pressable(const engine::Ref<engine::Node>& n) { return n && n->AcceptsPress(); }
}  // namespace

void Autoplayer::OnUserPrompt() {
  if (!isActiveAndEnabled() || !playsTheSeat) return;
  // Restarts the delay, so several prompts within reactionSeconds lead to one Act.
  CancelInvoke("Act");
  Invoke("Act", reactionSeconds, [this] { Act(); });
}

void Autoplayer::OnSettled(int64_t) {
  if (!isActiveAndEnabled() || !playAgain || !playAgain()) return;
  CancelInvoke("NextMatch");
  Invoke("NextMatch", reactionSeconds, [this] {
    if (WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice())
      if (engine::Node* next = WinnerPopupScript::Inst->node().Find("Popup/Next")) {
        if (beforeNextMatch) beforeNextMatch();
        TapNode(*next);
      }
  });
}

void Autoplayer::Act() {
  auto* cd = CardDistribution::Inst;
  auto* ps = PlayingScript::Inst;
  if (!cd || !ps) return;
  if (auto* popup = BidSelectPopup::Inst; popup && popup->IsAsking()) {
    int bid = cd->_robomove->DecideBid(0, engine::Random::GameStream());
    // btnList[i] stands for a bid of 16 + i: a bid of 18 presses btnList[2], while zero or less
    // passes.
    engine::Ref<engine::Node> button = bid <= 0 ? popup->btnPass : popup->btnList[static_cast<size_t>(bid - 16)];
    if (!Pressable(button)) {
      // The robots' rule picked a bid this popup does not offer: take the lowest on offer.
      button = nullptr;
      for (auto& b : popup->btnList)
        if (Pressable(b)) {
          button = b;
          break;
        }
      if (!button && Pressable(popup->btnPass)) button = popup->btnPass;
    }
    if (button) TapNode(*button);
    return;
  }
  if (!cd->UserMayPlay()) return;
  if (ps->isSelectingMode) {
    // The robots lay the first card of their hand; so does the user's seat.
    for (auto& r : cd->UserCards)
      if (r) {
        TapNode(r->node());
        return;
      }
    return;
  }
  if (cd->revealAsker == 0) return;  // the reveal's end asks again
  const model::Card choice = cd->_robomove->Choose(0);
  CardCell* target = nullptr;
  for (auto& r : cd->UserCards)
    if (r && choice != model::kNoCard && r->_card == cd->context().Of(choice) && r->Interactable()) target = r.get();
  // With no choice, or one that cannot be tapped now, the first interactable card is played so
  // that the turn still moves on.
  if (!target)
    for (auto& r : cd->UserCards)
      if (r && r->Interactable()) {
        target = r.get();
        break;
      }
  if (!target) return;
  TapNode(target->node());
  engine::Ref<CardCell> ref(target);
  // The card may be destroyed before the second tap, so a Ref is held and tested rather than the
  // bare pointer.
  Invoke("SecondTap", 0.1f, [ref] {
    if (ref) TapNode(ref->node());
  });
}

}  // namespace automation
