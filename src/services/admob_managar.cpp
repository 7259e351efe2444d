/*
 * Loads and shows banners, interstitials and rewarded videos through the platform's ad network,
 * and credits the wallet for rewarded videos. Start chooses the ids, initializes the network,
 * registers the video callbacks and only then requests the first ads. A network reward takes two
 * steps: the rewarded event stores the amount and sets isRewarddd, then the closed event schedules
 * AddReward, which credits the chips. AdmobAdService forwards to the manager in Inst, and while
 * there is none it does nothing or reports nothing available.
 */
#include "services/admob_managar.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/dashboard.hpp"
#include "app/game_utility.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"

namespace Log = engine::Log;

void AdmobManagar::Awake() {
  Inst = this;
  engine::DontDestroyOnLoad(&node());
}

void AdmobManagar::OnDestroy() {
  // Inst may already point to a manager that woke later, and that one must stay registered.
  if (Inst == this) Inst = nullptr;
  auto& ads = platform::Current().ads;
  if (ads) ads->onReward = nullptr;
}

void AdmobManagar::Start() {
  // The ids must be set before the network calls below, which read them from these fields.
  if (isTesting) {
    appId = kTestAppId;
    bannerUnitId = kTestBannerId;
    interstialUnitId = kTestInterstitialId;
    rewardUnitId = kTestRewardId;
  } else {
    appId = AN_appid;
    bannerUnitId = AN_bannerid;
    interstialUnitId = AN_interstialid;
    rewardUnitId = AN_rewadid;
  }
  Network().Initialize(appId);
  _rewardBasedVideo = &Network();
  _rewardBasedVideo->SetRewardedVideoEvents(VideoEvents());
  // A service that plays its videos itself (no network under the manager) reports the amount
  // straight away; it is credited the same way.
  engine::Ref<AdmobManagar> self(this);
  // No closed event is awaited on this path, so the callback schedules AddReward itself. The Ref
  // is tested first because the callback is held by the platform, outside this object.
  platform::Current().ads->onReward = [self](int64_t amount) {
    if (!self) return;
    self->isRewarddd = false;
    self->HandleRewardBasedVideoRewarded(static_cast<double>(amount));
    self->Invoke("AddReward", 0.1f, [m = self.get()] { m->AddReward(); });
  };
  RequestInterstitial();
  RequestRewardBasedVideo();
}

bool AdmobManagar::internetAvail() const {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// Outside testing the request goes out with its default values; the targeting fields and test
// devices are filled in only for tests.
platform::AdRequest AdmobManagar::CreateAdRequest() const {
  platform::AdRequest r;
  if (!isTesting) return r;
  r.testDevices = {testEmulatorId, testDeviceId};
  r.keywords = {"game"};
  r.gender = "male";
  r.birthday = "1985-01-01";
  r.childDirected = false;
  r.extras["color_bg"] = "9B30FF";
  return r;
}

void AdmobManagar::ShowBanner(platform::AdPosition position) {
  if (internetAvail()) RequestBanner(position);
}

void AdmobManagar::RequestBanner(platform::AdPosition position) {
  // The old banner is destroyed before its handle is overwritten, since nothing else here
  // remembers it.
  if (_bannerView) Network().DestroyBanner(_bannerView);
  _bannerView = Network().CreateBanner(bannerUnitId, position, BannerEvents());
  Network().LoadBanner(_bannerView, CreateAdRequest());
}

void AdmobManagar::DestroyBanner() {
  if (!_bannerView) return;
  Network().DestroyBanner(_bannerView);
  // Zero stands for no banner, so a second DestroyBanner returns early and RequestBanner will not
  // destroy the same handle again.
  _bannerView = 0;
}

// Without a loaded ad this call shows nothing; it only starts a load that a later call can show.
void AdmobManagar::ShowInterstial() {
  if (!internetAvail()) return;
  if (_interstitial && Network().IsInterstitialLoaded(_interstitial))
    Network().ShowInterstitial(_interstitial);
  else
    RequestInterstitial();
}

void AdmobManagar::RequestInterstitial() {
  if (_interstitial) Network().DestroyInterstitial(_interstitial);
  _interstitial = Network().CreateInterstitial(interstialUnitId, InterstitialEvents());
  Network().LoadInterstitial(_interstitial, CreateAdRequest());
}

// The pointer is null until Start has run, so an earlier question is answered with false.
bool AdmobManagar::isRewardAvailable() const { return _rewardBasedVideo && _rewardBasedVideo->IsRewardedVideoLoaded(); }

void AdmobManagar::ShowRewardBasedVideo() {
  if (isRewardAvailable())
    _rewardBasedVideo->ShowRewardedVideo();
  else
    RequestRewardBasedVideo();
}

void AdmobManagar::RequestRewardBasedVideo() {
  if (_rewardBasedVideo) _rewardBasedVideo->LoadRewardedVideo(rewardUnitId, CreateAdRequest());
}

// Only records the reward. The chips are credited later by AddReward, which reads rewardAmount at
// that time.
void AdmobManagar::HandleRewardBasedVideoRewarded(double amount) {
  rewardAmount = amount;
  isRewarddd = true;
}

void AdmobManagar::AddReward() {
  GameUtility* g = GameUtility::Inst;
  if (!g) return;
  // On the disk at once, by the credit: a crash after the toast must not take the chips back.
  if (std::optional<int64_t> add = RewardChips(rewardAmount)) {
    g->wallet().Credit(*add, economy::ChipReason::RewardedVideo);
  } else if (const double whole = std::trunc(rewardAmount); whole < 0 || !std::isfinite(whole)) {
    // A fraction such as 0.5 truncates to zero and is passed over without a warning; -2, NaN and
    // infinity reach this line.
    Log::Warning("rewarded video reported an unusable amount; nothing credited");
  }
  g->ShowToastMsg(RewardToast(rewardAmount), 2);
  if (Dashboard::Inst) Dashboard::Inst->SetDashBoardData();
}

// Fractions are dropped, so 10.9 gives 10 chips and 0.9 gives none. Negative and non-finite
// amounts also yield nothing.
std::optional<int64_t> AdmobManagar::RewardChips(double amount) {
  const double whole = std::trunc(amount);
  if (!std::isfinite(whole) || whole <= 0) return std::nullopt;
  // The limit is tested on the double before the cast, because converting a value outside
  // int64_t's range is undefined. Larger amounts are held at half the int64_t maximum.
  constexpr double kMax = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
  return whole >= kMax ? std::numeric_limits<int64_t>::max() / 2 : static_cast<int64_t>(whole);
}

// Uses the same conversion as the credit, so the offer and the chips agree when the network
// reports the same amount for both.
std::optional<int64_t> AdmobManagar::RewardOnOffer() const {
  const std::optional<double> amount = Network().RewardedVideoAmount();
  return amount ? RewardChips(*amount) : std::nullopt;
}

std::string AdmobManagar::RewardToast(double amount) { return "Add " + DefaultFloatText(amount) + " into your account."; }

std::string AdmobManagar::DefaultFloatText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "\xE2\x88\x9E" : "-\xE2\x88\x9E";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest round-trip digits, then laid out as .NET's default form does: fixed for decimal
  // exponents from -5 to 14, scientific ("1.5E+15", "1E-06") outside.
  char buf[64];
  // Without a precision argument to_chars writes the fewest digits that read back as the same
  // value. 12.5 becomes "1.25e+01", which splits into the digits 125 and the exponent 1; the
  // scientific format guarantees the 'e' searched for next.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  size_t e = sci.find('e');
  std::string mant = sci.substr(0, e);
  int exp = std::stoi(sci.substr(e + 1));
  bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  if (exp >= 15 || exp < -5) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    std::string ex = std::to_string(exp < 0 ? -exp : exp);
    // The exponent has at least two digits, so 0.000001 comes out as "1E-06".
    if (ex.size() < 2) ex.insert(0, "0");
    out += std::string("E") + (exp < 0 ? "-" : "+") + ex;
  } else if (exp < 0) {
    // For 0.00012 the digits are 12 and the exponent is -4, so three zeros follow the point.
    out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  } else {
    // The integer part has exp + 1 digits. 1500 has digits 15 and exponent 3, so two zeros are
    // appended; 12.5 has exponent 1, so the point goes after the second digit.
    size_t intLen = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intLen)
      out = digits + std::string(intLen - digits.size(), '0');
    else
      out = digits.substr(0, intLen) + "." + digits.substr(intLen);
  }
  return (neg ? "-" : "") + out;
}

platform::AdEvents AdmobManagar::BannerEvents() {
  platform::AdEvents e;
  e.loaded = [] { Log::Info("HandleAdLoaded event received"); };
  e.failed = [](const std::string& m) { Log::Info("HandleFailedToReceiveAd event received with message: " + m); };
  e.opening = [] { Log::Info("HandleAdOpened event received"); };
  e.closed = [] { Log::Info("HandleAdClosed event received"); };
  e.leftApplication = [] { Log::Info("HandleAdLeftApplication event received"); };
  return e;
}

// Both a failed load and a closed ad request a replacement. The connectivity check ends this cycle
// while offline, and a later ShowInterstial starts it again.
platform::AdEvents AdmobManagar::InterstitialEvents() {
  engine::Ref<AdmobManagar> self(this);
  platform::AdEvents e;
  e.loaded = [] { Log::Info("HandleInterstitialLoaded event received"); };
  e.failed = [self](const std::string& m) {
    Log::Info("HandleInterstitialFailedToLoad event received with message: " + m);
    if (self && self->internetAvail()) self->RequestInterstitial();
  };
  e.opening = [] { Log::Info("HandleInterstitialOpened event received"); };
  e.closed = [self] {
    Log::Info("HandleInterstitialClosed event received");
    if (self && self->internetAvail()) self->RequestInterstitial();
  };
  e.leftApplication = [] { Log::Info("HandleInterstitialLeftApplication event received"); };
  return e;
}

platform::AdEvents AdmobManagar::VideoEvents() {
  engine::Ref<AdmobManagar> self(this);
  platform::AdEvents e;
  e.loaded = [] { Log::Info("HandleRewardBasedVideoLoaded event received"); };
  e.failed = [](const std::string& m) {
    Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + m);
  };
  e.opening = [] { Log::Info("HandleRewardBasedVideoOpened event received"); };
  e.started = [self] {
    Log::Info("HandleRewardBasedVideoStarted event received");
    // AddReward leaves the flag set, so it is cleared here; otherwise a video closed early would
    // be credited on the strength of the one before.
    if (self) self->isRewarddd = false;
  };
  e.rewarded = [self](const std::string&, double amount) {
    if (self) self->HandleRewardBasedVideoRewarded(amount);
  };
  e.closed = [self] {
    Log::Info("HandleRewardBasedVideoClosed event received");
    if (!self) return;
    if (self->isRewarddd) self->Invoke("AddReward", 0.1f, [m = self.get()] { m->AddReward(); });
    // The next video is requested after each close, rewarded or not, so that one can be ready for
    // the next ShowRewardBasedVideo.
    self->RequestRewardBasedVideo();
  };
  e.leftApplication = [] { Log::Info("HandleRewardBasedVideoLeftApplication event received"); };
  return e;
}

void AdmobAdService::ShowBanner() {
  if (AdmobManagar::Inst) AdmobManagar::Inst->ShowBanner(platform::AdPosition::TopRight);
}
void AdmobAdService::DestroyBanner() {
  if (AdmobManagar::Inst) AdmobManagar::Inst->DestroyBanner();
}
void AdmobAdService::ShowInterstitial() {
  if (AdmobManagar::Inst) AdmobManagar::Inst->ShowInterstial();
}
bool AdmobAdService::IsRewardAvailable() { return AdmobManagar::Inst && AdmobManagar::Inst->isRewardAvailable(); }
void AdmobAdService::ShowRewardBasedVideo() {
  if (AdmobManagar::Inst) AdmobManagar::Inst->ShowRewardBasedVideo();
}
// Nothing is returned both when no manager exists and when the network's amount is absent or comes
// to less than one chip.
std::optional<int64_t> AdmobAdService::RewardOnOffer() {
  return AdmobManagar::Inst ? AdmobManagar::Inst->RewardOnOffer() : std::nullopt;
}
