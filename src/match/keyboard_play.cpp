#include "match/keyboard_play.hpp"

#include "engine/input.hpp"
#include "engine/time.hpp"
#include "match/bid_select_popup.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"
#include "table_ui/card_cell.hpp"

using engine::Input::GetKeyDown;
using engine::KeyCode;

namespace {
// Digits typed less than this apart make one bid; a longer pause starts a new one.
constexpr double kDigitGap = 1.0;

int DigitDown(const engine::Node& reader) {
  for (int d = 0; d <= 9; ++d)
    if (GetKeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + d), reader)) return d;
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
  // While the user lays the hidden trump, the four cards shown are stops of the keyboard's
  // focus of their own, so Tab and the arrows reach each and Enter lays it; otherwise the hand
  // is one stop whose keys are read below.
  if (auto* cd = CardDistribution::Inst; cd && !cd->AllUserCardParent.empty())
    if (engine::Node* hand = cd->AllUserCardParent[0].get())
      hand->keyArea = !(PlayingScript::Inst && PlayingScript::Inst->isSelectingMode);
  const bool asking = BidSelectPopup::Inst && BidSelectPopup::Inst->IsAsking();
  if (!asking) typed_.clear();
  // A digit typed and left too long starts over: the echo goes with it.
  if (asking && !typed_.empty() && engine::Time::realtimeSinceStartup - typedAt_ > kDigitGap) {
    typed_.clear();
    BidSelectPopup::Inst->ShowTyped(typed_);
  }
  // Runs every frame, and nearly every frame carries no key: neither path acts without one.
  // Whatever covers the table (a dialog, the menu, the result, an advert) takes the keys itself.
  if (!engine::Input::AnyKeyDown()) return;
  // Anywhere in the match, not only on the user's turn; a staked table takes nothing back.
  if (GetKeyDown(KeyCode::Undo, node())) {
    if (auto* ps = PlayingScript::Inst) ps->Undo();
    return;
  }
  if (GetKeyDown(KeyCode::H, node())) {
    if (auto* cd = CardDistribution::Inst) cd->ShowHint();
    return;
  }
  if (asking)
    Bid();
  else
    Cards();
}

void KeyboardPlay::Bid() {
  auto* popup = BidSelectPopup::Inst;
  if (GetKeyDown(KeyCode::P, node())) {
    typed_.clear();
    popup->ShowTyped(typed_);
    Press(popup->btnPass);
    return;
  }
  // Every digit typed this frame, in order: two typed at once ("16" as one word, or two keys
  // within a frame) are one bid.
  for (char c : engine::Input::TypedText(node())) {
    if (c < '0' || c > '9') continue;
    if (!popup->IsAsking()) return;  // the bid went in: what follows is not for this popup
    Digit(c);
  }
}

void KeyboardPlay::Digit(char d) {
  auto* popup = BidSelectPopup::Inst;
  if (engine::Time::realtimeSinceStartup - typedAt_ > kDigitGap) typed_.clear();
  typedAt_ = engine::Time::realtimeSinceStartup;
  typed_ += d;
  popup->ShowTyped(typed_);
  if (typed_.size() < 2) return;
  int bid = std::stoi(typed_);
  typed_.clear();
  // A bid the popup cannot take leaves its digits up a moment, so the player sees what went in.
  if (bid >= 16 && bid <= 28 && Pressable(popup->btnList[static_cast<size_t>(bid - 16)])) {
    popup->ShowTyped(typed_);
    Press(popup->btnList[static_cast<size_t>(bid - 16)]);
  } else {
    popup->ShowTyped(std::to_string(bid) + "?");
  }
}

void KeyboardPlay::Cards() {
  auto* cd = CardDistribution::Inst;
  auto* ps = PlayingScript::Inst;
  if (!cd || !ps || !cd->UserMayPlay()) return;
  const engine::Node& me = node();
  // Most frames carry no key: leave the hand alone until one arrives.
  const bool arrow = GetKeyDown(KeyCode::Left, me) || GetKeyDown(KeyCode::Right, me);
  const bool play = GetKeyDown(KeyCode::Return, me) || GetKeyDown(KeyCode::Space, me);
  if (!arrow && !play && DigitDown(me) < 0) return;
  std::vector<CardCell*> hand;
  for (auto& r : cd->UserCards)
    if (r) hand.push_back(r.get());
  if (ps->isSelectingMode) {
    int d = DigitDown(me);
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
  if (GetKeyDown(KeyCode::Right, me) || GetKeyDown(KeyCode::Left, me)) {
    int step = GetKeyDown(KeyCode::Right, me) ? 1 : -1;
    int next = raised < 0 ? (step > 0 ? 0 : n - 1) : ((raised + step) % n + n) % n;
    cd->CardMove(playable[static_cast<size_t>(next)]->_card);
    return;
  }
  if ((GetKeyDown(KeyCode::Return, me) || GetKeyDown(KeyCode::Space, me)) && raised >= 0) {
    auto e = Now();
    playable[static_cast<size_t>(raised)]->OnEndDrag(e);  // a completed drag plays the card
  }
}
