#pragma once
// One seat at the table: picture, name, the bid tag and the turn glow.
#include <string>

#include "app/profile.hpp"
#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class PlayerRend : public engine::Behaviour {
 public:
  engine::Ref<engine::Node> profileImage;
  engine::Ref<engine::Node> NameText;
  engine::Ref<engine::Node> BidText;
  engine::Ref<engine::Node> BidTop;
  engine::Ref<engine::Node> glowObj;
  engine::Vec3 targetPos;
  int32_t myBid = -1;
  // Optional parts around the seat: the contract this seat holds for the match ("Bid 19"),
  // the chips of the player (the user's seat), and the short note of a trick it took.
  engine::Ref<engine::Node> contractTag;
  engine::Ref<engine::Node> contractText;
  engine::Ref<engine::Node> balanceText;
  engine::Ref<engine::Node> noteTag;
  engine::Ref<engine::Node> noteText;

  void Awake() override;
  void SetData(const TablePlayerUIInfo& playerInfo);
  void UpdateBid(int32_t bid);
  void DisplayCountText(bool value);
  void hideBidTag();
  std::string BidTagText() const;

  // bid 0 or less takes the contract away.
  void ShowContract(int32_t bid);
  void ShowBalance(int64_t chips);
  // Pops the note up for `seconds`, then lets it go.
  void ShowNote(const std::string& text, double seconds);
  void hideNote();
};
