/*
 * Acts as an ad network that draws its own adverts. Units sit in a map by handle and go from Idle
 * through Loading and Loaded to Showing, then back to Idle when closed. Load starts a real-time
 * timer whose end reports loaded or failed; Show builds an overlay from a template and ties its
 * callbacks to the unit's events. Deferred callbacks keep the handle, not a pointer, and look the
 * unit up again through Find, because an event handler may have removed it meanwhile.
 */
#include "platform/desktop/house_ads.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/screen_awake.hpp"
#include "engine/time.hpp"
#include "platform/services.hpp"
#include "platform/url_opener.hpp"

namespace platform::desktop {

namespace {
// Owns the adverts' timers; lives among the objects that survive scene loads.
class HouseAdsHost : public engine::Behaviour {};
}  // namespace

void HouseAds::Initialize(const std::string& appId) { engine::Log::Info("house adverts ready for " + appId); }

engine::Node& HouseAds::Layer() {
  engine::Node& top = engine::Engine::PersistentRoot();
  // Looked up by name at each call, so callers share one layer, and a new one is made if the
  // persistent root no longer has it.
  if (engine::Node* layer = top.Find("Adverts")) return *layer;
  engine::Node* layer = top.AddChild("Adverts");
  layer->size = {1280, 720};
  layer->KeepOnTop();
  return *layer;
}

engine::Behaviour& HouseAds::Host() {
  // The Ref turns false once its component is gone, and the next load then makes a new host.
  if (!host_) {
    engine::Node* n = engine::Engine::PersistentRoot().AddChild("HouseAdsTimers");
    n->size = {0, 0};
    host_ = n->AddComponent<HouseAdsHost>();
  }
  return *host_;
}

HouseAds::Unit HouseAds::MakeUnit(HouseAdOverlay::Kind kind, std::string unitId, AdPosition position, AdEvents events) {
  Unit u;
  u.kind = kind;
  u.unitId = std::move(unitId);
  u.position = position;
  u.events = std::move(events);
  return u;
}

HouseAds::Unit* HouseAds::Find(Handle h) {
  auto it = units_.find(h);
  if (it == units_.end()) return nullptr;
  // The runtime was reset under the unit (a new start): its timer and its overlay are gone.
  Unit& u = it->second;
  // Without this step such a unit would stay Loading or Showing for good, and LoadRewardedVideo
  // would return early each time.
  if ((u.state == State::Loading && !host_) || (u.state == State::Showing && !u.overlay)) u.state = State::Idle;
  return &u;
}

AdNetwork::Handle HouseAds::CreateBanner(const std::string& unitId, AdPosition position, AdEvents events) {
  // Handles count up from 1 and are not reused, so a late timer cannot reach a newer unit, and 0
  // is left to mean that no video unit exists yet.
  Handle h = next_++;
  units_[h] = MakeUnit(HouseAdOverlay::Kind::Banner, unitId, position, std::move(events));
  return h;
}

void HouseAds::LoadBanner(Handle banner, const AdRequest&) { Load(banner, options_.bannerLatency); }

void HouseAds::DestroyBanner(Handle banner) { Remove(banner); }

AdNetwork::Handle HouseAds::CreateInterstitial(const std::string& unitId, AdEvents events) {
  Handle h = next_++;
  units_[h] = MakeUnit(HouseAdOverlay::Kind::Interstitial, unitId, AdPosition::Center, std::move(events));
  return h;
}

void HouseAds::LoadInterstitial(Handle interstitial, const AdRequest&) { Load(interstitial, options_.interstitialLatency); }

bool HouseAds::IsInterstitialLoaded(Handle interstitial) {
  Unit* u = Find(interstitial);
  return u && u->state == State::Loaded;
}

void HouseAds::ShowInterstitial(Handle interstitial) {
  if (IsInterstitialLoaded(interstitial)) Show(interstitial);
}

void HouseAds::DestroyInterstitial(Handle interstitial) { Remove(interstitial); }

void HouseAds::SetRewardedVideoEvents(AdEvents events) {
  // There is a single video unit, made on first use. Later calls swap only its events, so a load
  // already under way reports to the new handlers.
  if (!video_) {
    video_ = next_++;
    units_[video_] = MakeUnit(HouseAdOverlay::Kind::Video, "", AdPosition::Center, {});
  }
  units_[video_].events = std::move(events);
}

void HouseAds::LoadRewardedVideo(const std::string& unitId, const AdRequest&) {
  if (!video_) SetRewardedVideoEvents({});
  // Find cannot return null here: the unit exists once video_ is set, and its handle is not given
  // to callers who could destroy it.
  Unit& u = *Find(video_);
  u.unitId = unitId;
  // A video on screen, or one already waiting, stays as it is.
  if (u.state == State::Showing || u.state == State::Loaded || u.state == State::Loading) return;
  Load(video_, options_.videoLatency);
}

bool HouseAds::IsRewardedVideoLoaded() {
  // Before the first use video_ is 0, which is no key in the map, so the answer is false.
  Unit* u = Find(video_);
  return u && u->state == State::Loaded;
}

void HouseAds::ShowRewardedVideo() {
  if (IsRewardedVideoLoaded()) Show(video_);
}

void HouseAds::Load(Handle h, double latency) {
  Unit* u = Find(h);
  if (!u || u->state == State::Showing) return;
  u->state = State::Loading;
  // A timer acts only while its own token is current. If a banner is loaded twice in quick
  // succession, the timer with token 1 finds 2 in the unit and drops out, so loaded is reported
  // once.
  int token = ++u->loadToken;
  Host().InvokeRealtime("load" + std::to_string(h), static_cast<float>(latency), [this, h, token] {
    Unit* unit = Find(h);
    if (!unit || unit->loadToken != token || unit->state != State::Loading) return;
    // Tested when the timer ends, so a switched-off network fails after the same latency as a load
    // that succeeds.
    if (!options_.on) {
      unit->state = State::Idle;
      // The handler is copied before the call, here and at the other events, since it may remove
      // the unit or replace its events while it runs.
      if (auto failed = unit->events.failed) failed(kOffMessage);
      return;
    }
    unit->state = State::Loaded;
    if (auto loaded = unit->events.loaded) loaded();
    // A banner shows itself once loaded.
    unit = Find(h);
    // The loaded handler may have destroyed the banner or started another load, so both the unit
    // and its state are checked again.
    if (unit && unit->kind == HouseAdOverlay::Kind::Banner && unit->state == State::Loaded) Show(h);
  });
}

void HouseAds::Show(Handle h) {
  Unit* u = Find(h);
  if (!u) return;
  engine::Node* overlay = nullptr;
  engine::Node& layer = Layer();
  switch (u->kind) {
    case HouseAdOverlay::Kind::Banner:
      if (houseAdTemplates.banner) overlay = houseAdTemplates.banner(layer, u->position);
      break;
    case HouseAdOverlay::Kind::Interstitial:
      if (houseAdTemplates.interstitial) overlay = houseAdTemplates.interstitial(layer);
      break;
    case HouseAdOverlay::Kind::Video:
      if (houseAdTemplates.video) overlay = houseAdTemplates.video(layer, options_.rewardAmount);
      break;
  }
  HouseAdOverlay* view = overlay ? overlay->GetComponent<HouseAdOverlay>() : nullptr;
  if (!view) {
    // Nothing to draw it with (no layouts in this host): the advert cannot be shown.
    if (overlay) engine::Destroy(overlay);
    u->state = State::Idle;
    if (auto failed = u->events.failed) failed("no advert template");
    return;
  }
  // State and overlay belong together: Find puts a Showing unit without an overlay back to Idle.
  u->state = State::Showing;
  u->overlay = overlay;
  if (u->kind == HouseAdOverlay::Kind::Video) {
    // Nobody touches a video while it plays: the screen stays on until it has run to its end.
    auto* awake = overlay->AddComponent<engine::KeepScreenAwake>();
    awake->activity = "Watching a video";
    engine::Ref<HouseAdOverlay> playing(view);
    // The Ref turns false when the view is destroyed, so closing the video early ends the hold as
    // well.
    awake->holds = [playing] { return playing && !playing->rewarded(); };
  }
  // What the click opens is the game's own: the player does not leave the application.
  view->onClicked = [this, h] {
    Unit* unit = Find(h);
    if (!unit) return;
    // For a banner, opening is reported on the click; the other kinds report it as soon as they
    // are shown.
    if (unit->kind == HouseAdOverlay::Kind::Banner)
      if (auto opening = unit->events.opening) opening();
    if (auto open = options_.learnMore) open();
  };
  view->onRewarded = [this, h] {
    Unit* unit = Find(h);
    if (unit)
      if (auto rewarded = unit->events.rewarded) rewarded("chips", options_.rewardAmount);
  };
  view->onClosed = [this, h] {
    Unit* unit = Find(h);
    if (!unit) return;
    // The overlay is gone and the state is Idle before closed runs, so its handler can load the
    // next advert at once; Load ignores a unit that is Showing.
    if (unit->overlay) engine::Destroy(unit->overlay.get());
    unit->overlay = nullptr;
    unit->state = State::Idle;
    if (auto closed = unit->events.closed) closed();
  };
  if (u->kind != HouseAdOverlay::Kind::Banner) {
    if (auto opening = u->events.opening) opening();
    // The opening handler may have removed the unit, so the old pointer is not used again.
    u = Find(h);
    if (u && u->kind == HouseAdOverlay::Kind::Video)
      if (auto started = u->events.started) started();
  }
}

void HouseAds::Remove(Handle h) {
  Unit* u = Find(h);
  if (!u) return;
  // A load timer still pending needs no cancelling: it will not find the handle and does nothing.
  if (u->overlay) engine::Destroy(u->overlay.get());
  units_.erase(h);
}

}  // namespace platform::desktop
