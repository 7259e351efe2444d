#pragma once
// Adverts on the desktop: house adverts for the game's own features, drawn over every screen
// as overlay nodes, each loading after a short latency. The overlays' looks are screen
// templates the layouts install; the timing and the events are here.
#include <functional>
#include <map>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "platform/services.hpp"

namespace platform::desktop {

struct HouseAdsOptions {
  bool on = true;             // off: every load fails with kOffMessage
  double rewardAmount = 500;  // what a video that runs to its end reports
  double bannerLatency = 0.8, interstitialLatency = 1.2, videoLatency = 1.5;  // real seconds
  std::string link = "https://tarnwick.example/";  // where "learn more" leads
};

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

class HouseAds : public AdNetwork {
 public:
  static constexpr const char* kOffMessage = "No fill: adverts are switched off (TARNWICK_ADS=off)";
  // Each builds an overlay under `layer` and returns the node holding its HouseAdOverlay.
  struct Templates {
    std::function<engine::Node*(engine::Node& layer, AdPosition position)> banner;
    std::function<engine::Node*(engine::Node& layer)> interstitial;
    std::function<engine::Node*(engine::Node& layer, double amount)> video;
  };
  static inline Templates templates;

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
