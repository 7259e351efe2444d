#include "match/keyboard_play.hpp"

#include "engine/input.hpp"
#include "engine/time.hpp"
#include "match/bid_select_popup.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"
#include "screens/alert_ui.hpp"
#include "table_ui/card_cell.hpp"

using engine::Input::GetKeyDown;
using engine::KeyCode;

namespace {
int DigitDown() {
  for (int d = 0; d <= 9; ++d)
    if (GetKeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + d))) return d;
  return -1;
}
bool Pressable(const engine::Ref<engine::Node>& n) { return n && n->AcceptsPress(); }
void Press(const engine::Ref<engine::Node>& n) {
  if (Pressable(n) && n->button()->onClick) n->button()->onClick();
}
engine::PointerEventData Now() {
  engine::PointerEventData e;
  e.clickTime = engine::Time::realtimeSinceStartup;
  return e;
}
}  // namespace

void KeyboardPlay::Update() {
  const bool asking = BidSelectPopup::Inst && BidSelectPopup::Inst->IsAsking();
  if (!asking) typed_.clear();
  // A digit typed and left too long starts over: the echo goes with it.
  if (asking && !typed_.empty() && engine::Time::realtimeSinceStartup - typedAt_ > 1.5) {
    typed_.clear();
    BidSelectPopup::Inst->ShowTyped(typed_);
  }
  // Runs every frame, and nearly every frame carries no key: neither path acts without one.
  if (!engine::Input::AnyKeyDown()) return;
  // A dialog over the table takes every key the table would have read.
  if (AlertUI::AnyOpen()) return;
  if (asking)
    Bid();
  else
    Cards();
}

void KeyboardPlay::Bid() {
  auto* popup = BidSelectPopup::Inst;
  if (GetKeyDown(KeyCode::P)) {
    typed_.clear();
    popup->ShowTyped(typed_);
    Press(popup->btnPass);
    return;
  }
  int d = DigitDown();
  if (d < 0) return;
  // Two digits make a bid; a pause longer than a second and a half starts a new one.
  if (engine::Time::realtimeSinceStartup - typedAt_ > 1.5) typed_.clear();
  typedAt_ = engine::Time::realtimeSinceStartup;
  typed_ += static_cast<char>('0' + d);
  popup->ShowTyped(typed_);
  if (typed_.size() < 2) return;
  int bid = std::stoi(typed_);
  typed_.clear();
  // A bid the popup cannot take leaves its digits up a moment, so the player sees what went in.
  if (bid >= 16 && bid <= 28 && Pressable(popup->btnList[static_cast<size_t>(bid - 16)])) {
    popup->ShowTyped(typed_);
    Press(popup->btnList[static_cast<size_t>(bid - 16)]);
  } else {
    typed_ = std::to_string(bid) + "?";
    popup->ShowTyped(typed_);
    typed_.clear();
  }
}

void KeyboardPlay::Cards() {
  auto* cd = CardDistribution::Inst;
  auto* ps = PlayingScript::Inst;
  if (!cd || !ps || !cd->UserMayPlay()) return;
  // Most frames carry no key: leave the hand alone until one arrives.
  const bool arrow = GetKeyDown(KeyCode::Left) || GetKeyDown(KeyCode::Right);
  const bool play = GetKeyDown(KeyCode::Return) || GetKeyDown(KeyCode::Space);
  if (!arrow && !play && DigitDown() < 0) return;
  std::vector<CardCell*> hand;
  for (auto& r : cd->UserCards)
    if (r) hand.push_back(r.get());
  if (ps->isSelectingMode) {
    int d = DigitDown();
    if (d >= 1 && d <= static_cast<int>(hand.size())) {
      auto e = Now();
      hand[static_cast<size_t>(d - 1)]->OnPointerClick(e);
    }
    return;
  }
  std::vector<CardCell*> playable;
  for (auto* c : hand)
    if (c->Interactable() && !c->isCardThrown) playable.push_back(c);
  if (playable.empty()) return;
  int raised = -1;
  for (size_t i = 0; i < playable.size(); ++i)
    if (playable[i]->isUp) raised = static_cast<int>(i);
  const int n = static_cast<int>(playable.size());
  if (GetKeyDown(KeyCode::Right) || GetKeyDown(KeyCode::Left)) {
    int step = GetKeyDown(KeyCode::Right) ? 1 : -1;
    int next = raised < 0 ? (step > 0 ? 0 : n - 1) : ((raised + step) % n + n) % n;
    cd->CardMove(playable[static_cast<size_t>(next)]->_card);
    return;
  }
  if ((GetKeyDown(KeyCode::Return) || GetKeyDown(KeyCode::Space)) && raised >= 0) {
    auto e = Now();
    playable[static_cast<size_t>(raised)]->OnEndDrag(e);  // a completed drag plays the card
  }
}
