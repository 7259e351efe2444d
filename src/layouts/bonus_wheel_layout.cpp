// The daily bonus wheel: a prize disc in a lit rim under a pointer, the spin control in its hub,
// a banner above, the prize counter and the options panel that slides in with collect.
#include "layouts/bonus_wheel_layout.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/dashboard.hpp"
#include "app/game_utility.hpp"
#include "app/timer_controller.hpp"
#include "assets/library.hpp"
#include "assets/wheel_art.hpp"
#include "bonus_wheel/spin_wheel.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "bonus_wheel/wheel_effects.hpp"
#include "engine/behaviour.hpp"
#include "engine/time.hpp"
#include "layouts/widgets.hpp"
#include "effects/rotate_effect.hpp"

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::TextAlign;
namespace pal = layouts::palette;

namespace layouts {

namespace {

// Where the parts rest, in the Spinner's space while it is open at (0, -30).
// Low enough that the pointer hangs just under the banner (Tokan rests at y = 161).
constexpr Vec3 kWheelAt{0, -106, 0};
constexpr Vec3 kWheelAsideAt{-290, -106, 0};
constexpr float kWheelScale = 0.9f;
constexpr Vec3 kOptionsAt{300, -720, 0};  // off the bottom; slides up to y = -50
constexpr Vec3 kTagAt{0, 205, 0};
constexpr Vec3 kDockedAt{0, -275, 0};
constexpr float kDockedScale = 0.5f;
constexpr float kUnits = 1.0f / assets::kWheelPixelsPerUnit;  // canvas units per picture pixel

const Color kBackdrop{0.02f, 0.0f, 0.06f, 0.86f};
const Color kGoldText = Color::Rgba8(255, 216, 96);
const Color kCream = Color::Rgba8(255, 244, 220);

Vec2 SizeOf(const assets::PendingSprite& s, float unitsPerPixel = kUnits) {
  return {s.width() * unitsPerPixel, s.height() * unitsPerPixel};
}

// The popup is built with the lobby but hidden until the daily bonus opens, which most runs
// never see: its pictures are drawn, and handed to their nodes, the first time it shows.
class WheelPictures : public engine::Behaviour {
 public:
  void Add(Node* node, assets::PendingSprite art) { waiting_.emplace_back(node, std::move(art)); }
  void OnEnable() override {
    for (auto& [node, art] : waiting_)
      if (node->image()) node->image()->sprite = art.get();
    waiting_.clear();
  }

 private:
  std::vector<std::pair<Node*, assets::PendingSprite>> waiting_;
};

// A picture of the wheel's, sized for it but shown only once the popup above it first shows.
Node* PictureWhenShown(Node* parent, const std::string& name, const assets::PendingSprite& art, Vec3 pos,
                       Vec2 size) {
  Node* n = Picture(parent, name, nullptr, pos, size);
  WheelPictures* pictures = nullptr;
  for (Node* p = parent; p && !pictures; p = p->parent()) pictures = p->GetComponent<WheelPictures>();
  if (pictures)
    pictures->Add(n, art);
  else
    n->image()->sprite = art.get();
  return n;
}

Node* Art(Node* parent, const std::string& name, const assets::PendingSprite& art, Vec3 pos,
          float unitsPerPixel = kUnits) {
  Node* n = PictureWhenShown(parent, name, art, pos, SizeOf(art, unitsPerPixel));
  if (n->image()) n->image()->raycastTarget = false;
  return n;
}

Node* Text(Node* parent, const std::string& name, const std::string& text, int size, Vec3 pos, Vec2 box,
           Color color, bool bold = true) {
  Node* n = Label(parent, name, text, size, pos, box, color, TextAlign::Center, bold);
  n->text()->wrap = false;
  return n;
}

// Text with a dark drop shadow beneath, for words laid over bright art.
Node* ShadowedText(Node* parent, const std::string& name, const std::string& text, int size, Vec3 pos, Vec2 box,
                   Color color) {
  Text(parent, name + "Shadow", text, size, pos + Vec3{2, -3, 0}, box, Color{0.1f, 0.02f, 0.02f, 0.7f});
  return Text(parent, name, text, size, pos, box, color);
}

// The round spin control in the hub: `holder` is what the popup scales and moves, its child
// "spin" takes the press.
Node* SpinControl(Node* parent, const std::string& holderName, const assets::PendingSprite& art, bool video,
                  engine::Ref<SpinnerScript> script) {
  Node* holder = parent->AddChild(holderName);
  holder->size = SizeOf(art, 0.62f);
  Node* spin = PictureWhenShown(holder, "spin", art, {}, holder->size);
  auto& b = spin->AddButton("spin");
  b.disabledTint = Color{0.75f, 0.75f, 0.75f, 1};
  b.onClick = [script] {
    if (script) script->OnOptionsBtnClick("spin");
  };
  if (video) {
    // Under the play mark: a video is watched for chips, the wheel does not turn for it.
    ShadowedText(spin, "Caption", "WATCH", 24, {0, -14, 0}, {110, 34}, Color::White());
  } else {
    ShadowedText(spin, "Free", "FREE", 18, {0, 20, 0}, {100, 24}, kCream);
    ShadowedText(spin, "Caption", "SPIN", 32, {0, -8, 0}, {110, 38}, Color::White());
  }
  return holder;
}

engine::Node* LobbyChips() { return Dashboard::Inst ? Dashboard::Inst->ChipsText.get() : nullptr; }
void RefreshLobby() {
  if (Dashboard::Inst) Dashboard::Inst->SetDashBoardData();
}
bool WheelTurning() { return SpinWheel::Inst && SpinWheel::Inst->Spinning(); }

}  // namespace

engine::Node* BuildBonusWheel(engine::Node& dailyBonusObj) {
  engine::BuildScope scope;
  std::shared_ptr<const assets::Library> lib =
      GameUtility::Inst && GameUtility::Inst->library ? GameUtility::Inst->library : assets::Default();
  const assets::WheelArt& art = lib->wheel;

  Node* root = dailyBonusObj.AddChild("BonusWheel");
  root->size = {1280, 720};
  // First: the pictures are in place before anything else on the popup wakes.
  root->AddComponent<WheelPictures>();
  auto* script = root->AddComponent<SpinnerScript>();
  engine::Ref<SpinnerScript> ref(script);
  script->dailyBonusObj = &dailyBonusObj;
  script->refreshLobby = RefreshLobby;
  script->coinTarget = LobbyChips;

  // The backdrop takes every touch meant for the lobby beneath while the popup is open.
  Node* bg = root->AddChild("Bg");
  bg->size = {1280, 720};
  bg->AddImage().color = Color{0, 0, 0, 0};
  script->Bg = bg;
  Node* blur = Box(bg, "_blurBG", {}, {1280, 720}, kBackdrop);
  Node* glow = Art(blur, "Glow", art.halo, {0, -60, 0}, 4.2f);
  glow->image()->color = Color{0.55f, 0.3f, 0.9f, 0.45f};
  script->_blurBG = blur;
  // Shown with the backdrop: a way out of the popup without spinning.
  Node* close = CommandButton(bg, "close", "\xC3\x97", "close", {592, 300, 0}, {60, 60},
                              [ref](const std::string&) {
                                if (ref) ref->OnCloseClick();
                              },
                              Color::Rgba8(214, 64, 52));
  close->image()->cornerRadius = 30;
  script->closeBtn = close;
  if (Node* label = close->Find("Label")) label->text()->fontSize = 38;

  script->_title = Text(root, "_title", "", 46, {0, 306, 0}, {900, 60}, kGoldText);

  Node* spinner = root->AddChild("Spinner");
  spinner->size = {1280, 720};
  spinner->localPosition = kDockedAt;
  spinner->localScale = {kDockedScale, kDockedScale, 1};
  script->Spinner = spinner;

  // Docked, the tag names the wheel, and a tap anywhere on it opens the popup.
  Node* tag = spinner->AddChild("SpinTag");
  tag->localPosition = kTagAt;
  tag->size = {360, 74};
  Art(tag, "Ribbon", art.ribbon, {}, 0.62f);
  ShadowedText(tag, "Caption", "DAILY BONUS", 34, {0, 4, 0}, {300, 44}, kCream);
  Node* open = tag->AddChild("open");
  // The tag and the upper half of the wheel: docked, the rest lies below the screen's edge.
  open->localPosition = kWheelAt - kTagAt + Vec3{0, 120, 0};
  open->size = {470, 320};
  open->AddImage().color = Color{0, 0, 0, 0};
  open->AddButton("open").onClick = [ref] {
    if (!ref) return;
    if (GameUtility::Inst) GameUtility::Inst->PlaySFX(0);
    ref->SpinnerClick("open");
  };
  script->SpinTag = tag;

  // The banner over the wheel: what this opening pays, written as the popup opens.
  Node* tokan = spinner->AddChild("Tokan");
  tokan->size = {325, 67};
  Art(tokan, "Ribbon", art.ribbon, {}, 0.56f);
  Node* caption = ShadowedText(tokan, "Caption", "", 24, {0, 4, 0}, {300, 32}, kCream);
  script->bannerTexts = {tokan->Find("CaptionShadow"), caption};
  script->Tokan = tokan;

  Node* daily = Text(spinner, "spinDailyText", "", 24, {0, 236, 0}, {560, 32}, kCream, false);
  script->spinDailyText = daily;

  Node* marker = spinner->AddChild("_rouleteRef");
  marker->size = {0, 0};
  marker->localPosition = kWheelAsideAt;
  script->_rouleteRef = marker;

  // The wheel: glow, rim and bulbs, the turning disc, glass, shine, hub, spin controls, pointer.
  Node* wheelObj = spinner->AddChild("_wheelObj");
  wheelObj->localPosition = kWheelAt;
  wheelObj->localScale = {kWheelScale, kWheelScale, 1};
  wheelObj->size = {2 * assets::kWheelRimRadius, 2 * assets::kWheelRimRadius};
  script->_wheelObj = wheelObj;
  Node* aura = Art(wheelObj, "Aura", art.halo, {}, 2.3f);
  aura->image()->color = Color{1.0f, 0.78f, 0.3f, 0.55f};
  Art(wheelObj, "Rim", art.rim, {});
  Node* lightsA = Art(wheelObj, "LightsA", art.lightsA, {});
  Node* lightsB = Art(wheelObj, "LightsB", art.lightsB, {});
  lightsB->SetActive(false);
  auto* chaser = wheelObj->AddComponent<BulbChaser>();
  chaser->setA = lightsA;
  chaser->setB = lightsB;
  chaser->fast = WheelTurning;
  Node* disc = Art(wheelObj, "Wheel", art.disc, {});
  auto* wheel = disc->AddComponent<SpinWheel>();
  wheel->wheel = disc;
  wheel->isAbleToCollect = [] { return TimerController::Inst && TimerController::Inst->isAbleToCollect(); };
  Art(wheelObj, "Gloss", art.gloss, {});
  Node* shine = Art(wheelObj, "Shine", art.shine, {});
  shine->opacity = 0;
  wheel->_anim = shine->AddComponent<WheelShine>();
  Art(wheelObj, "Hub", art.hub, {}, 0.66f);
  script->freeSpinBtn = SpinControl(wheelObj, "freeSpinBtn", art.freeButton, false, ref);
  script->SpinBtn = SpinControl(wheelObj, "SpinBtn", art.videoButton, true, ref);
  wheel->spinBTN = script->SpinBtn->Find("spin");
  Art(wheelObj, "Pointer", art.pointer, {0, assets::kWheelDiscRadius + 12, 0}, 0.62f);

  // The options panel: what was won, under a turning sunburst, and collect.
  Node* options = spinner->AddChild("_optionsObj");
  options->localPosition = kOptionsAt;
  options->size = SizeOf(art.panel, 0.625f);
  Art(options, "Panel", art.panel, {}, 0.625f);
  ShadowedText(options, "Heading", "CONGRATULATIONS!", 28, {0, 124, 0}, {370, 40}, kGoldText);
  Node* rays = Art(options, "Rays", art.rays, {0, 22, 0}, 0.5f);
  Node* coin = Picture(options, "Coin", GameUtility::Inst ? GameUtility::Inst->coin : lib->coin, {0, 22, 0}, {110, 110});
  coin->image()->raycastTarget = false;
  Text(options, "Note", "The chips are yours!", 24, {0, -52, 0}, {340, 32}, kCream, false);
  Node* collect = CommandButton(options, "collect", "Collect", "collect", {0, -112, 0}, {240, 68},
                                [ref](const std::string& c) {
                                  if (ref) ref->OnOptionsBtnClick(c);
                                });
  script->collectBtn = collect;
  auto* animator = options->AddComponent<OptionsAnimator>();
  animator->rays = rays;
  animator->pulse = collect;
  animator->SetEnabled(false);
  script->_options = animator;
  script->_optionsObj = options;

  // The prize counter, top right, beside where the options panel comes in.
  Node* total = Box(root, "btnTotal", {340, 160, 0}, {284, 70}, Color::Rgba8(240, 186, 52), 35);
  Box(total, "Face", {}, {276, 62}, Color::Rgba8(34, 12, 62, 245), 31);
  Picture(total, "Coin", GameUtility::Inst ? GameUtility::Inst->coin : lib->coin, {-104, 0, 0}, {50, 50});
  script->totalAmount = Text(total, "totalAmount", "0", 36, {22, 0, 0}, {200, 50}, kGoldText);
  script->btnTotal = total;

  // The coin flight: from the prize on the panel, up and over, into the lobby's balance.
  const Vec3 spinnerOpen{0, -30, 0};
  const Vec3 coinFrom = spinnerOpen + Vec3{kOptionsAt.x, -50, 0} + Vec3{0, 22, 0};
  const Vec3 path[4] = {coinFrom, {120, 160, 0}, {560, 240, 0}, {462, 316, 0}};
  for (int i = 0; i < 4; ++i) {
    Node* m = root->AddChild("CoinPath" + std::to_string(i));
    m->size = {0, 0};
    m->localPosition = path[i];
    script->_curvespinRef.push_back(m);
  }
  return root;
}

}  // namespace layouts
