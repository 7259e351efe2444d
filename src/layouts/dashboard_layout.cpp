// The lobby: a felt room with the player's header, the game's title over a fanned hand, Play
// Now, three tiles for the other ways to a table, the command dock along the bottom, the bonus
// wheel's container and the popup root. Also the table chooser and the custom stake popup.
#include "layouts/dashboard_layout.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/bet_selection.hpp"
#include "app/dashboard.hpp"
#include "app/game_utility.hpp"
#include "app/play_on_table_script.hpp"
#include "assets/card_art.hpp"
#include "assets/library.hpp"
#include "assets/raster.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "engine/behaviour.hpp"
#include "engine/image.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"
#include "engine/tween.hpp"
#include "layouts/bonus_wheel_layout.hpp"
#include "layouts/widgets.hpp"
#include "effects/rotate_effect.hpp"

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::TextAlign;
namespace pal = layouts::palette;

namespace layouts {

namespace {

// Dims the lobby behind both popups. It is laid as a full 1280 x 720 box before the felt, so it
// sits under the popup's body.
constexpr Color kBackdrop{0, 0, 0, 0.68f};
constexpr Color kHairline{1.0f, 0.84f, 0.3f, 0.55f};
constexpr Color kCream = Color::Rgba8(252, 240, 206);
constexpr Color kDisc = Color::Rgba8(18, 70, 44);
constexpr Color kDiscDeep = Color::Rgba8(8, 40, 24);
constexpr Color kCloseRed = Color::Rgba8(206, 70, 58);
constexpr Color kShadow{0, 0, 0, 0.35f};
// Fully transparent: for boxes that exist to catch touches while other nodes do the showing.
constexpr Color kClear{0, 0, 0, 0};

// The left half of the room: title, hand and Play Now share one column.
constexpr float kHeroX = -190;
// Measured, like kHeroX, from the centre of the 1280 x 720 room, so 390 lies in the right half.
constexpr float kTilesX = 390;

// Blends all four channels linearly, alpha included: t = 0 gives `a`, t = 1 gives `b`. `t` is not
// clamped, so callers must keep it within 0 to 1 or the colour runs past its ends.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Takes the picture by value and moves it into shared ownership, so a freshly drawn image passed
// as a temporary is not copied pixel by pixel.
engine::SpritePtr MakeSprite(const std::string& name, Image image) {
  return engine::Sprite::Create(name, std::make_shared<Image>(std::move(image)));
}

// One picture per name for the life of the process: every lobby and popup reuses it. A game
// nobody sees draws none (its nodes are sized by the layout, never by a picture).
engine::SpritePtr Cached(const std::string& name, const std::function<Image()>& draw) {
  // Tested before the cache is touched, so an empty picture never ends up stored under a name that
  // a visible game would later ask for. With no GameUtility or no library, the picture is drawn as
  // usual.
  if (GameUtility::Inst && GameUtility::Inst->library && GameUtility::Inst->library->unseen)
    return engine::Sprite::Create(name, std::make_shared<Image>());
  static std::map<std::string, engine::SpritePtr> cache;
  // The name alone is the key: `draw` runs on the first request and is ignored after that. Two
  // drawings, or one drawing at two sizes, therefore need two names, as with "LobbyPlayNow" at 400
  // x 112 and "LobbyPlayFace" at 280 x 88. A std::map keeps this reference valid even if `draw`
  // adds other entries.
  auto& slot = cache[name];
  if (!slot) slot = MakeSprite(name, draw());
  return slot;
}

// ---- Art ---------------------------------------------------------------------------------

// The room's felt: lighter under the lamp, darker towards the corners, with faint suits woven in.
Image DrawRoomFelt() {
  // Half the room's size each way; the lobby stretches it to 1280 x 720, so every length here
  // shows doubled.
  const int w = 640, h = 360;
  Image img(w, h);
  const Color lamp = Color::Rgba8(38, 132, 80), corner = Color::Rgba8(6, 40, 24);
  assets::FillRoundedRectShaded(img, 0, 0, w, h, 0, [&](float x, float y) {
    // Distance from the lamp as an ellipse, its centre a little above the middle (y = 151 of 360).
    // At the left edge level with the lamp, dx = 320 / 396.8, so d is about 0.81.
    const float dx = (x - w * 0.5f) / (w * 0.62f), dy = (y - h * 0.42f) / (h * 0.75f);
    // The clamp matters because the smoothing curve below turns back past 1: in the bottom corners
    // d would be about 1.12, giving 0.96 instead of 1, and the felt would start to lighten again.
    const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
    // Smoothstep: flat at both ends, so neither the lamp's centre nor the corners show an edge.
    // For example, d = 0.81 gives about 0.9, nearly the corner colour.
    return Mix(lamp, corner, d * d * (3 - 2 * d));
  });
  // Counts on across rows instead of restarting. A row holds 13 suits, and 13 % 4 = 1, so each row
  // begins one suit further on and the columns do not line up by suit.
  int k = 0;
  for (int row = 0; row * 46 < h + 46; ++row)
    for (int col = 0; col * 58 < w + 58; ++col, ++k) {
      // Odd rows shift by half a column (29 of 58) to make a brick pattern. The loops run a step
      // past the right and bottom edges so the pattern does not stop short of them.
      const float x = col * 58.0f + (row % 2 ? 29.0f : 0.0f), y = row * 46.0f;
      assets::DrawSuit(img, assets::kSuits[k % 4], x, y, 18, (row + col) % 2 == 1, Color{1, 1, 1, 0.035f});
    }
  return img;
}

// A popup's table: a gold rim, felt darkening towards the bottom and a fine inner line.
Image DrawPopupFelt(int w, int h) {
  Image img(w, h);
  // The rim is a full gold plate with the felt painted over it 6 px in. The felt's radius is
  // smaller (29 against 34) so that the gold keeps a nearly even width round the corners.
  assets::FillRoundedRect(img, 0, 0, w, h, 34, pal::Gold);
  assets::FillVerticalGradient(img, 6, 6, w - 12.0f, h - 12.0f, Color::Rgba8(30, 112, 70), Color::Rgba8(10, 50, 30),
                               29);
  assets::StrokeRoundedRect(img, 16, 16, w - 32.0f, h - 32.0f, 22, 2, Color{1.0f, 0.84f, 0.3f, 0.35f});
  return img;
}

// Play Now's face: a lit gold bar with a darker lip below and a highlight along the top.
Image DrawPlayNowFace(int w, int h) {
  Image img(w, h);
  // Rounding follows the height, so the same drawing serves the lobby's button and the smaller one
  // in the stake popup: 112 gives about 47, 88 gives about 37.
  const float r = h * 0.42f;
  // The lip is painted first and reaches the bottom, while the face above it ends 8 px short. At h
  // = 112 the face covers 0 to 104 and the lip shows from 104 to 112.
  assets::FillRoundedRect(img, 0, 6, w, h - 6.0f, r, Color::Rgba8(150, 88, 14));
  assets::FillVerticalGradient(img, 0, 0, w, h - 8.0f, Color::Rgba8(255, 222, 110), Color::Rgba8(230, 150, 34), r);
  assets::FillRoundedRect(img, 14, 6, w - 28.0f, (h - 8.0f) * 0.38f, r * 0.7f, Color{1, 1, 1, 0.22f});
  assets::StrokeRoundedRect(img, 0, 0, w, h - 8.0f, r, 2, Color::Rgba8(255, 240, 180, 200));
  return img;
}

// A tile's plate: dark felt with a gold edge.
Image DrawTileFace(int w, int h) {
  Image img(w, h);
  // Gold plate first, then felt 2 px in on each side; what stays uncovered is the edge.
  assets::FillRoundedRect(img, 0, 0, w, h, 22, Color{1.0f, 0.84f, 0.3f, 0.75f});
  assets::FillVerticalGradient(img, 2, 2, w - 4.0f, h - 4.0f, Color::Rgba8(20, 76, 48, 240), Color::Rgba8(8, 36, 22, 240),
                               20);
  assets::FillRoundedRect(img, 8, 5, w - 16.0f, h * 0.42f, 16, Color{1, 1, 1, 0.025f});
  return img;
}

// A round dock button: a dark disc with a gold ring; the icon is drawn on it in cream.
Image DrawDisc(int size) {
  Image img(size, size);
  const float c = size * 0.5f;
  // The shadow goes down first and 2 px low, so the disc covers all of it but a thin crescent at
  // the bottom.
  assets::FillCircle(img, c, c + 2, c - 1, Color{0, 0, 0, 0.35f});
  assets::FillCircleShaded(img, c, c, c - 3, [&](float, float y) { return Mix(kDisc, kDiscDeep, y / size); });
  assets::StrokeCircle(img, c, c, c - 3, 4, pal::Gold);
  return img;
}

// Ten points, 36 degrees apart, alternate between the outer and inner radius. The start at -90
// degrees puts the first tip straight up, since y grows downwards in a picture: Star(64, 52, 10,
// 4.5) begins at (64, 42).
assets::Contour Star(float cx, float cy, float outer, float inner) {
  assets::Contour star;
  for (int i = 0; i < 10; ++i) {
    const float a = static_cast<float>(M_PI) * (i / 5.0f) - static_cast<float>(M_PI) / 2;
    const float r = i % 2 ? inner : outer;
    star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return star;
}

// The dock's icons, on a 128 px disc. Details are cut in the disc's own colour.
Image DrawDockIcon(const std::string& kind) {
  // `kind` is the command string from BuildDock. A kind with no branch here yields the bare disc,
  // with no error, so a new dock cell needs a new branch too.
  const int s = 128;
  Image img = DrawDisc(s);
  const Color ink = kCream;
  if (kind == "profile") {
    assets::FillCircle(img, 64, 48, 17, ink);
    assets::Contour body = assets::RoundedRectContour(34, 70, 60, 34, 17);
    assets::FillPolygon(img, body, ink);
  } else if (kind == "settings") {
    assets::Contour gear;
    const int teeth = 8;
    // Four points make one tooth: two at radius 36, then two at 27. Eight teeth give 32 points,
    // 11.25 degrees apart, and the half step in the angle sets the teeth evenly about the axes.
    for (int i = 0; i < teeth * 4; ++i) {
      const float a = static_cast<float>(M_PI) * 2 * (i + 0.5f) / (teeth * 4);
      const float r = (i % 4 == 0 || i % 4 == 1) ? 36.0f : 27.0f;
      gear.push_back({64 + r * std::cos(a), 64 + r * std::sin(a)});
    }
    // Even-odd filling turns the inner circle into a hole, because a point inside it lies within
    // both contours. The disc shows through there, with its own shading.
    assets::FillPolygons(img, {gear, assets::EllipseContour(64, 64, 11, 11)}, ink, assets::FillRule::EvenOdd);
  } else if (kind == "help") {
    assets::FillPolygon(img, {{26, 42}, {61, 48}, {61, 96}, {26, 90}}, ink);
    assets::FillPolygon(img, {{67, 48}, {102, 42}, {102, 90}, {67, 96}}, ink);
    for (int i = 0; i < 3; ++i) {
      const float y = 60.0f + 10.0f * i;
      assets::StrokePolyline(img, {{33, y - 3}, {54, y + 1}}, 3, kDisc);
      assets::StrokePolyline(img, {{74, y + 1}, {95, y - 3}}, 3, kDisc);
    }
  } else if (kind == "leaderboard") {
    // The cup is one closed outline: the rim from left to right, a curve down to the foot at (64,
    // 76), then its mirror image back up to the rim's left end. Each curve must begin where the
    // last one stopped.
    assets::Contour cup{{40, 34}, {88, 34}};
    assets::AppendCubic(cup, {88, 34}, {88, 62}, {78, 74}, {64, 76});
    assets::AppendCubic(cup, {64, 76}, {50, 74}, {40, 62}, {40, 34});
    assets::FillPolygon(img, cup, ink);
    assets::StrokePolyline(img, {{41, 42}, {28, 44}, {30, 58}, {44, 64}}, 5, ink);
    assets::StrokePolyline(img, {{87, 42}, {100, 44}, {98, 58}, {84, 64}}, 5, ink);
    assets::FillRect(img, 58, 74, 12, 14, ink);
    assets::FillRoundedRect(img, 44, 86, 40, 12, 4, ink);
    assets::FillPolygon(img, Star(64, 52, 10, 4.5f), kDisc);
  } else if (kind == "moregame") {
    for (int i = 0; i < 4; ++i)
      assets::FillRoundedRect(img, 36.0f + 30.0f * (i % 2), 36.0f + 30.0f * (i / 2), 26, 26, 7, ink);
  } else if (kind == "rateUs") {
    // Centred at 67 and not 64, because a five-pointed star reaches 38 above its centre but only
    // about 31 below. It then spans roughly 29 to 98, which looks centred on the disc.
    assets::FillPolygon(img, Star(64, 67, 38, 16), ink);
  } else if (kind == "share") {
    const Vec2 a{86, 38}, b{40, 64}, c{86, 90};
    // The lines go first so that the three dots cover their ends and the joint.
    assets::StrokePolyline(img, {a, b, c}, 6, ink);
    for (Vec2 p : {a, b, c}) assets::FillCircle(img, p.x, p.y, 13, ink);
  }
  return img;
}

// A small oval table with four seats around it, for the chooser and the Tables tile.
void DrawMiniTable(Image& img, float cx, float cy, float rx, float ry) {
  // Seats scale with the table's height and sit just outside its edge. They are painted before the
  // table, which then hides their inner halves; drawn later, they would lie on top of the felt.
  // With ry = 26 a seat is about 8.8 in radius.
  const float seat = ry * 0.34f;
  for (Vec2 p : {Vec2{cx, cy - ry - seat * 0.2f}, Vec2{cx, cy + ry + seat * 0.2f}, Vec2{cx - rx - seat * 0.2f, cy},
                 Vec2{cx + rx + seat * 0.2f, cy}})
    assets::FillCircle(img, p.x, p.y, seat, Color::Rgba8(120, 72, 30));
  assets::FillEllipse(img, cx, cy + 3, rx, ry, Color{0, 0, 0, 0.35f});
  assets::FillEllipse(img, cx, cy, rx, ry, Color::Rgba8(176, 112, 44));
  assets::FillEllipse(img, cx, cy, rx - 5, ry - 5, Color::Rgba8(36, 128, 76));
  assets::FillEllipse(img, cx, cy - ry * 0.15f, rx * 0.7f, ry * 0.45f, Color{1, 1, 1, 0.06f});
}

// The tiles' icons, on a 112 px square.
Image DrawTileIcon(const std::string& kind) {
  // As with the dock, `kind` is the tile's command; one without a branch leaves the square fully
  // transparent.
  const int s = 112;
  Image img(s, s);
  if (kind == "playOnTable") {
    DrawMiniTable(img, 56, 58, 40, 26);
    assets::DrawSuit(img, 'L', 48, 58, 16, false, Color{1, 1, 1, 0.8f});
    assets::DrawSuit(img, 'S', 66, 58, 16, false, Color{0.1f, 0.1f, 0.1f, 0.8f});
  } else if (kind == "private") {
    // A stack of chips beside a slider knob.
    for (int i = 0; i < 4; ++i) {
      // Built from the bottom up (y = 84, 71, 58, 45), so each chip overlaps the one below. The
      // darker ellipse 4 px lower is the chip's side, and must come before its face.
      const float y = 84.0f - 13.0f * i;
      assets::FillEllipse(img, 44, y + 4, 30, 11, Color::Rgba8(120, 70, 10));
      assets::FillEllipse(img, 44, y, 30, 11, i % 2 ? Color::Rgba8(232, 76, 60) : pal::Gold);
    }
    // The groove runs from 16 to 96 and the gold fill from 52 down to 96, so the knob at y = 52
    // sits exactly on the fill's upper end.
    assets::FillRoundedRect(img, 80, 16, 10, 80, 5, Color{0, 0, 0, 0.4f});
    assets::FillRoundedRect(img, 80, 52, 10, 44, 5, pal::Gold);
    assets::FillCircle(img, 85, 52, 12, kCream);
    assets::StrokeCircle(img, 85, 52, 12, 3, pal::Gold);
  } else if (kind == "hiloGame") {
    assets::FillRoundedRect(img, 24, 18, 52, 74, 8, Color{0, 0, 0, 0.3f});
    assets::FillRoundedRect(img, 20, 14, 52, 74, 8, kCream);
    assets::DrawSuit(img, 'K', 46, 52, 30, false, assets::SuitColor('K'));
    assets::FillPolygon(img, {{92, 14}, {106, 38}, {78, 38}}, Color::Rgba8(92, 190, 104));
    assets::FillPolygon(img, {{78, 64}, {106, 64}, {92, 88}}, Color::Rgba8(222, 104, 88));
  }
  return img;
}

Image DrawRing(int size, float thickness) {
  Image img(size, size);
  const float c = size * 0.5f;
  assets::StrokeCircle(img, c, c, c - 1, thickness, pal::Gold);
  return img;
}

Image DrawSliderKnob(int size) {
  Image img(size, size);
  const float c = size * 0.5f;
  assets::FillCircle(img, c, c + 3, c - 2, Color{0, 0, 0, 0.4f});
  // Shaded from pale gold at the top to dark gold at the bottom; `y` is a float, so y / size is a
  // true fraction even though `size` is an int.
  assets::FillCircleShaded(img, c, c, c - 3, [&](float, float y) {
    return Mix(Color::Rgba8(255, 230, 140), Color::Rgba8(220, 140, 30), y / size);
  });
  assets::StrokeCircle(img, c, c, c - 3, 3, Color::Rgba8(255, 246, 210));
  assets::StrokeCircle(img, c, c, c * 0.45f, 3, Color::Rgba8(150, 88, 14, 200));
  return img;
}

engine::SpritePtr SuitSprite(char suit) {
  // The suit is part of the name, so each suit keeps its own cached picture.
  return Cached(std::string("LobbySuit") + suit, [suit] { return assets::DrawSuitSymbol(suit, 64); });
}

// Takes an ornament out of touch handling so that it cannot cover the button it decorates. It
// affects this node alone, not its children, and passes over nodes without an image. Returning the
// node lets it wrap a builder call.
Node* Deco(Node* n) {
  if (n->image()) n->image()->raycastTarget = false;
  return n;
}

// For pictures that only decorate: stretched to exactly `size` and deaf to touches. Nodes that
// carry a button are made with Picture directly, because Deco would switch their touches off.
// `sprite` may be null, as callers pass one when there is no GameUtility.
Node* Art(Node* parent, const std::string& name, engine::SpritePtr sprite, Vec3 pos, Vec2 size) {
  Node* n = Picture(parent, name, std::move(sprite), pos, size);
  n->image()->preserveAspect = false;
  return Deco(n);
}

// ---- Motion ------------------------------------------------------------------------------

// Breathes the node's scale gently, in real time, so the eye finds the main button.
class Breathe : public engine::Behaviour {
 public:
  // The full swing of the scale: 0.03 moves it between 1 and 1.03, never below the node's own
  // size.
  float amount = 0.03f;
  // Radians per real second; 2.2 makes one breath last about 2.9 seconds.
  float speed = 2.2f;
  // Asked to rest, it breathes out to its smallest (the node's own size) and holds there;
  // asked again to move, it breathes on from there.
  bool rest = false;
  // True once a requested rest has reached the smallest size. It stays false while the last breath
  // is still running out.
  bool holding() const { return holding_; }

  void Update() override {
    // kOut is three quarters of a turn, where the sine is -1 and the scale is exactly 1.
    constexpr float kTurn = 2 * static_cast<float>(M_PI), kOut = 1.5f * static_cast<float>(M_PI);
    // While held, nothing is written, so the node's scale does not change from frame to frame.
    if (holding_ && rest) return;
    holding_ = false;
    const float step = static_cast<float>(engine::Time::unscaledDeltaTime) * speed;
    // Asks whether this step crosses kOut. Before kOut (about 4.712) the test is direct: 4.70 plus
    // 0.04 crosses, so the phase snaps there. Past it, say at 5.0, the next crossing is a full
    // turn later, so the breath runs on through the wrap to zero instead of jumping back.
    if (rest && step > 0 && (phase_ < kOut ? phase_ + step >= kOut : phase_ + step >= kOut + kTurn)) {
      phase_ = kOut;
      holding_ = true;
    } else {
      // Wrapping keeps the phase between 0 and one turn, which the crossing test above relies on,
      // and stops the float losing precision in a lobby left open for long.
      phase_ = std::fmod(phase_ + step, kTurn);
    }
    // Maps the sine's -1 to 1 onto 1 to 1 + amount. Phase 0 gives 1.015, so a new button starts
    // halfway through a breath. The scale is overwritten on every moving frame, so another effect
    // on this node's scale would be lost.
    const float s = 1 + amount * 0.5f * (1 + std::sin(phase_));
    node().localScale = {s, s, 1};
  }

 private:
  float phase_ = 0;
  bool holding_ = false;
};

// The lobby left untouched for kRestAfter real seconds stops its ornaments (the breathing
// button, the turning mini wheel) so that a still lobby shows a still picture and the window
// has nothing to draw; any input starts them again where they stopped.
class RestWhenUntouched : public engine::Behaviour {
 public:
  static constexpr double kRestAfter = 10;
  // Both references are filled in by BuildLobby and either may stay empty; the mini wheel exists
  // only when there is an art library.
  engine::Ref<Breathe> breathe;
  engine::Ref<Rotate> turn;

  void Update() override {
    // Only a change in this count matters, not what the event was, so the kinds of input need not
    // be told apart.
    const uint64_t events = engine::Input::EventsQueued();
    const double now = engine::Time::realtimeSinceStartup;
    // The first update, and the first after being disabled, takes the current count and time as
    // its start. Otherwise the zero in `since_` could make a fresh lobby count as long untouched.
    if (!watching_ || events != events_) {
      watching_ = true;
      events_ = events;
      since_ = now;
    }
    // With the last input at 100 s, rest begins at 110 s and ends on the first update that sees a
    // new event.
    const bool rest = now - since_ >= kRestAfter;
    // Breathe is only told of the wish and finishes its breath before stopping, while the wheel
    // below halts at once at its present angle.
    if (breathe) breathe->rest = rest;
    // enabled() equal to `rest` means the wheel is in the wrong state, so SetEnabled is called on
    // a change and not on every frame.
    if (turn && turn->enabled() == rest) turn->SetEnabled(!rest);
  }
  // Forgets the count, so time spent disabled is not taken for time untouched; the ten seconds
  // start afresh on return.
  void OnDisable() override { watching_ = false; }

 private:
  bool watching_ = false;
  uint64_t events_ = 0;
  double since_ = 0;
};

// Slides the node in from `offset` to where the template put it, after `delay`.
void Arrive(Node* n, Vec3 offset, float delay, float time = 0.6f) {
  // Reads the present position as the goal, so the caller must have placed the node first. The
  // node is moved away at once, before the delay, so it does not flash at its goal. OutBack
  // overshoots slightly before it settles.
  const Vec3 rest = n->localPosition;
  n->localPosition = rest + offset;
  engine::Tween::MoveLocal(*n, rest, time).Delay(delay).Ease(engine::Ease::OutBack);
}

// Keeps the slider's fill and knob where its value is.
class SliderView : public engine::Behaviour {
 public:
  // Children of the slider's node, placed from its centre. Either may be empty and is then
  // skipped.
  engine::Ref<Node> fill, knob;
  void Update() override {
    // Read on every frame instead of through the slider's callback, which BuildCustomStake uses
    // for the script, so the picture follows however the value was changed.
    const engine::ui::Slider* s = node().slider();
    if (!s) return;
    // With w = 600 and t = 0.25 the knob goes to -150. The fill becomes 150 wide with its centre
    // at -225, so it spans -300 to -150 and ends under the knob.
    const float w = node().size.x, t = s->NormalizedValue();
    if (knob) knob->localPosition.x = -w / 2 + t * w;
    if (fill) {
      fill->size.x = t * w;
      fill->localPosition.x = -w / 2 + t * w / 2;
    }
  }
};

// ---- Lobby -------------------------------------------------------------------------------

engine::SpritePtr CardFace(const GameUtility& g, const std::string& name) {
  // Prefers the library's cards and falls back to the deck held by GameUtility. The search is by
  // exact name; empty entries are skipped, and an unknown name gives null, which the caller hands
  // on as an empty picture.
  const auto& cards = g.library ? g.library->cards : g.OneDeckCard;
  for (const auto& c : cards)
    if (c && c->name == name) return c;
  return nullptr;
}

// Placed 316 above the centre and 88 high, the bar spans 272 to 360 and so touches the room's top
// edge. Children are positioned from the bar's own centre. `g` may be null, which leaves the coin
// without a picture.
void BuildHeader(Node* root, Dashboard* lobby, const GameUtility* g) {
  Node* header = Deco(Box(root, "Header", {0, 316, 0}, {1280, 88}, Color::Rgba8(6, 22, 14, 215)));
  Deco(Box(header, "Line", {0, -44, 0}, {1280, 2}, kHairline));

  Art(header, "Ring", Cached("LobbyRing", [] { return DrawRing(96, 4); }), {-588, 0, 0}, {76, 76});
  // Picture, name and amount are created empty, and their nodes are handed to Dashboard through
  // its fields. The ring is added first so the picture lies over it.
  lobby->ProfilePic = Deco(Picture(header, "Picture", nullptr, {-588, 0, 0}, {66, 66}));
  lobby->NameText = Label(header, "Name", "", 28, {-378, 12, 0}, {320, 36}, pal::Text, TextAlign::Left, true);
  // A player's name is not a phrase to look up, so it is kept out of translation.
  lobby->NameText->text()->translate = false;
  Label(header, "Greeting", "Welcome back to the table", 18, {-378, -18, 0}, {320, 26}, pal::Muted, TextAlign::Left);

  Node* chips = Deco(Box(header, "Chips", {440, 0, 0}, {320, 58}, Color{0, 0, 0, 0.45f}, 29));
  Art(chips, "Coin", g ? g->coin : nullptr, {-128, 0, 0}, {48, 48});
  lobby->ChipsText = Label(chips, "Amount", "", 32, {22, 0, 0}, {240, 50}, pal::Gold, TextAlign::Center, true);
}

void BuildHero(Node* root, Dashboard* lobby, const GameUtility* g) {
  // A node of no size that serves as an origin: moving it carries title, shadow and suits
  // together.
  Node* logo = root->AddChild("Logo");
  logo->localPosition = {kHeroX, 208, 0};
  logo->size = {0, 0};
  // The same word as the title, offset by (3, -5) and added first so it lies behind. A change of
  // wording has to be made in both.
  Label(logo, "Shadow", "Tarnwick", 86, {3, -5, 0}, {640, 110}, Color{0, 0, 0, 0.45f}, TextAlign::Center, true);
  Label(logo, "Title", "Tarnwick", 86, {}, {640, 110}, pal::Gold, TextAlign::Center, true);
  Art(logo, "SuitLeft", SuitSprite('S'), {-250, 4, 0}, {44, 44});
  Art(logo, "SuitRight", SuitSprite('L'), {250, 4, 0}, {44, 44});
  Label(logo, "Subtitle", "bid \xC2\xB7 hide the trump \xC2\xB7 take the tricks", 24, {0, -58, 0}, {640, 34}, pal::Muted);

  // A hand of the strongest cards, fanned.
  Node* fan = root->AddChild("Hand");
  fan->localPosition = {kHeroX, 18, 0};
  fan->size = {0, 0};
  const char* faces[] = {"K_5", "F_6", "S_8", "L_7", "L_8"};
  for (int i = 0; i < 5; ++i) {
    // Steps from the middle card: -2 to 2. The first card lands at (-100, -18) tilted 22 degrees,
    // the middle one at (0, 0) upright, the last at (100, -18) tilted -22, which gives the arch.
    const float k = static_cast<float>(i - 2);
    Node* slot = fan->AddChild("Card" + std::to_string(i));
    slot->size = {0, 0};
    slot->localPosition = {k * 50, -std::abs(k) * 9, 0};
    slot->localEulerAngles = {0, 0, -k * 11};
    // The shadow belongs to the slot, so it tilts and slides in together with its card.
    Deco(Box(slot, "Shadow", {5, -7, 0}, {98, 136}, kShadow, 10));
    Art(slot, "Face", g ? CardFace(*g, faces[i]) : nullptr, {}, {98, 136});
    // Called once the slot has its place, since Arrive takes the current position as the goal. The
    // delays run from 0 to 0.2 s, so the cards arrive from left to right.
    Arrive(slot, {0, -40, 0}, 0.05f * i, 0.5f);
  }

  // The node name "PlayNow" is looked up by BuildLobby to connect the breathing to the rest timer;
  // renaming it here alone would leave the button breathing on an untouched lobby.
  Node* play = Picture(root, "PlayNow", Cached("LobbyPlayNow", [] { return DrawPlayNowFace(400, 112); }),
                       {kHeroX, -130, 0}, {400, 112});
  play->image()->preserveAspect = false;
  auto& button = play->AddButton("playnow");
  button.disabledTint = Color{0.6f, 0.6f, 0.6f, 0.7f};
  // The click handler holds a Ref and tests it before the call, instead of keeping the raw
  // pointer.
  engine::Ref<Dashboard> ref(lobby);
  button.onClick = [ref] {
    if (ref) ref->OnPlayNow();
  };
  Label(play, "Label", "Play Now", 44, {0, 14, 0}, {380, 54}, pal::ButtonText, TextAlign::Center, true);
  // Empty at first; the node is kept in Dashboard so the stake can be written in later.
  lobby->PlayNowStakeText =
      Label(play, "Stake", "", 20, {0, -26, 0}, {380, 28}, Color::Rgba8(92, 52, 8), TextAlign::Center, true);
  play->AddComponent<Breathe>();
  Label(root, "PlayNowHint", "A quick match at the best stake for your balance", 18, {kHeroX, -210, 0}, {460, 26},
        pal::Muted);
}

// Each command string has four jobs: node name, button name, argument to `handler` and the kind
// DrawTileIcon branches on. Changing one means changing the icon branch and the receiver of the
// command as well.
void BuildTiles(Node* root, const std::function<void(const std::string&)>& handler) {
  Node* modes = root->AddChild("Modes");
  modes->size = {0, 0};
  struct Tile {
    const char* command;
    const char* caption;
    const char* line;
  } tiles[] = {
      {"playOnTable", "Tables", "Eight stakes, 100 to 500K"},
      {"private", "Custom Stake", "Choose your own boot"},
      {"hiloGame", "Hi-Lo", "Guess higher or lower"},
  };
  const auto face = Cached("LobbyTile", [] { return DrawTileFace(390, 116); });
  for (int i = 0; i < 3; ++i) {
    const Tile& t = tiles[i];
    // Rows fall at y = 150, 20 and -110; tiles 116 high at a pitch of 130 leave 14 between them.
    Node* tile = Picture(modes, t.command, face, {kTilesX, 150.0f - 130.0f * i, 0}, {390, 116});
    tile->image()->preserveAspect = false;
    auto& b = tile->AddButton(t.command);
    b.disabledTint = Color{0.6f, 0.6f, 0.6f, 0.7f};
    // The closure needs its own copy: `t` refers to a local array that is gone by the time of a
    // click. The icon's lambda may capture `t` by reference because Cached runs it, if at all,
    // before returning.
    std::string command = t.command;
    b.onClick = [handler, command] { handler(command); };
    Art(tile, "Icon", Cached(std::string("LobbyTileIcon_") + t.command, [&t] { return DrawTileIcon(t.command); }),
        {-132, 0, 0}, {96, 96});
    Label(tile, "Label", t.caption, 28, {50, 16, 0}, {236, 40}, pal::Gold, TextAlign::Left, true);
    Label(tile, "Line", t.line, 18, {50, -20, 0}, {236, 26}, pal::Muted, TextAlign::Left);
    Label(tile, "Chevron", "\xE2\x80\xBA", 48, {178, 4, 0}, {24, 60}, kHairline);
    Arrive(tile, {420, 0, 0}, 0.08f * i);
  }
}

// Works like the tiles: the command names the cell and its button, picks the icon and is what
// `handler` receives.
void BuildDock(Node* root, const std::function<void(const std::string&)>& handler) {
  Node* dock = Deco(Box(root, "Dock", {0, -314, 0}, {1280, 92}, Color::Rgba8(6, 22, 14, 215)));
  Deco(Box(dock, "Line", {0, 46, 0}, {1280, 2}, kHairline));
  struct Cell {
    const char* command;
    const char* caption;
  } cells[] = {
      {"profile", "Profile"},       {"settings", "Settings"},     {"help", "Rules"},    {"leaderboard", "Leaderboard"},
      {"moregame", "More Games"},   {"rateUs", "Rate Us"},        {"share", "Share"},
  };
  const int n = static_cast<int>(std::size(cells));
  for (int i = 0; i < n; ++i) {
    const Cell& c = cells[i];
    // Centres the row for whatever number of cells the table holds: seven run from -480 to 480.
    // Eight would still fit the 1280 width (560 plus half of 140), nine would not.
    const float x = (static_cast<float>(i) - (n - 1) / 2.0f) * 160.0f;
    // The whole cell takes the touch; the disc and caption are what it shows.
    Node* cell = Box(dock, c.command, {x, 0, 0}, {140, 90}, kClear, 12);
    auto& b = cell->AddButton(c.command);
    std::string command = c.command;
    b.onClick = [handler, command] { handler(command); };
    Art(cell, "Icon", Cached(std::string("LobbyDock_") + c.command, [&c] { return DrawDockIcon(c.command); }),
        {0, 12, 0}, {58, 58});
    Label(cell, "Label", c.caption, 17, {0, -32, 0}, {140, 22}, pal::Text, TextAlign::Center, true);
    Arrive(cell, {0, -110, 0}, 0.15f + 0.04f * i, 0.5f);
  }
}

// Children added later lie over earlier ones, so the order here is the stacking order: felt,
// header and lobby parts, the wheel's container, popups, then the preloader. Moving a call changes
// what covers what. The function also fills the Dashboard fields that its builders do not.
void BuildLobby(Node& sceneRoot) {
  engine::BuildScope scope;
  GameUtility* g = GameUtility::Inst;
  Node* root = ScreenRoot(sceneRoot, "Dashboard", pal::FeltDark);
  auto* lobby = root->AddComponent<Dashboard>();
  engine::Ref<Dashboard> ref(lobby);
  // One handler shared by tiles and dock; Dashboard tells them apart by the command string.
  auto handler = [ref](const std::string& c) {
    if (ref) ref->OnDashboardButtonClick(c);
  };
  Art(root, "Felt", Cached("LobbyFelt", DrawRoomFelt), {}, {1280, 720});

  BuildHeader(root, lobby, g);
  BuildHero(root, lobby, g);
  BuildTiles(root, handler);
  BuildDock(root, handler);
  // Added after BuildHero, because the button it looks up must already exist.
  auto* rest = root->AddComponent<RestWhenUntouched>();
  if (Node* play = root->Find("PlayNow")) rest->breathe = engine::Ref<Breathe>(play->GetComponent<Breathe>());

  // The wheel docked in the header: it opens the wheel at any time, for the free spin when one
  // is due and for a video's chips otherwise.
  Node* dock = Deco(Box(root, "WheelButton", {96, 316, 0}, {236, 58}, Color{0, 0, 0, 0.45f}, 29));
  // A transparent box over the plate takes the touch, as in the dock; the plate itself is Deco.
  Node* open = Box(dock, "open", {}, {236, 58}, kClear, 29);
  auto& openButton = open->AddButton("open");
  openButton.onClick = [ref] {
    if (!ref) return;
    // GameUtility is looked up again at the click rather than captured while building.
    if (auto* gu = GameUtility::Inst) gu->PlaySFX(0);
    // The container is made active before the command goes out, so the wheel's script receives
    // "open" with its container already switched on.
    if (ref->dailyBonusObj) ref->dailyBonusObj->SetActive(true);
    if (ref->spinnerClick) ref->spinnerClick("open");
  };
  // Without a library there is no wheel art, so the miniature is left out and the rest timer's
  // `turn` stays empty, which it allows for.
  if (g && g->library) {
    Node* mini = Deco(open->AddChild("Wheel"));
    mini->localPosition = {-88, 0, 0};
    mini->size = {0, 0};
    Node* disc = Art(mini, "Disc", g->library->wheel.disc, {}, {46, 46});
    // Only the disc turns. The rim is its sibling, added afterwards, so it stays still and lies on
    // top.
    auto* turn = disc->AddComponent<Rotate>();
    turn->isZAxis = true;
    turn->speed = -0.24f;
    Art(mini, "Rim", g->library->wheel.rim, {}, {52, 52});
    rest->turn = engine::Ref<Rotate>(turn);
  }
  Label(open, "Label", "Daily Bonus", 22, {22, 10, 0}, {170, 28}, pal::Gold, TextAlign::Center, true);
  lobby->BonusLineText = Label(open, "Line", "Spin the wheel", 16, {22, -14, 0}, {170, 22}, pal::Muted, TextAlign::Center);
  lobby->BonusLineText->text()->shrinkToFit = true;  // its wording follows the wheel's state and the language

  // The wheel's container: over the room, under the popups and dialogs.
  Node* bonus = root->AddChild("DailyBonus");
  bonus->size = {1280, 720};
  bonus->takesAllInput = true;
  // Closed from the start; the "open" button above is what activates it.
  bonus->SetActive(false);
  lobby->dailyBonusObj = bonus;
  Node* wheel = BuildBonusWheel(*bonus);
  // If no wheel or no SpinnerScript comes back, spinnerClick stays empty, and the open button
  // tests for that before calling.
  if (auto* spinner = wheel ? wheel->GetComponent<SpinnerScript>() : nullptr) {
    engine::Ref<SpinnerScript> script(spinner);
    lobby->spinnerClick = [script](const std::string& c) {
      if (script) script->SpinnerClick(c);
    };
  }

  // Not kept on top: the busy indicator must cover a popup whose choice is launching a match.
  Node* popups = root->AddChild("ScreenRoot");
  popups->size = {1280, 720};
  lobby->dashboardPrefebUI = popups;
  BuildPreloader(root);
}

// ---- Popups ------------------------------------------------------------------------------

Node* PopupBody(Node* root, const std::string& felt, Vec2 size) {
  // The popup's contents are placed from its centre. `felt` is a cache name, so each popup size
  // needs its own: the first size drawn under a name would be stretched for the others.
  Node* popup = root->AddChild("Popup");
  popup->size = size;
  Art(popup, "Felt", Cached(felt, [size] { return DrawPopupFelt(static_cast<int>(size.x), static_cast<int>(size.y)); }),
      {}, size);
  return popup;
}

// A red round close button that drops in from above; `anchor` sets where its rest position
// (the screen's own, in the anchor's units) lands on the body.
Node* CloseButton(Node* popup, Vec3 anchor, const std::function<void(const std::string&)>& handler) {
  // The anchor carries the offset on the body, so the button itself can move in plain local units
  // between its hidden and rest heights whatever the popup's size.
  Node* a = popup->AddChild("CloseAnchor");
  a->localPosition = anchor;
  a->size = {0, 0};
  // Starts at the hidden height; the callers keep the returned node in their script's closeBtn.
  // The handler receives "close".
  Node* close = CommandButton(a, "close", "\xC3\x97", "close", {0, popup::kCloseHiddenY, 0}, {64, 64}, handler, kCloseRed);
  close->image()->cornerRadius = 32;
  // CommandButton makes the label in its own style, so it is found by name and restyled; if there
  // is none, this is skipped.
  if (Node* label = close->Find("Label")) {
    label->text()->fontSize = 40;
    label->text()->color = pal::Text;
  }
  return close;
}

const char* const kTableNames[] = {"Parlour", "Tavern", "Club", "Salon", "Lounge", "Casino", "Palace", "Royal"};

Image DrawTableCell(int w, int h) {
  Image img(w, h);
  assets::FillRoundedRect(img, 0, 0, w, h, 20, Color{1.0f, 0.84f, 0.3f, 0.6f});
  assets::FillVerticalGradient(img, 2, 2, w - 4.0f, h - 4.0f, Color::Rgba8(12, 52, 32, 245), Color::Rgba8(6, 30, 18, 245),
                               18);
  // Everything is placed as a share of the cell. The dark plate's middle falls at 0.79 of the
  // height, about 54 below the centre of a 186 px cell, and the chooser puts the coin and amount
  // at -52 to match. Change one and the other must follow.
  DrawMiniTable(img, w * 0.5f, h * 0.4f, w * 0.3f, h * 0.15f);
  assets::DrawSuit(img, 'L', w * 0.5f - 11, h * 0.4f, 20, false, Color{1, 1, 1, 0.85f});
  assets::DrawSuit(img, 'S', w * 0.5f + 11, h * 0.4f, 20, false, Color{0.08f, 0.08f, 0.08f, 0.85f});
  assets::FillRoundedRect(img, w * 0.12f, h * 0.68f, w * 0.76f, h * 0.22f, h * 0.11f, Color{0, 0, 0, 0.4f});
  return img;
}

}  // namespace

void BuildDashboard(Node& sceneRoot) { BuildLobby(sceneRoot); }

// Builds the popup in full and leaves its parts in the script's fields: backdrop, body and close
// button. Nothing is placed unless the parent exists, hence the reference.
Node* BuildTableChooser(Node& parent) {
  engine::BuildScope scope;
  Node* root = parent.AddChild("PlayOnTable");
  root->size = {1280, 720};
  auto* script = root->AddComponent<PlayOnTableScript>();
  engine::Ref<PlayOnTableScript> ref(script);
  // Not wrapped in Deco, unlike the felt, so it remains a touch target: a touch that misses the
  // popup's buttons ends here and does not reach the lobby.
  script->_blurBG = Box(root, "Backdrop", {}, {1280, 720}, kBackdrop);

  const Vec2 size{1040, 590};
  Node* popup = PopupBody(root, "LobbyChooserFelt", size);
  script->_blurPopup = popup;
  Label(popup, "Title", "Choose a Table", 46, {0, 236, 0}, {600, 60}, pal::Gold, TextAlign::Center, true);
  Label(popup, "Subtitle", "Every seat pays the boot; a win pays you twice the boot", 20, {0, 196, 0}, {800, 28},
        pal::Muted);

  Node* tables = popup->AddChild("Tables");
  tables->size = {0, 0};
  const auto cell = Cached("LobbyTableCell", [] { return DrawTableCell(226, 186); });
  // One cell per entry in the script's bootList, which must therefore be filled as soon as the
  // component is added.
  for (int i = 0; i < static_cast<int>(script->bootList.size()); ++i) {
    // Columns stand at -363, -121, 121 and 363, rows at 62 and -146. There are only two rows: a
    // ninth entry (i = 8) would land exactly on the fifth.
    const float x = -363.0f + 242.0f * static_cast<float>(i % 4), y = i < 4 ? 62.0f : -146.0f;
    Node* t = Picture(tables, "Table" + std::to_string(i), cell, {x, y, 0}, {226, 186});
    t->image()->preserveAspect = false;
    auto& b = t->AddButton("table" + std::to_string(i));
    // `i` is captured by value, so each cell sends its own index into bootList and not the loop's
    // final one.
    b.onClick = [ref, i] {
      if (ref) ref->SelectTable(i);
    };
    // The names stop at eight, so a longer list gets blank captions instead of reading past the
    // array.
    Label(t, "Name", i < 8 ? kTableNames[i] : "", 20, {0, 72, 0}, {200, 26}, pal::Muted, TextAlign::Center, true);
    Art(t, "Coin", GameUtility::Inst ? GameUtility::Inst->coin : nullptr, {-66, -52, 0}, {30, 30});
    Label(t, "Label", GameUtility::FormatNumber(script->bootList[static_cast<size_t>(i)]), 26, {12, -52, 0},
          {130, 36}, pal::Gold, TextAlign::Center, true);
  }

  // Beside the title: a table at no stake, for learning and trying lines of play.
  CommandButton(popup, "Practice", "Practice", "practice", {-400, 230, 0}, {170, 48}, [ref](const std::string&) {
    if (ref) ref->SelectPractice();
  }, Color::Rgba8(200, 160, 60));
  script->closeBtn = CloseButton(popup, {488, 70, 0}, [ref](const std::string&) {
    if (ref) ref->onCloseScreen();
  });
  // Brings the chooser in front of the parent's other children.
  root->SetAsLastSibling();
  return root;
}

Node* BuildCustomStake(Node& parent) {
  engine::BuildScope scope;
  const GameUtility* g = GameUtility::Inst;
  Node* root = parent.AddChild("BetSelection");
  root->size = {1280, 720};
  auto* script = root->AddComponent<BetSelection>();
  engine::Ref<BetSelection> ref(script);
  // Shared by Play and the close button; BetSelection receives "play" or "close" and acts on the
  // string.
  auto handler = [ref](const std::string& c) {
    if (ref) ref->OnBetCreateBtnClick(c);
  };
  script->_blurBG = Box(root, "Backdrop", {}, {1280, 720}, kBackdrop);

  const Vec2 size{800, 470};
  Node* popup = PopupBody(root, "LobbyStakeFelt", size);
  script->_blurPopup = popup;
  Label(popup, "Title", "Custom Stake", 46, {0, 180, 0}, {600, 60}, pal::Gold, TextAlign::Center, true);
  Label(popup, "Subtitle", "Slide to choose the boot of your table", 20, {0, 140, 0}, {700, 28}, pal::Muted);

  Node* plate = Deco(Box(popup, "Plate", {0, 72, 0}, {600, 74}, Color{0, 0, 0, 0.32f}, 20));
  Art(plate, "Coin", g ? g->coin : nullptr, {-260, 0, 0}, {40, 40});
  script->bootVaueText = Label(plate, "bootVaueText", "", 34, {20, 0, 0}, {520, 60}, pal::Text, TextAlign::Center, true);
  script->bootVaueText->text()->wrap = false;

  // The slider's node is its whole track and takes the touches; the knob and fill follow it.
  const float trackWidth = 600;
  // Higher than the visible 18 px track, so a finger need not hit the line exactly. Track, fill,
  // ticks and knob are all Deco, which leaves this node to take the drag.
  Node* sliderNode = Box(popup, "betSlider", {0, -22, 0}, {trackWidth, 60}, kClear);
  auto& slider = sliderNode->AddSlider();
  slider.keyStep = 1;  // one stake per press of an arrow key
  slider.onValueChanged = [ref](float) {
    if (ref) ref->OnValueUpdate();
  };
  // Reaches 8 px past each end of the knob's travel, so the rounded caps lie outside the range of
  // values.
  Deco(Box(sliderNode, "Track", {}, {trackWidth + 16, 18}, Color{0, 0, 0, 0.45f}, 9));
  Node* fill = Deco(Box(sliderNode, "Fill", {-trackWidth / 2, 0, 0}, {0, 12}, pal::Gold, 6));
  // Zero when there is no GameUtility; the popup is then built without ticks or end labels.
  const size_t steps = g ? g->betOptions.size() : 0;
  // Ticks are spread from end to end: five stakes give -300, -150, 0, 150 and 300. The test for
  // more than one keeps steps - 1 from being zero in the division.
  for (size_t i = 0; steps > 1 && i < steps; ++i)
    Deco(Box(sliderNode, "Tick" + std::to_string(i),
             {-trackWidth / 2 + trackWidth * static_cast<float>(i) / static_cast<float>(steps - 1), -22, 0}, {3, 10},
             kHairline, 1));
  // Added after track, fill and ticks so that it lies over them. It starts at the left end, like
  // the empty fill, until SliderView's first update places both.
  Node* knob = Art(sliderNode, "Handle", Cached("LobbyKnob", [] { return DrawSliderKnob(64); }),
                   {-trackWidth / 2, 0, 0}, {52, 52});
  auto* view = sliderNode->AddComponent<SliderView>();
  view->fill = fill;
  view->knob = knob;
  // A count above zero also proves that `g` is not null and that front() and back() exist. The
  // captions are right only if betOptions runs from lowest to highest.
  if (steps > 0) {
    Label(popup, "Low", GameUtility::FormatNumber(g->betOptions.front()), 18, {-trackWidth / 2, -62, 0}, {140, 24},
          pal::Muted);
    Label(popup, "High", GameUtility::FormatNumber(g->betOptions.back()), 18, {trackWidth / 2, -62, 0}, {140, 24},
          pal::Muted);
  }
  script->betSlider = sliderNode;

  Node* play = Picture(popup, "play", Cached("LobbyPlayFace", [] { return DrawPlayNowFace(280, 88); }),
                       {0, -150, 0}, {280, 88});
  play->image()->preserveAspect = false;
  play->AddButton("play").onClick = [handler] { handler("play"); };
  Label(play, "Label", "Play", 38, {0, 4, 0}, {260, 50}, pal::ButtonText, TextAlign::Center, true);
  script->closeBtn = CloseButton(popup, {368, 50, 0}, handler);
  root->SetAsLastSibling();
  return root;
}

}  // namespace layouts
