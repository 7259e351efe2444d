#include "table_ui/player_rend.hpp"

#include "engine/tween.hpp"

void PlayerRend::Awake() {
  if (BidTop) {
    targetPos = BidTop->localPosition;
    BidTop->SetActive(false);
    BidTop->localPosition = {};
    BidTop->localScale = {0, 0, 0};
  }
  if (BidText && BidText->text()) BidText->text()->text.clear();
}

void PlayerRend::SetData(const TablePlayerUIInfo& playerInfo) {
  if (profileImage && profileImage->image()) profileImage->image()->sprite = playerInfo.pp;
  if (NameText && NameText->text()) NameText->text()->text = playerInfo.info ? playerInfo.info->username : "";
}

void PlayerRend::UpdateBid(int32_t bid) {
  myBid = bid;
  std::string text = bid == -1 ? "" : bid == 0 ? "Pass" : std::to_string(bid);
  if (text.empty())
    DisplayCountText(false);
  else if (BidTop && !BidTop->activeSelf())
    DisplayCountText(true);
  if (BidText && BidText->text()) BidText->text()->text = text;
}

void PlayerRend::DisplayCountText(bool value) {
  if (!BidTop) return;
  engine::Node& tag = *BidTop;
  engine::Tween::Cancel(tag);
  if (value) {
    // A pop-out still finishing must not hide the tag that pops in now.
    CancelInvoke("hideBidTag");
    tag.localPosition = {};
    tag.localScale = {0, 0, 0};
    tag.localEulerAngles = {0, 0, 180};
    tag.SetActive(true);
    engine::Tween::MoveLocal(tag, targetPos, 0.4f).Ease(engine::Ease::OutExpo);
    engine::Tween::Scale(tag, {1, 1, 1}, 0.4f).Ease(engine::Ease::OutExpo);
    engine::Tween::Rotate(tag, {0, 0, 0}, 0.4f).Ease(engine::Ease::OutExpo);
  } else {
    engine::Tween::MoveLocal(tag, {}, 0.4f).Ease(engine::Ease::OutExpo);
    engine::Tween::Scale(tag, {0, 0, 0}, 0.4f).Ease(engine::Ease::OutExpo);
    engine::Tween::Rotate(tag, {0, 0, 360}, 0.4f).Ease(engine::Ease::OutExpo);
    Invoke("hideBidTag", 0.4f, [this] { hideBidTag(); });
  }
}

void PlayerRend::hideBidTag() {
  if (BidTop) BidTop->SetActive(false);
}

std::string PlayerRend::BidTagText() const { return BidText && BidText->text() ? BidText->text()->text : ""; }
