#pragma once
// Adverts on the desktop: house adverts for the game's own features, drawn over every screen
// as overlay nodes, each loading after a short latency. The overlays' looks are screen
// templates the layouts install; the timing and the events are here.
#include <functional>
#include <map>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "platform/ad_overlay.hpp"
#include "platform/ads.hpp"

namespace platform::desktop {

using platform::HouseAdOverlay;

struct HouseAdsOptions {
  bool on = true;             // off: every load fails with kOffMessage
  double rewardAmount = 500;  // what a video that runs to its end reports
  double bannerLatency = 0.8, interstitialLatency = 1.2, videoLatency = 1.5;  // real seconds
  // What a click on an advert (its "learn more", a banner itself) opens: the house adverts show
  // the game's own features, so a screen of the game's. Nothing when unset.
  std::function<void()> learnMore;
};


class HouseAds : public AdNetwork {
 public:
  static constexpr const char* kOffMessage = "No fill: adverts are switched off (TARNWICK_ADS=off)";

  explicit HouseAds(HouseAdsOptions options = {}) : options_(std::move(options)) {}

  void Initialize(const std::string& appId) override;
  Handle CreateBanner(const std::string& unitId, AdPosition position, AdEvents events) override;
  void LoadBanner(Handle banner, const AdRequest& request) override;
  void DestroyBanner(Handle banner) override;
  Handle CreateInterstitial(const std::string& unitId, AdEvents events) override;
  void LoadInterstitial(Handle interstitial, const AdRequest& request) override;
  bool IsInterstitialLoaded(Handle interstitial) override;
  void ShowInterstitial(Handle interstitial) override;
  void DestroyInterstitial(Handle interstitial) override;
  void SetRewardedVideoEvents(AdEvents events) override;
  void LoadRewardedVideo(const std::string& unitId, const AdRequest& request) override;
  bool IsRewardedVideoLoaded() override;
  void ShowRewardedVideo() override;
  std::optional<double> RewardedVideoAmount() override { return options_.rewardAmount; }

  const HouseAdsOptions& options() const { return options_; }
  // The layer over every screen the overlays go in ("Adverts").
  static engine::Node& Layer();

 private:
  enum class State { Idle, Loading, Loaded, Showing };
  struct Unit {
    HouseAdOverlay::Kind kind = HouseAdOverlay::Kind::Banner;
    std::string unitId;
    AdPosition position = AdPosition::TopRight;
    AdEvents events;
    State state = State::Idle;
    engine::Ref<engine::Node> overlay;
    int loadToken = 0;  // a load still pending when this changes is forgotten
  };
  static Unit MakeUnit(HouseAdOverlay::Kind kind, std::string unitId, AdPosition position, AdEvents events);
  void Load(Handle h, double latency);
  void Show(Handle h);
  void Remove(Handle h);
  Unit* Find(Handle h);
  engine::Behaviour& Host();

  HouseAdsOptions options_;
  std::map<Handle, Unit> units_;
  Handle next_ = 1;
  Handle video_ = 0;
  engine::Ref<engine::Behaviour> host_;
};

}  // namespace platform::desktop
