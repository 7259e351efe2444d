/*
 * Fills one seat's nodes and pops its bid, contract and note tags in and out. Awake has to run
 * before the first bid: it records the bid tag's laid-out position, which later pop-ins move to,
 * then collapses the tag onto its parent's origin. The bid tag and the note are hidden by delayed
 * calls, so showing either again first cancels its pending hide.
 */
#include "table_ui/player_rend.hpp"

#include "app/table_services.hpp"
#include "engine/tween.hpp"

namespace {
void SetText(const engine::Ref<engine::Node>& n, const std::string& s) {
  if (n && n->text()) n->text()->text = s;
}
}  // namespace

void PlayerRend::Awake() {
  if (BidTop) {
    targetPos = BidTop->localPosition;
    BidTop->SetActive(false);
    BidTop->localPosition = {};
    BidTop->localScale = {0, 0, 0};
  }
  if (BidText && BidText->text()) BidText->text()->text.clear();
  if (contractTag) contractTag->SetActive(false);
  if (noteTag) noteTag->SetActive(false);
}

void PlayerRend::SetData(const TablePlayerUIInfo& playerInfo) {
  if (profileImage && profileImage->image()) profileImage->image()->sprite = playerInfo.pp;
  if (NameText && NameText->text()) NameText->text()->text = playerInfo.info ? playerInfo.info->username : "";
}

// -1 clears the text and pops the tag out, 0 reads "Pass" and 19 reads "19"; a new number on a tag
// already active changes only the text.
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
    // The delay equals the tweens' 0.4 s, so the tag stays active until it has shrunk away.
    Invoke("hideBidTag", 0.4f, [this] { hideBidTag(); });
  }
}

void PlayerRend::hideBidTag() {
  if (BidTop) BidTop->SetActive(false);
}

std::string PlayerRend::BidTagText() const { return BidText && BidText->text() ? BidText->text()->text : ""; }

void PlayerRend::ShowContract(int32_t bid) {
  if (!contractTag) return;
  if (bid <= 0) {
    contractTag->SetActive(false);
    return;
  }
  SetText(contractText, "Bid " + std::to_string(bid));
  // A contract already on show gets its new text without popping again.
  if (contractTag->activeSelf()) return;
  engine::Tween::Cancel(*contractTag);
  contractTag->localScale = {0.2f, 0.2f, 1};
  contractTag->SetActive(true);
  engine::Tween::Scale(*contractTag, {1, 1, 1}, 0.4f).Ease(engine::Ease::OutBack);
}

void PlayerRend::ShowBalance(int64_t chips) { SetText(balanceText, TableServices::FormatNumber(chips)); }

void PlayerRend::ShowNote(const std::string& text, double seconds) {
  if (!noteTag) return;
  engine::Node& note = *noteTag;
  SetText(noteText, text);
  // Otherwise a 1.2 s note followed by another at 1.0 s would start fading the second after 0.2 s.
  CancelInvoke("hideNote");
  // A fade-out left from the last note would switch this one off on completing.
  engine::Tween::Cancel(note);
  note.SetActive(true);
  note.opacity = 0;
  note.localScale = {0.6f, 0.6f, 1};
  engine::Tween::Scale(note, {1, 1, 1}, 0.3f).Ease(engine::Ease::OutBack);
  engine::Tween::Alpha(note, 1, 0.2f);
  Invoke("hideNote", static_cast<float>(seconds), [this] { hideNote(); });
}

void PlayerRend::hideNote() {
  if (!noteTag) return;
  engine::Ref<engine::Node> note = noteTag;
  // The fade starts once the time is up, so a 1.2 s note is gone after 1.45 s.
  engine::Tween::Alpha(*note, 0, 0.25f).OnComplete([note] {
    if (note) note->SetActive(false);
  });
}
