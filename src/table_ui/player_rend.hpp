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

  void Awake() override;
  void SetData(const TablePlayerUIInfo& playerInfo);
  void UpdateBid(int32_t bid);
  void DisplayCountText(bool value);
  void hideBidTag();
  std::string BidTagText() const;
};
