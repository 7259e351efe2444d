#pragma once
// Adverts: the game's advert calls, and the advertising network the game's advert manager
// stands on.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Adverts: the banner over a screen, the full-screen one between matches.
class AdService {
 public:
  virtual ~AdService() = default;
  virtual void ShowBanner() = 0;  // at the top right of the screen
  virtual void DestroyBanner() = 0;
  virtual void ShowInterstitial() = 0;
  // Rewarded video: whether one is loaded and ready, and showing it. The chips of a finished
  // video reach the game through `onReward` (the amount the advertising service reports).
  virtual bool IsRewardAvailable() = 0;
  virtual void ShowRewardBasedVideo() = 0;
  // The whole chips a finished rewarded video will pay, when the advertising service tells
  // them ahead (the reward configured for its unit); nullopt when it does not.
  virtual std::optional<int64_t> RewardOnOffer() = 0;
  std::function<void(int64_t amount)> onReward;
};

// The advertising network under the game's advert manager: units loaded by id, each reporting
// its events later, on the main thread.
struct AdRequest {
  std::vector<std::string> testDevices;
  std::vector<std::string> keywords;
  std::string gender;    // "male", "female" or empty
  std::string birthday;  // YYYY-MM-DD or empty
  std::optional<bool> childDirected;
  std::map<std::string, std::string> extras;
};
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
struct AdEvents {
  std::function<void()> loaded;
  std::function<void(const std::string& message)> failed;
  std::function<void()> opening;
  std::function<void()> started;  // rewarded videos only
  std::function<void(const std::string& type, double amount)> rewarded;  // rewarded videos only
  std::function<void()> closed;
  std::function<void()> leftApplication;
};
class AdNetwork {
 public:
  using Handle = int;  // 0 is no unit
  virtual ~AdNetwork() = default;
  virtual void Initialize(const std::string& appId) = 0;
  // A banner shows itself once loaded, until destroyed.
  virtual Handle CreateBanner(const std::string& unitId, AdPosition position, AdEvents events) = 0;
  virtual void LoadBanner(Handle banner, const AdRequest& request) = 0;
  virtual void DestroyBanner(Handle banner) = 0;
  virtual Handle CreateInterstitial(const std::string& unitId, AdEvents events) = 0;
  virtual void LoadInterstitial(Handle interstitial, const AdRequest& request) = 0;
  virtual bool IsInterstitialLoaded(Handle interstitial) = 0;
  virtual void ShowInterstitial(Handle interstitial) = 0;
  virtual void DestroyInterstitial(Handle interstitial) = 0;
  // The network's single rewarded-video object.
  virtual void SetRewardedVideoEvents(AdEvents events) = 0;
  virtual void LoadRewardedVideo(const std::string& unitId, const AdRequest& request) = 0;
  virtual bool IsRewardedVideoLoaded() = 0;
  virtual void ShowRewardedVideo() = 0;
  // The reward the rewarded video's unit is configured to pay, as the network would report it
  // at the end of a video; nullopt when the network does not say ahead.
  virtual std::optional<double> RewardedVideoAmount() = 0;
};

}  // namespace platform
