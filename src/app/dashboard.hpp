#pragma once
// The lobby: the balance and the picture, Play Now at a stake picked from the balance, the
// commands that open the other screens, and what greets the user on arrival (the bonus wheel on
// the first arrival of a run; later perhaps the more-games list, the free-chips offer after an
// abandoned match, or an advert). While it is shown no banner advert stays up.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "engine/routine.hpp"

class Dashboard : public engine::Behaviour {
 public:
  static inline Dashboard* Inst = nullptr;

  engine::Ref<engine::Node> dashboardPrefebUI;  // every popup of the lobby is created under it
  engine::Ref<engine::Node> ChipsText;
  engine::Ref<engine::Node> ProfilePic;
  engine::Ref<engine::Node> dailyBonusObj;  // the wheel's container, inactive until it opens
  engine::Ref<engine::Node> NameText;       // optional: the user's name beside the picture
  engine::Ref<engine::Node> PlayNowStakeText;  // optional: the stake Play Now would take
  engine::Ref<engine::Node> BonusLineText;     // optional: whether today's free spin waits

  // The wheel lives in a folder above this one; the layout hands its command entry here.
  std::function<void(const std::string&)> spinnerClick;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;  // Enter plays now, while nothing is open over the lobby

  void SetDashBoardData();
  void OnPlayNow();
  void OpenTable();
  // An index into the controller's betOptions.
  int fetchAutoassignChipToPlay() const;
  void OnDashboardButtonClick(const std::string& str);

  // Title and message of the offer made after an abandoned match when a video is ready.
  static constexpr const char* kLossOfferTitle = "Oopps!";
  static constexpr const char* kLossOfferMessage =
      "You lost your chips in that match. Watch a short video and get free chips!";

 private:
  void Arrive();
  void OpenScreen(const std::function<engine::Node*(engine::Node&)>& screen);
  static engine::Routine BannerGuard();
};
