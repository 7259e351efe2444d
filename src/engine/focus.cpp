// The keyboard's focus: which control Tab, the arrows, Return and Space act on (see
// Input::Focused). Worked out afresh from the tree at each key, so a screen never lists its
// controls: whatever a user could see and click is a stop, whatever covers it is not.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/internal.hpp"
#include "engine/node.hpp"

namespace engine {

namespace {

constexpr float kCanvasHalfWidth = 640, kCanvasHalfHeight = 360;
// Narrower than this, or fainter, a control is not seen.
constexpr float kSmallest = 4;
constexpr float kFaintest = 0.05f;
// How far inside its corners a control is tried when something lies over its centre.
constexpr float kCornerInset = 12;
// Covers rarely stack deeper than a popup over a popup over the lobby.
constexpr size_t kTrailLength = 16;

struct Stop {
  Node* node;
  Vec2 centre, half;
  int row = 0;
};

struct FocusState {
  // The last focused stop of each cover (or of the uncovered screen), the newest last.
  std::vector<Ref<Node>> trail;
  bool shown = false;
};
FocusState focus;

bool Inside(const Node* n, const Node* root) {
  for (; n; n = n->parent())
    if (n == root) return true;
  return false;
}

// A node is the business of the keys delivered under `cover` when it lies inside it, or when
// nothing covers the screen.
bool InScope(const Node* n, const Node* cover) { return !cover || Inside(n, cover); }

// A control that would answer a press.
bool Pressable(const Node& n) {
  return (n.button() && n.button()->interactable && detail::AnswersPress(n)) ||
         (n.inputField() && n.inputField()->interactable) || (n.slider() && n.slider()->interactable);
}

void Grow(Vec2 c, Vec2 half, Vec2& lo, Vec2& hi, bool& any) {
  const Vec2 a{c.x - half.x, c.y - half.y}, b{c.x + half.x, c.y + half.y};
  if (!any) {
    lo = a;
    hi = b;
    any = true;
    return;
  }
  lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
  hi = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
}

Vec2 HalfSizeOf(const Node& n) {
  const Vec2 scale = n.WorldScale();
  return {std::fabs(n.size.x * scale.x) / 2, std::fabs(n.size.y * scale.y) / 2};
}

// What a key area shows: the pictures it holds, all together.
void AreaBounds(const Node& n, Vec2& lo, Vec2& hi, bool& any) {
  for (auto& c : n.children()) {
    if (!c->activeSelf() || c->IsDestroying()) continue;
    if ((c->image() || c->rawImage()) && c->size.x > 0 && c->size.y > 0) Grow(c->WorldCentre(), HalfSizeOf(*c), lo, hi, any);
    AreaBounds(*c, lo, hi, any);
  }
}

// The stop's rectangle on the canvas; false when it shows nothing.
bool RectOf(const Node& n, Vec2& centre, Vec2& half) {
  if (!n.keyArea) {
    centre = n.WorldCentre();
    half = HalfSizeOf(n);
    return true;
  }
  Vec2 lo, hi;
  bool any = false;
  AreaBounds(n, lo, hi, any);
  if (!any) return false;
  centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
  half = {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2};
  return true;
}

bool OnCanvas(Vec2 p) { return std::fabs(p.x) < kCanvasHalfWidth && std::fabs(p.y) < kCanvasHalfHeight; }

// A pointer at p would reach n: the first control at or above what it hits is n.
bool ReachedAt(const Node& n, Vec2 p) {
  for (Node* t = Input::Raycast(p); t; t = t->parent()) {
    if (t == &n) return true;
    if (detail::IsControl(*t)) return false;
  }
  return false;
}

// A click could reach it: at its centre, or, where something lies over that (the panel on a
// backdrop that dismisses it), near one of its corners on the canvas.
bool Reachable(const Node& n, Vec2 c, Vec2 half) {
  if (ReachedAt(n, c)) return true;
  const float ix = std::max(0.0f, half.x - kCornerInset), iy = std::max(0.0f, half.y - kCornerInset);
  const float mx = kCanvasHalfWidth - kCornerInset, my = kCanvasHalfHeight - kCornerInset;
  for (Vec2 corner : {Vec2{-ix, iy}, Vec2{ix, iy}, Vec2{-ix, -iy}, Vec2{ix, -iy}}) {
    const Vec2 p{std::clamp(c.x + corner.x, -mx, mx), std::clamp(c.y + corner.y, -my, my)};
    if (ReachedAt(n, p)) return true;
  }
  return false;
}

// Whether n is a stop now, and where.
bool AsStop(Node& n, Stop& out) {
  if (!n.activeInHierarchy() || n.IsDestroying() || !(n.keyArea || Pressable(n))) return false;
  Vec2 c, half;
  if (!RectOf(n, c, half)) return false;
  if (half.x * 2 < kSmallest || half.y * 2 < kSmallest || !OnCanvas(c) || n.WorldOpacity() < kFaintest) return false;
  // A key area takes its keys whatever lies over it: its own behaviours decide what they mean.
  if (!n.keyArea && !Reachable(n, c, half)) return false;
  out = {&n, c, half};
  return true;
}

void Collect(Node& n, std::vector<Stop>& out) {
  if (!n.activeSelf() || n.IsDestroying()) return;
  Stop s{};
  if (n.parent() && AsStop(n, s)) out.push_back(s);
  if (n.keyArea) return;
  for (auto& c : n.children()) Collect(*c, out);
}

// Rows from the top, each from the left. Two stops share a row when each one's centre lies
// within the other's height, counted from the first of the row.
void ReadingOrder(std::vector<Stop>& stops) {
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.centre.y > b.centre.y; });
  size_t first = 0;
  int row = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    const Stop& f = stops[first];
    if (i > 0 && std::fabs(stops[i].centre.y - f.centre.y) > std::min(f.half.y, stops[i].half.y)) {
      ++row;
      first = i;
    }
    stops[i].row = row;
  }
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
    return a.row != b.row ? a.row < b.row : a.centre.x < b.centre.x;
  });
}

std::vector<Stop> StopsUnder(Node* cover) {
  std::vector<Stop> stops;
  if (cover) {
    Collect(*cover, stops);
  } else {
    Collect(Engine::PersistentRoot(), stops);
    Collect(Engine::SceneRoot(), stops);
  }
  ReadingOrder(stops);
  return stops;
}

// The newest entry of the trail that lies under `cover` and is a stop now, or null. One that
// is no stop any more (the menu's, slid away with it; a bid's, made) gives way to the one before.
Node* RememberedIn(Node* cover) {
  Stop s{};
  for (auto it = focus.trail.rbegin(); it != focus.trail.rend(); ++it)
    if (Node* n = it->get(); n && InScope(n, cover) && AsStop(*n, s)) return n;
  return nullptr;
}

int IndexOf(const std::vector<Stop>& stops, const Node* n) {
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i].node == n) return static_cast<int>(i);
  return -1;
}

void Remember(Node* n, Node* cover) {
  std::erase_if(focus.trail, [cover](const Ref<Node>& r) { return !r || InScope(r.get(), cover); });
  focus.trail.emplace_back(n);
  if (focus.trail.size() > kTrailLength) focus.trail.erase(focus.trail.begin());
}

// The nearest stop from `from` in the arrow's direction: those in line with it (overlapping it
// across the direction) before those only within 45 degrees of it; with none that way, the
// next or the previous in reading order.
int Toward(const std::vector<Stop>& stops, int from, KeyCode key) {
  const int n = static_cast<int>(stops.size());
  const bool horizontal = key == KeyCode::Left || key == KeyCode::Right;
  const float sign = key == KeyCode::Right || key == KeyCode::Up ? 1.0f : -1.0f;
  const Stop& f = stops[static_cast<size_t>(from)];
  int best = -1;
  float bestScore = 0;
  for (int i = 0; i < n; ++i) {
    if (i == from) continue;
    const Stop& s = stops[static_cast<size_t>(i)];
    const float dx = s.centre.x - f.centre.x, dy = s.centre.y - f.centre.y;
    const float along = sign * (horizontal ? dx : dy);
    if (along <= 1) continue;
    const float across = std::fabs(horizontal ? dy : dx);
    const bool inLine = across < (horizontal ? f.half.y + s.half.y : f.half.x + s.half.x);
    if (!inLine && across > along) continue;  // more beside than that way
    // Farther than the canvas is wide, so anything in line comes first.
    const float score = along + (inLine ? 0 : 2 * across + 4 * kCanvasHalfWidth);
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  if (best >= 0) return best;
  return sign * (horizontal ? 1 : -1) > 0 ? (from + 1) % n : (from + n - 1) % n;
}

void MoveTo(Node* n, Node* cover) {
  if (Node* editing = Input::FocusedField(); editing && editing != n) detail::EditField(nullptr);
  Remember(n, cover);
  focus.shown = true;
  if (n->inputField()) detail::EditField(n);
}

bool IsArrow(KeyCode k) { return k == KeyCode::Left || k == KeyCode::Right || k == KeyCode::Up || k == KeyCode::Down; }

}  // namespace

namespace detail {

bool FocusTakesKey(KeyCode key, Node* cover) {
  const bool press = key == KeyCode::Return || key == KeyCode::Space;
  if (!press && !IsArrow(key) && key != KeyCode::Tab && key != KeyCode::BackTab) return false;
  std::vector<Stop> stops = StopsUnder(cover);
  const int at = IndexOf(stops, RememberedIn(cover));
  int area = -1;
  for (size_t i = 0; i < stops.size() && area < 0; ++i)
    if (stops[i].node->keyArea) area = static_cast<int>(i);
  Node* current = at >= 0 ? stops[static_cast<size_t>(at)].node : nullptr;

  if (press) {
    if (!focus.shown || !current || current->keyArea || current->slider()) return false;
    ClickWithKeys(*current);
    return true;
  }
  if (IsArrow(key)) {
    // A key area's arrows are its own while it has the focus, or no focus shows.
    if (area >= 0 && (!focus.shown || !current || current->keyArea)) return false;
    if (focus.shown && current && current->slider() && (key == KeyCode::Left || key == KeyCode::Right)) {
      ui::Slider& s = *current->slider();
      const float step = s.keyStep > 0 ? s.keyStep : s.wholeNumbers ? 1.0f : (s.maxValue - s.minValue) / 10;
      s.SetValue(s.value() + (key == KeyCode::Right ? step : -step));
      return true;
    }
  }
  if (stops.empty()) return false;
  const int n = static_cast<int>(stops.size());
  const int from = at >= 0 ? at : area;
  int next = 0;
  if (key == KeyCode::Tab)
    next = from < 0 ? 0 : (from + 1) % n;
  else if (key == KeyCode::BackTab)
    next = from < 0 ? n - 1 : (from + n - 1) % n;
  else if (from < 0)
    next = key == KeyCode::Down || key == KeyCode::Right ? 0 : n - 1;
  else
    next = Toward(stops, from, key);
  MoveTo(stops[static_cast<size_t>(next)].node, cover);
  return true;
}

void FocusFollowsPointer(Node* target) {
  focus.shown = false;
  // A click on a card of the hand is a click in the hand: the next Tab goes on from there.
  for (Node* t = target; t; t = t->parent())
    if (t->keyArea) {
      target = t;
      break;
    }
  if (!target || !(target->keyArea || Pressable(*target))) return;
  // What a pointer reaches lies in the topmost cover, the nearest one round it.
  Node* cover = target->parent();
  while (cover && !cover->takesAllInput) cover = cover->parent();
  Remember(target, cover);
}

void ResetFocus() { focus = FocusState{}; }

}  // namespace detail

namespace Input {

Node* Focused() {
  if (!focus.shown || focus.trail.empty()) return nullptr;
  return RememberedIn(detail::TopCover());
}

bool FocusedFrame(FocusFrame& out) {
  Node* n = Focused();
  if (!n || !RectOf(*n, out.centre, out.halfSize)) return false;
  const Vec2 scale = n->WorldScale();
  out.radius = n->image() ? n->image()->cornerRadius * std::min(std::fabs(scale.x), std::fabs(scale.y)) : 0;
  out.opacity = n->WorldOpacity();
  return true;
}

}  // namespace Input

}  // namespace engine
