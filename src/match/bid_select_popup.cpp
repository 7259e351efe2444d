/*
 * Asks the user for a bid and passes the answer to the bidChosen callback. The asker sets that
 * callback and the enabled buttons before show(true); SelectBid then turns a button index into a
 * bid and closes the popup once it is accepted. asking_ drops as closing starts, while the node
 * stays active until the fold ends.
 */
#include "match/bid_select_popup.hpp"

#include "app/table_services.hpp"
#include "engine/log.hpp"
#include "engine/tween.hpp"

using engine::Node;

void BidSelectPopup::Awake() {
  Inst = this;
  currentBid = 0;
  if (popupBG) popupBG->localScale = {1, 0, 1};
  node().SetActive(false);
}

void BidSelectPopup::DisplayBetButtons(bool isFirst, int32_t highest) {
  // With highest at 20, indexes 5 to 12 (21 to 28) stay enabled.
  for (size_t i = 0; i < btnList.size() && i < bidList.size(); ++i)
    if (btnList[i] && btnList[i]->button()) btnList[i]->button()->interactable = isFirst || bidList[i] > highest;
  if (btnPass && btnPass->button()) btnPass->button()->interactable = !isFirst;
}

void BidSelectPopup::show(bool value) {
  ShowTyped("");
  if (value) {
    asking_ = true;
    // A hide still pending from a close under 0.4 seconds ago would shut the reopened popup.
    CancelInvoke("hidePopup");
    node().SetActive(true);
    if (popupBG) {
      popupBG->localScale = {1, 0, 1};
      engine::Tween::ScaleY(*popupBG, 1, 0.4f).Ease(engine::Ease::OutExpo);
    }
  } else {
    asking_ = false;
    if (popupBG) engine::Tween::ScaleY(*popupBG, 0, 0.4f).Ease(engine::Ease::OutExpo);
    // Waits out the 0.4 second fold, since deactivating sooner would cut it short.
    Invoke("hidePopup", 0.4f, [this] { hidePopup(); });
  }
}

void BidSelectPopup::ShowTyped(const std::string& digits) {
  if (!typedEcho) return;
  typedEcho->SetActive(!digits.empty());
  if (Node* label = typedEcho->Find("Text"); label && label->text())
    label->text()->text = digits.size() == 1 ? digits + "_" : digits;
}

void BidSelectPopup::hidePopup() {
  CancelInvoke("hidePopup");
  node().SetActive(false);
}

void BidSelectPopup::SelectBid(int value) {
  // A second press while the popup closes would bid twice for one turn.
  if (!asking_) return;
  if (value >= static_cast<int>(bidList.size())) {
    engine::Log::Error("no bid button " + std::to_string(value));
    return;
  }
  if (TableServices::Inst) TableServices::Inst->PlaySFX(0);
  // Any negative index is a pass, sent as 0; index 4 sends 20.
  int32_t bid = value < 0 ? 0 : bidList[static_cast<size_t>(value)];
  // The popup stays open for another choice when the rules refuse this one.
  if (!bidChosen || !bidChosen(bid)) return;
  currentBid = bid;
  asking_ = false;
  show(false);
}
