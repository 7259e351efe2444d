#pragma once
// How a house advert shows: the behaviour on its full-screen (or banner) overlay, and the
// templates that build each overlay's nodes. The game's layouts draw the templates; an advert
// service that draws its own adverts over the game (the desktop's) times and wires them.
#include <functional>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "platform/ads.hpp"

namespace platform {

// One overlay on screen: its template wires the controls to these.
class HouseAdOverlay : public engine::Behaviour {
 public:
  enum class Kind { Banner, Interstitial, Video };
  static constexpr double kInterstitialClosableAfter = 3.0;
  static constexpr double kVideoSeconds = 5.0;

  Kind kind = Kind::Banner;
  engine::Ref<engine::Node> closeButton;    // shown once the advert may be closed
  engine::Ref<engine::Node> countdownText;  // seconds left
  engine::Ref<engine::Node> progressFill;   // a video's progress bar (fill amount)
  engine::Ref<engine::Node> rewardText;     // shown once a video has granted its reward
  std::function<void()> onRewarded, onClosed, onClicked;

  // Its template is wired by then (built in one scope): the close control starts as it must.
  void Awake() override;
  void Update() override;
  // "close", "learnmore" (and a banner's "open").
  void OnAdButton(const std::string& command);
  bool closable() const { return closable_; }
  bool rewarded() const { return rewarded_; }

 private:
  double shownAt_ = 0;
  bool closable_ = false;
  bool rewarded_ = false;
  bool closed_ = false;
};

// Each builds an overlay under `layer` and returns the node holding its HouseAdOverlay.
struct HouseAdTemplates {
  std::function<engine::Node*(engine::Node& layer, AdPosition position)> banner;
  std::function<engine::Node*(engine::Node& layer)> interstitial;
  std::function<engine::Node*(engine::Node& layer, double amount)> video;
};
// The templates the game's layouts put in place, for whichever service draws house adverts.
inline HouseAdTemplates houseAdTemplates;

}  // namespace platform
