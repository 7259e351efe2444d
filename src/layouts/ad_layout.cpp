/*
 * Builds the node trees for a banner, an interstitial and a rewarded video, and hands the builders
 * out as callbacks. Each builder adds a root to the given layer, puts a HouseAdOverlay on it and
 * sets its kind. The two full-screen ones also give that view the nodes it needs later: countdown,
 * close button and, for the video, progress bar and reward panel. Button presses travel back to
 * the same view as command strings. Positions are offsets from the parent's centre, on a 1280 by
 * 720 canvas.
 */
#include "layouts/ad_layout.hpp"

#include <cmath>
#include <string>

#include "app/game_utility.hpp"
#include "assets/library.hpp"
#include "engine/behaviour.hpp"
#include "layouts/widgets.hpp"
#include "effects/rotate_effect.hpp"

namespace layouts {

using engine::Node;
using engine::Vec2;
using engine::Vec3;
using platform::HouseAdOverlay;
namespace pal = palette;

namespace {
constexpr Vec2 kBannerSize{468, 64};
constexpr float kBannerMargin = 8;
// The match's header strip stays uncovered: its buttons are the way off the table.
constexpr float kHeaderClearance = 60;
// Slightly see-through, at 236 of 255, so a trace of the game shows behind the advert.
constexpr engine::Color kAdBackdrop = engine::Color::Rgba8(8, 6, 20, 236);
constexpr engine::Color kAdCard = engine::Color::Rgba8(44, 20, 78);
constexpr engine::Color kAdCardEdge = engine::Color::Rgba8(132, 78, 210);
constexpr engine::Color kAdTag = engine::Color::Rgba8(255, 255, 255, 40);
constexpr engine::Color kCloseFill = engine::Color::Rgba8(30, 24, 44, 230);
constexpr engine::Color kTrack = engine::Color::Rgba8(255, 255, 255, 40);
constexpr engine::Color kVideoFill = engine::Color::Rgba8(120, 60, 200);

// The game's own library: an unseen game's draws nothing for an advert either.
std::shared_ptr<const assets::Library> Art() {
  // The default library steps in both when there is no GameUtility and when it holds no library.
  return GameUtility::Inst && GameUtility::Inst->library ? GameUtility::Inst->library : assets::Default();
}

// Works out the centre of the banner from half the canvas, less half the banner and the margin: x
// = 640 - 234 - 8 = 398 and y = 360 - 60 - 32 - 8 = 260. The header clearance is part of y, so
// bottom banners are also lifted by 60.
Vec3 BannerPosition(platform::AdPosition p) {
  const float x = 640 - kBannerSize.x / 2 - kBannerMargin,
              y = 360 - kHeaderClearance - kBannerSize.y / 2 - kBannerMargin;
  switch (p) {
    case platform::AdPosition::Top: return {0, y, 0};
    case platform::AdPosition::Bottom: return {0, -y, 0};
    case platform::AdPosition::TopLeft: return {-x, y, 0};
    case platform::AdPosition::TopRight: return {x, y, 0};
    case platform::AdPosition::BottomLeft: return {-x, -y, 0};
    case platform::AdPosition::BottomRight: return {x, -y, 0};
    case platform::AdPosition::Center: return {};
  }
  // Reached only by a value outside the cases above, which is placed as TopRight.
  return {x, y, 0};
}

// The callback keeps a Ref instead of the raw pointer and looks it up at each press, so a press
// that finds no view does nothing.
std::function<void(const std::string&)> Handler(HouseAdOverlay* view) {
  engine::Ref<HouseAdOverlay> ref(view);
  return [ref](const std::string& command) {
    if (HouseAdOverlay* v = ref.get()) v->OnAdButton(command);
  };
}

// The little "Ad" tag every advert carries.
void AdTag(Node* parent, Vec3 pos) {
  Node* tag = Box(parent, "AdTag", pos, {44, 24}, kAdTag, 6);
  Label(tag, "Text", "Ad", 16, {}, {44, 24}, pal::Text, engine::ui::TextAlign::Center, true);
}

Node* CloseButton(Node* parent, Vec3 pos, HouseAdOverlay* view) {
  Node* close = CommandButton(parent, "Close", "\xE2\x9C\x95", "close", pos, {56, 56}, Handler(view), kCloseFill);
  if (Node* label = close->Find("Label"); label && label->text()) label->text()->color = pal::Text;
  // Half of the 56-unit side, which rounds the square into a circle.
  if (close->image()) close->image()->cornerRadius = 28;
  return close;
}

// Three cards fanned as in a hand, for the Hi-Lo advert.
void CardFan(Node* parent, Vec3 centre) {
  auto lib = Art();
  const char* faces[] = {"L_2", "K_6", "S_8"};
  for (int i = 0; i < 3; ++i) {
    engine::SpritePtr face;
    for (auto& c : lib->cards)
      if (c->name == faces[i]) face = c;
    // A face the library lacks is replaced by the card back, so the fan still has three cards.
    // With i - 1 running -1, 0, 1, the cards sit at x offsets -70, 0 and 70, the outer two 12
    // lower.
    Node* card = Picture(parent, std::string("Card") + std::to_string(i), face ? face : lib->cardBack,
                         {centre.x + static_cast<float>(i - 1) * 70, centre.y - std::abs(static_cast<float>(i - 1)) * 12, 0},
                         {130, 182});
    // Tilts 14, 0 and -14 degrees, so the outer cards lean away from the middle one.
    card->localEulerAngles.z = static_cast<float>(1 - i) * 14;
  }
}

// The strip itself is the button, so its pictures and labels are its children. This view is given
// no countdown or close button, unlike those of the full-screen adverts.
Node* Banner(Node& layer, platform::AdPosition position) {
  engine::BuildScope scope;
  Node* root = layer.AddChild("Banner");
  root->localPosition = BannerPosition(position);
  root->size = kBannerSize;
  auto* view = root->AddComponent<HouseAdOverlay>();
  view->kind = HouseAdOverlay::Kind::Banner;
  auto lib = Art();
  Node* strip = CommandButton(root, "Open", "", "open", {}, kBannerSize, Handler(view), kAdCardEdge);
  if (strip->image()) strip->image()->cornerRadius = 12;
  // Four units smaller than the strip both ways, which leaves a 2-unit border in the edge colour.
  Box(strip, "Fill", {}, {kBannerSize.x - 4, kBannerSize.y - 4}, kAdCard, 11);
  Picture(strip, "Wheel", lib->wheel.disc, {-196, 0, 0}, {54, 54});
  Label(strip, "Title", "Daily Bonus Wheel", 22, {-4, 11, 0}, {300, 28}, pal::Gold, engine::ui::TextAlign::Left, true);
  Label(strip, "Line", "Free spin daily: up to 10,000 chips", 16, {-4, -13, 0}, {300, 22}, pal::Muted,
        engine::ui::TextAlign::Left);
  AdTag(strip, {206, 14, 0});
  return root;
}

Node* Interstitial(Node& layer) {
  // The features take turns, so a player sees each of them.
  static int adTurn = 0;
  // The counter is shared by all calls and outlives each advert: the first call shows Hi-Lo, the
  // second the wheel, the third Hi-Lo again.
  const bool hilo = (adTurn++ % 2) == 0;
  engine::BuildScope scope;
  Node* root = layer.AddChild("Interstitial");
  root->size = {1280, 720};
  auto* view = root->AddComponent<HouseAdOverlay>();
  view->kind = HouseAdOverlay::Kind::Interstitial;
  auto lib = Art();
  Box(root, "Backdrop", {}, {1280, 720}, kAdBackdrop);
  Node* card = Box(root, "Card", {}, {880, 560}, kAdCardEdge, 34);
  Box(card, "Fill", {}, {872, 552}, kAdCard, 31);
  // Added before the cards or the wheel, at the same centre, so the rays turn behind them.
  Node* rays = Picture(card, "Rays", lib->wheel.rays, {-200, 20, 0}, {520, 520});
  rays->opacity = 0.55f;
  auto* turn = rays->AddComponent<Rotate>();
  turn->isZAxis = true;
  turn->speed = 0.12f;
  if (hilo) {
    CardFan(card, {-200, 20, 0});
    Label(card, "Title", "Hi-Lo", 72, {190, 150, 0}, {420, 90}, pal::Gold, engine::ui::TextAlign::Center, true);
    Label(card, "Line1", "Higher or lower?", 30, {190, 70, 0}, {420, 40}, pal::Text);
    Label(card, "Line2", "Five right guesses in a row", 24, {190, 20, 0}, {420, 34}, pal::Muted);
    // The five is fixed text here, while the Hi-Lo screen takes its count from HiLoRewardXChips,
    // or 5 without a GameUtility. Change them together.
    Label(card, "Line3", "pay five times your stake.", 24, {190, -14, 0}, {420, 34}, pal::Muted);
  } else {
    Picture(card, "Wheel", lib->wheel.disc, {-200, 20, 0}, {330, 330});
    Picture(card, "Rim", lib->wheel.rim, {-200, 20, 0}, {370, 370});
    Picture(card, "Hub", lib->wheel.hub, {-200, 20, 0}, {90, 90});
    Label(card, "Title", "Daily Bonus", 64, {190, 150, 0}, {440, 90}, pal::Gold, engine::ui::TextAlign::Center, true);
    Label(card, "Line1", "Spin the wheel every day", 30, {190, 70, 0}, {440, 40}, pal::Text);
    Label(card, "Line2", "for up to 10,000 free chips,", 24, {190, 20, 0}, {440, 34}, pal::Muted);
    Label(card, "Line3", "from the lobby's header.", 24, {190, -14, 0}, {440, 34}, pal::Muted);
  }
  Picture(card, "Coin", lib->coin, {44, -112, 0}, {48, 48});
  Label(card, "Promise", "Only in Tarnwick", 26, {206, -110, 0}, {280, 40}, pal::Gold, engine::ui::TextAlign::Center, true);
  CommandButton(card, "LearnMore", "Learn more", "learnmore", {190, -200, 0}, {260, 64}, Handler(view));
  AdTag(card, {-394, 244, 0});
  // Starts empty; the view is handed the label so that it can write the text.
  view->countdownText = Label(card, "Countdown", "", 22, {300, 244, 0}, {160, 30}, pal::Muted,
                              engine::ui::TextAlign::Right);
  view->closeButton = CloseButton(card, {410, 250, 0}, view);
  return root;
}

// Builds the video as a turning wheel with a countdown in its hub and a progress bar below.
// Nothing here runs the clock: the view receives the parts that change.
Node* Video(Node& layer, double amount) {
  engine::BuildScope scope;
  Node* root = layer.AddChild("RewardedVideo");
  root->size = {1280, 720};
  auto* view = root->AddComponent<HouseAdOverlay>();
  view->kind = HouseAdOverlay::Kind::Video;
  auto lib = Art();
  Box(root, "Backdrop", {}, {1280, 720}, engine::Color::Rgba8(6, 4, 14, 250));
  Node* glow = Picture(root, "Glow", lib->wheel.halo, {0, 40, 0}, {760, 760});
  glow->opacity = 0.7f;
  Node* rays = Picture(root, "Rays", lib->wheel.rays, {0, 40, 0}, {620, 620});
  rays->opacity = 0.6f;
  auto* raysTurn = rays->AddComponent<Rotate>();
  raysTurn->isZAxis = true;
  // The opposite sign to the disc's speed makes the rays turn against it.
  raysTurn->speed = -0.15f;
  Node* disc = Picture(root, "Wheel", lib->wheel.disc, {0, 40, 0}, {330, 330});
  // Only the disc gets a Rotate; the rim and hub added after it stay still, and so does the number
  // over the hub.
  auto* spin = disc->AddComponent<Rotate>();
  spin->isZAxis = true;
  spin->speed = 1.2f;
  Picture(root, "Rim", lib->wheel.rim, {0, 40, 0}, {370, 370});
  Picture(root, "Hub", lib->wheel.hub, {0, 40, 0}, {90, 90});
  view->countdownText = Label(root, "Countdown", "5", 40, {0, 40, 0}, {90, 90}, pal::ButtonText,
                              engine::ui::TextAlign::Center, true);
  // Fractions are dropped, not rounded: 250.9 is shown as 250. The offer and the reward share this
  // string, so both name the same amount.
  const std::string chips = GameUtility::FormatNumber(static_cast<int64_t>(std::trunc(amount)));
  Label(root, "Title", "Rewarded video", 40, {0, 300, 0}, {800, 56}, pal::Gold, engine::ui::TextAlign::Center, true);
  Label(root, "Offer", "Watch to the end for " + chips + " chips", 26, {0, -190, 0}, {800, 40}, pal::Text);
  Box(root, "Track", {0, -250, 0}, {720, 14}, kTrack, 7);
  Node* fill = Box(root, "Progress", {0, -250, 0}, {720, 14}, kVideoFill, 7);
  // The bar has the track's full size from the start and shows only the filled share, so progress
  // is a change of fillAmount from 0 to 1, not of width.
  fill->image()->fillMethod = engine::ui::FillMethod::Horizontal;
  fill->image()->fillAmount = 0;
  view->progressFill = fill;
  // Sits at the same spot as the offer line and is added later, so it covers that line while
  // shown. The inner box leaves a 3-unit gold border.
  Node* reward = Box(root, "Reward", {0, -190, 0}, {640, 70}, pal::Gold, 20);
  Box(reward, "Fill", {}, {634, 64}, kAdCard, 18);
  Picture(reward, "Coin", lib->coin, {-270, 0, 0}, {44, 44});
  Label(reward, "Text", "You earned " + chips + " chips! Close to collect", 24, {24, 0, 0}, {560, 40}, pal::Gold,
        engine::ui::TextAlign::Center, true);
  view->rewardText = reward;
  AdTag(root, {-596, 330, 0});
  view->closeButton = CloseButton(root, {596, 316, 0}, view);
  return root;
}
}  // namespace

// Nothing is built until a callback is called, and each call makes a new tree. The lambdas capture
// nothing, so the returned struct can be copied and kept freely.
platform::HouseAdTemplates HouseAdTemplates() {
  platform::HouseAdTemplates t;
  t.banner = [](Node& layer, platform::AdPosition p) { return Banner(layer, p); };
  t.interstitial = [](Node& layer) { return Interstitial(layer); };
  t.video = [](Node& layer, double amount) { return Video(layer, amount); };
  return t;
}

}  // namespace layouts
