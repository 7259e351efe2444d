#pragma once
// The advert manager: banner, interstitial and rewarded video on the advertising network, and
// the chips a finished video grants.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/behaviour.hpp"
#include "platform/ads.hpp"
#include "platform/services.hpp"

class AdmobManagar : public engine::Behaviour {
 public:
  static inline AdmobManagar* Inst = nullptr;

  bool isTesting = false;
  std::string AN_appid = "tarnwick-house~desktop";
  std::string AN_bannerid = "tarnwick-house/banner";
  std::string AN_interstialid = "tarnwick-house/interstitial";
  std::string AN_rewadid = "tarnwick-house/rewarded";
  std::string IOS_appid, IOS_bannerid, IOS_interstialid, IOS_rewadid;
  platform::AdNetwork::Handle _bannerView = 0;
  platform::AdNetwork::Handle _interstitial = 0;
  platform::AdNetwork* _rewardBasedVideo = nullptr;
  std::string appId, bannerUnitId, interstialUnitId, rewardUnitId;
  bool isRewarddd = false;
  double rewardAmount = 0;

  // The advertising network's published test identifiers.
  static constexpr const char* kTestAppId = "ca-app-pub-3940256099942544~3347511713";
  static constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kTestRewardId = "ca-app-pub-3940256099942544/5224354917";
  // Registered on a test-mode request: the emulator marker and one device.
  std::string testEmulatorId = "SIMULATOR";
  std::string testDeviceId = "2077ef9a63d2b398840261c8221a0c9b";

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  bool internetAvail() const;
  platform::AdRequest CreateAdRequest() const;
  void ShowBanner(platform::AdPosition position);
  void RequestBanner(platform::AdPosition position);
  void DestroyBanner();
  void ShowInterstial();
  void RequestInterstitial();
  bool isRewardAvailable() const;
  void ShowRewardBasedVideo();
  void RequestRewardBasedVideo();
  void AddReward();
  // The chips a video would credit now, when the network tells its reward ahead.
  std::optional<int64_t> RewardOnOffer() const;
  // The whole chips a reported amount credits: truncated toward zero; nullopt for an amount
  // that pays nothing or that the network should never send (negative, not a number).
  static std::optional<int64_t> RewardChips(double amount);

  // The network's reward event, as the network reports it.
  void HandleRewardBasedVideoRewarded(double amount);

  // "Add 100 into your account.": the amount in a 64-bit float's default text form.
  static std::string RewardToast(double amount);
  // Shortest text that reads back as the same double, fixed below 1e15, as "1E+15" above.
  static std::string DefaultFloatText(double v);

 private:
  platform::AdNetwork& Network() const { return *platform::Current().adNetwork; }
  platform::AdEvents BannerEvents();
  platform::AdEvents InterstitialEvents();
  platform::AdEvents VideoEvents();
};

// The game's advert calls (platform::AdService) served by the manager, once it runs.
class AdmobAdService : public platform::AdService {
 public:
  void ShowBanner() override;
  void DestroyBanner() override;
  void ShowInterstitial() override;
  bool IsRewardAvailable() override;
  void ShowRewardBasedVideo() override;
  std::optional<int64_t> RewardOnOffer() override;
};
