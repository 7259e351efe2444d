#include "engine/input.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/engine.hpp"
#include "engine/internal.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {
struct PointerEvent {
  enum Kind { Down, Move, Up } kind;
  Vec2 pos;
  double time;
  PointerKind source = PointerKind::Touch;
};
struct KeyEvent {
  KeyCode key;
};
struct TextEvent {
  std::string text;
};
using Event = std::variant<PointerEvent, KeyEvent, TextEvent>;

// Where a key or some typed text went: to `owner` and what it holds, or, not covered, anywhere.
struct Route {
  Ref<Node> owner;
  bool covered = false;
};
struct KeyPress {
  KeyCode key;
  Route route;
};
struct Typed {
  std::string text;
  Route route;
};

struct State {
  std::deque<Event> queue;
  uint64_t queued = 0;  // every event ever queued
  bool down = false, up = false, held = false;
  Vec2 mouse;
  uint64_t keysDown = 0;  // one bit per KeyCode, which all fit: a quick no for most frames
  std::vector<KeyPress> presses;  // this frame's, in order
  std::vector<Typed> typed;       // this frame's
  // Where the characters typed by the keys delivered since the last other event begin in
  // `typed`, or -1: a text event next stands for them.
  long typingFrom = -1;
  // The press in progress.
  Ref<Node> pressHit, clickTarget, dragTarget;
  Vec2 pressPos, lastPos;
  bool dragging = false;
  // Nothing but the raycast has run since the press: see OnUp.
  bool pressHitCurrent = false;
  Ref<Node> focused;
  Ref<Node> hovered, pressed;
  uint64_t lookVersion = 0;
};
// At namespace scope, not inside S(): polling reads it several times a frame, and a local
// static pays its initialisation guard on every one. Nothing reads input before main.
State state;
State& S() { return state; }

uint64_t KeyBit(KeyCode k) {
  static_assert(static_cast<int>(KeyCode::Undo) < 64);
  auto i = static_cast<unsigned>(k);
  return i < 64 ? uint64_t{1} << i : 0;
}

static_assert(kPointerBit<IPointerDownHandler> == 1u && kPointerBit<IPointerClickHandler> == 4u &&
                  kPointerBit<IEndDragHandler> == 32u,
              "each pointer interface has a bit of its own, by its place in the list");

// An active, enabled behaviour implementing any of the interfaces in bits.
bool HasHandler(const Node* n, unsigned bits) {
  for (auto& b : n->behaviours())
    if ((b->pointerHandlers() & bits) && b->isActiveAndEnabled()) return true;
  return false;
}

template <class I, class F>
void CallHandlers(Node* n, F&& call) {
  std::vector<Ref<Behaviour>> refs;
  for (auto& b : n->behaviours())
    if (b->pointerHandlers() & kPointerBit<I>) refs.emplace_back(b.get());
  for (auto& r : refs)
    if (Behaviour* b = r.get(); b && b->isActiveAndEnabled())
      if (auto* i = static_cast<I*>(b->pointerInterface(kPointerBit<I>))) call(*i);
}

template <class I>
Node* FindUp(Node* n) {
  for (; n && n->parent(); n = n->parent())
    if (HasHandler(n, kPointerBit<I>)) return n;
  return nullptr;
}

Node* FindClickTarget(Node* n) {
  for (; n && n->parent(); n = n->parent())
    if (n->button() || n->inputField() || HasHandler(n, kPointerBit<IPointerClickHandler>)) return n;
  return nullptr;
}

Node* FindDragTarget(Node* n) {
  for (; n && n->parent(); n = n->parent())
    if (n->slider() || n->scrollbar() ||
        HasHandler(n, kPointerBit<IBeginDragHandler> | kPointerBit<IDragHandler> | kPointerBit<IEndDragHandler>))
      return n;
  return nullptr;
}

// Walks against drawing order (children above their parent, later siblings above earlier ones),
// so the first hit is the topmost and the walk ends there; each node's world transform is
// built once from its parent's.
bool RaycastInto(Node& n, Vec2 p, const Affine& parentWorld, Node*& hit) {
  if (!n.activeSelf() || n.IsDestroying()) return false;
  auto& children = n.children();
  bool target = n.parent() && n.IsRaycastTarget();
  if (children.empty() && !target) return false;  // most leaves are captions and pictures
  Affine world = n.parent() ? parentWorld * n.LocalMatrix() : n.LocalMatrix();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (RaycastInto(**it, p, world, hit)) return true;
  if (!target) return false;
  Affine inv;
  if (!world.Invert(inv)) return false;
  Vec2 l = inv.Apply(p);
  float x0 = -n.pivot.x * n.size.x, y0 = -n.pivot.y * n.size.y;
  if (l.x >= x0 && l.x <= x0 + n.size.x && l.y >= y0 && l.y <= y0 + n.size.y) {
    hit = &n;
    return true;
  }
  return false;
}

float LocalFraction(Node& n, Vec2 p) {
  Affine inv;
  if (!n.WorldMatrix().Invert(inv)) return 0;
  Vec2 l = inv.Apply(p);
  float x0 = -n.pivot.x * n.size.x;
  return n.size.x > 0 ? std::clamp((l.x - x0) / n.size.x, 0.0f, 1.0f) : 0.0f;
}

void DragValue(Node& n, Vec2 p) {
  float f = LocalFraction(n, p);
  if (auto* s = n.slider(); s && s->interactable) s->SetValue(s->minValue + f * (s->maxValue - s->minValue));
  if (auto* sb = n.scrollbar(); sb && sb->interactable) sb->SetValue(f);
}

void Focus(Node* n) {
  auto& s = S();
  Node* old = s.focused.get();
  if (old == n) return;
  if (old && old->inputField()) {
    old->inputField()->focused = false;
    if (old->inputField()->onEndEdit) old->inputField()->onEndEdit(old->inputField()->text);
  }
  s.focused = n;
  if (n && n->inputField()) n->inputField()->focused = true;
}

void SetLook(Ref<Node>& slot, Node* n) {
  if (slot.get() == n) return;
  slot = n;
  ++S().lookVersion;
}

PointerEventData MakeData(const PointerEvent& e) {
  auto& s = S();
  PointerEventData d;
  d.position = e.pos;
  d.pressPosition = s.pressPos;
  d.delta = e.pos - s.lastPos;
  d.clickTime = e.time;
  d.pointerPress = s.clickTarget;
  d.kind = e.source;
  return d;
}

void OnDown(const PointerEvent& e) {
  auto& s = S();
  s.down = s.held = true;
  s.mouse = s.pressPos = s.lastPos = e.pos;
  s.dragging = false;
  Node* hit = Input::Raycast(e.pos);
  s.pressHit = hit;
  s.clickTarget = FindClickTarget(hit);
  s.dragTarget = FindDragTarget(hit);
  SetLook(s.pressed, s.clickTarget.get());
  SetLook(s.hovered, nullptr);
  detail::FocusFollowsPointer(s.clickTarget.get());
  auto d = MakeData(e);
  bool quiet = true;  // no game code has run since the raycast
  if (Node* h = FindUp<IPointerDownHandler>(hit)) {
    CallHandlers<IPointerDownHandler>(h, [&](auto& i) { i.OnPointerDown(d); });
    quiet = false;
  }
  if (Node* t = s.dragTarget.get(); t && (t->slider() || t->scrollbar())) {
    DragValue(*t, e.pos);
    quiet = false;
  }
  s.pressHitCurrent = quiet;
}

void OnMove(const PointerEvent& e) {
  auto& s = S();
  s.mouse = e.pos;
  if (!s.held) {
    // Only a mouse hovers; a finger that moves without pressing is not there.
    SetLook(s.hovered, e.source == PointerKind::Mouse ? FindClickTarget(Input::Raycast(e.pos)) : nullptr);
    return;
  }
  auto d = MakeData(e);
  Node* t = s.dragTarget.get();
  if (!s.dragging && (e.pos - s.pressPos).Length() > Input::dragThreshold && t) {
    s.dragging = true;
    s.clickTarget.reset();  // a drag is never also a click
    SetLook(s.pressed, nullptr);
    CallHandlers<IBeginDragHandler>(t, [&](auto& i) { i.OnBeginDrag(d); });
  }
  // A press looks pressed only while the pointer is still over what it pressed, as a release
  // there is what clicks it.
  if (!s.dragging && s.clickTarget)
    SetLook(s.pressed, FindClickTarget(Input::Raycast(e.pos)) == s.clickTarget.get() ? s.clickTarget.get() : nullptr);
  if (s.dragging && (t = s.dragTarget.get())) {
    if (t->slider() || t->scrollbar()) DragValue(*t, e.pos);
    CallHandlers<IDragHandler>(t, [&](auto& i) { i.OnDrag(d); });
  }
  s.lastPos = e.pos;
}

// hitCurrent: this release comes straight after its press in one delivery, and nothing but the
// press's raycast has run in between.
void OnUp(const PointerEvent& e, bool hitCurrent = false) {
  auto& s = S();
  if (!s.held) return;
  if ((e.pos - s.lastPos).Length() > 0) {
    OnMove({PointerEvent::Move, e.pos, e.time, e.source});
    hitCurrent = false;
  }
  s.up = true;
  s.held = false;
  s.mouse = e.pos;
  auto d = MakeData(e);
  if (Node* h = FindUp<IPointerUpHandler>(s.pressHit.get())) {
    CallHandlers<IPointerUpHandler>(h, [&](auto& i) { i.OnPointerUp(d); });
    hitCurrent = false;
  }
  // Only game code can move, hide, add or destroy nodes, so while none has run the tree is as
  // the press found it, and so is what lies under the same point. A tap is nearly always that.
  auto hitNow = [&] { return hitCurrent && e.pos == s.pressPos ? s.pressHit.get() : Input::Raycast(e.pos); };
  if (s.dragging) {
    if (Node* t = s.dragTarget.get()) CallHandlers<IEndDragHandler>(t, [&](auto& i) { i.OnEndDrag(d); });
  } else if (Node* t = s.clickTarget.get(); t && FindClickTarget(hitNow()) == t) {
    if (t->inputField()) {
      if (t->inputField()->interactable) Focus(t);
    } else {
      Focus(nullptr);
    }
    if (auto* b = t->button(); b && b->interactable && b->onClick) {
      auto fn = b->onClick;  // the handler may destroy the button
      fn();
    }
    if (Node* again = s.clickTarget.get())
      CallHandlers<IPointerClickHandler>(again, [&](auto& i) { i.OnPointerClick(d); });
  } else if (!s.clickTarget) {
    Focus(nullptr);
  }
  s.dragging = false;
  s.pressHit.reset();
  s.clickTarget.reset();
  s.dragTarget.reset();
  SetLook(s.pressed, nullptr);
  // The mouse stays where it let go, over whatever is there now.
  SetLook(s.hovered, e.source == PointerKind::Mouse ? FindClickTarget(Input::Raycast(e.pos)) : nullptr);
}

// The last drawn active cover in n's subtree: children are drawn above their parent, later
// siblings above earlier ones.
Node* TopCoverIn(Node& n) {
  if (!n.activeSelf() || n.IsDestroying()) return nullptr;
  auto& children = n.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (Node* c = TopCoverIn(**it)) return c;
  return n.takesAllInput ? &n : nullptr;
}

Route RouteNow() {
  // What is kept across loads is drawn after the scene, so it lies on top.
  Node* top = TopCoverIn(Engine::PersistentRoot());
  if (!top) top = TopCoverIn(Engine::SceneRoot());
  return {Ref<Node>(top), top != nullptr};
}

bool Reaches(const Route& r, const Node* reader) {
  if (!r.covered) return true;
  for (const Node* n = reader; n; n = n->parent())
    if (n == r.owner.get()) return true;
  return false;  // beneath the cover, or the cover has gone since
}

// The focused field, when it lies where the route goes: it takes what is typed.
Node* FieldFor(const Route& r) {
  Node* f = S().focused.get();
  return f && f->inputField() && f->activeInHierarchy() && Reaches(r, f) ? f : nullptr;
}

char TypedBy(KeyCode k) {
  const int i = static_cast<int>(k);
  if (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9) return static_cast<char>('0' + (i - static_cast<int>(KeyCode::Alpha0)));
  if (k >= KeyCode::A && k <= KeyCode::Z) return static_cast<char>('a' + (i - static_cast<int>(KeyCode::A)));
  return k == KeyCode::Space ? ' ' : '\0';
}

void OnKey(KeyCode k) {
  auto& s = S();
  s.keysDown |= KeyBit(k);
  Route route = RouteNow();
  const char typed = TypedBy(k);
  Node* f = FieldFor(route);
  // A field being typed in takes the keys that edit it: they are not shortcuts meanwhile.
  if (f && (typed || k == KeyCode::Backspace || k == KeyCode::Return))
    route = {Ref<Node>(f), true};
  else if (detail::FocusTakesKey(k, route.covered ? route.owner.get() : nullptr)) {
    s.typingFrom = -1;
    return;  // it moved or pressed the focus: no reader's any more
  }
  s.presses.push_back({k, route});
  if (typed) {
    if (s.typingFrom < 0) s.typingFrom = static_cast<long>(s.typed.size());
    s.typed.push_back({std::string(1, typed), route});
  } else {
    s.typingFrom = -1;
  }
  if (!f) return;
  if (k == KeyCode::Backspace) f->inputField()->Backspace();
  if (k == KeyCode::Return) Focus(nullptr);
}

void OnText(const std::string& t) {
  auto& s = S();
  Route route = RouteNow();
  if (Node* f = FieldFor(route)) {
    f->inputField()->Append(t);
    route = {Ref<Node>(f), true};
  }
  // A desktop sends a key that types and then its text: the text is what the keys typed (the
  // layout's own character, a shifted one), not more of it.
  if (s.typingFrom >= 0) s.typed.resize(static_cast<size_t>(s.typingFrom));
  s.typingFrom = -1;
  s.typed.push_back({t, route});
}

}  // namespace

namespace detail {
Node* TopCover() { return RouteNow().owner.get(); }

bool IsControl(const Node& n) {
  return n.button() || n.inputField() || n.slider() || n.scrollbar() || HasHandler(&n, kPointerBit<IPointerClickHandler>);
}

bool AnswersPress(const Node& n) {
  if (n.button() && n.button()->onClick) return true;
  for (auto& b : n.behaviours())
    if ((b->pointerHandlers() & kPointerBit<IPointerClickHandler>) && b->isActiveAndEnabled())
      if (auto* i = static_cast<IPointerClickHandler*>(b->pointerInterface(kPointerBit<IPointerClickHandler>));
          i && i->AnswersClick())
        return true;
  return false;
}

void EditField(Node* field) { Focus(field && field->inputField() ? field : nullptr); }

void ClickWithKeys(Node& n) {
  if (n.inputField()) {
    if (n.inputField()->interactable) Focus(&n);
    return;
  }
  Focus(nullptr);
  Ref<Node> self(&n);
  if (auto* b = n.button(); b && b->interactable && b->onClick) {
    auto fn = b->onClick;  // the handler may destroy the button
    fn();
  }
  PointerEventData d;
  if (Node* again = self.get()) {
    d.position = d.pressPosition = again->WorldCentre();
    d.clickTime = Time::realtimeSinceStartup;
    d.pointerPress = self;
    d.kind = PointerKind::Mouse;  // as deliberate as a mouse's click
    CallHandlers<IPointerClickHandler>(again, [&](auto& i) { i.OnPointerClick(d); });
  }
}
}  // namespace detail

namespace {
struct KeyNameEntry {
  KeyCode key;
  const char* name;
};
constexpr KeyNameEntry kKeyNames[] = {
    {KeyCode::Escape, "escape"}, {KeyCode::Return, "return"}, {KeyCode::Space, "space"},
    {KeyCode::Backspace, "backspace"}, {KeyCode::Tab, "tab"}, {KeyCode::Left, "left"},
    {KeyCode::Right, "right"}, {KeyCode::Up, "up"}, {KeyCode::Down, "down"}, {KeyCode::F11, "f11"},
    {KeyCode::BackTab, "shift+tab"}, {KeyCode::Undo, "ctrl+z"},
};
}  // namespace

KeyCode KeyFromName(const std::string& raw) {
  std::string name;
  for (char c : raw) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "enter") return KeyCode::Return;
  if (name == "back" || name == "esc") return KeyCode::Escape;
  if (name == "backtab") return KeyCode::BackTab;
  for (auto& e : kKeyNames)
    if (name == e.name) return e.key;
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'a'));
  return KeyCode::None;
}

const char* KeyName(KeyCode key) {
  static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                  "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
  for (auto& e : kKeyNames)
    if (e.key == key) return e.name;
  int k = static_cast<int>(key);
  if (k >= static_cast<int>(KeyCode::Alpha0) && k <= static_cast<int>(KeyCode::Alpha9))
    return digits[k - static_cast<int>(KeyCode::Alpha0)];
  if (k >= static_cast<int>(KeyCode::A) && k <= static_cast<int>(KeyCode::Z)) return letters[k - static_cast<int>(KeyCode::A)];
  return "none";
}

namespace Input {

bool GetMouseButtonDown(int button) { return button == 0 && S().down; }
bool GetMouseButtonUp(int button) { return button == 0 && S().up; }
bool GetMouseButton(int button) { return button == 0 && S().held; }
Vec2 mousePosition() { return S().mouse; }
bool GetKeyDown(KeyCode key, const Node& reader) {
  auto& s = S();
  if ((s.keysDown & KeyBit(key)) == 0) return false;
  for (const KeyPress& p : s.presses)
    if (p.key == key && Reaches(p.route, &reader)) return true;
  return false;
}
bool GetKeyDown(KeyCode key) {
  auto& s = S();
  if ((s.keysDown & KeyBit(key)) == 0) return false;
  for (const KeyPress& p : s.presses)
    if (p.key == key && !p.route.covered) return true;
  return false;
}
std::string TypedText(const Node& reader) {
  std::string out;
  for (const Typed& t : S().typed)
    if (Reaches(t.route, &reader)) out += t.text;
  return out;
}
bool AnyKeyDown() { return S().keysDown != 0 || !S().typed.empty(); }

Node* Hovered() {
  Node* n = S().hovered.get();
  return n && n->activeInHierarchy() ? n : nullptr;
}
Node* Pressed() {
  Node* n = S().pressed.get();
  return n && n->activeInHierarchy() ? n : nullptr;
}
uint64_t PointerLookVersion() { return S().lookVersion; }

void QueuePointerDown(Vec2 p, double t, PointerKind k) {
  ++S().queued;
  S().queue.push_back(PointerEvent{PointerEvent::Down, p, t, k});
}
void QueuePointerMove(Vec2 p, double t, PointerKind k) {
  ++S().queued;
  S().queue.push_back(PointerEvent{PointerEvent::Move, p, t, k});
}
void QueuePointerUp(Vec2 p, double t, PointerKind k) {
  ++S().queued;
  S().queue.push_back(PointerEvent{PointerEvent::Up, p, t, k});
}
void QueueKey(KeyCode key) {
  if (key == KeyCode::None) return;
  ++S().queued;
  S().queue.push_back(KeyEvent{key});
}
void QueueText(const std::string& utf8) {
  ++S().queued;
  S().queue.push_back(TextEvent{utf8});
}
uint64_t EventsQueued() { return S().queued; }
bool HasPending() { return !S().queue.empty(); }

Node* Raycast(Vec2 p) {
  // What is kept across loads is drawn after the scene, so it lies on top.
  Node* hit = nullptr;
  if (!RaycastInto(Engine::PersistentRoot(), p, Affine{}, hit)) RaycastInto(Engine::SceneRoot(), p, Affine{}, hit);
  return hit;
}

Node* FocusedField() { return S().focused.get(); }

void DeliverQueued() {
  auto& s = S();
  s.down = s.up = false;
  s.keysDown = 0;
  s.presses.clear();
  s.typed.clear();
  s.typingFrom = -1;
  s.pressHitCurrent = false;  // a press from an earlier frame: the game has run since
  while (!s.queue.empty()) {
    // A scene loaded since the last frame, or what the events before this one built or woke,
    // is set up by its Start before the event can reach it.
    if (detail::StartBeforeInput()) s.pressHitCurrent = false;
    Event e = std::move(s.queue.front());
    s.queue.pop_front();
    const bool afterQuietPress = s.pressHitCurrent;
    s.pressHitCurrent = false;
    if (auto* p = std::get_if<PointerEvent>(&e)) {
      s.typingFrom = -1;
      if (p->kind == PointerEvent::Down) {
        if (s.held) OnUp({PointerEvent::Up, s.lastPos, p->time, p->source});  // a lost release
        OnDown(*p);
      } else if (p->kind == PointerEvent::Move) {
        OnMove(*p);
      } else {
        OnUp(*p, afterQuietPress);
      }
    } else if (auto* k = std::get_if<KeyEvent>(&e)) {
      OnKey(k->key);
    } else if (auto* t = std::get_if<TextEvent>(&e)) {
      OnText(t->text);
    }
  }
}

void Reset() {
  S() = State{};
  detail::ResetFocus();
}

}  // namespace Input
}  // namespace engine
