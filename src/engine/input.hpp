#pragma once
// Pointer and key input. The host queues raw events (canvas coordinates, timestamps in real
// seconds); the frame delivers them as clicks, drags and per-frame polling flags.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/object.hpp"
#include "engine/types.hpp"

namespace engine {

class Behaviour;
class Node;

enum class KeyCode {
  None, Escape, Return, Space, Backspace, Tab, Left, Right, Up, Down, F11,
  BackTab,  // Tab with Shift held: the focus goes the other way
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Undo,  // Z with Ctrl held: takes a move back where a table allows it
};
// "escape", "p", "7", "left", "shift+tab" … ; KeyCode::None for an unknown name.
KeyCode KeyFromName(const std::string& name);
const char* KeyName(KeyCode key);

// Where a pointer event came from: a mouse can hover and its clicks are deliberate, a finger
// only touches.
enum class PointerKind { Touch, Mouse };

struct PointerEventData {
  Vec2 position;
  Vec2 pressPosition;
  Vec2 delta;
  double clickTime = 0;  // the event's own timestamp, real seconds
  Ref<Node> pointerPress;
  PointerKind kind = PointerKind::Touch;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
  // Whether a click now would do anything: the keyboard's focus passes over what would not (a
  // card that may not be touched, one lying face down).
  virtual bool AnswersClick() const { return true; }
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

// Behaviour::pointerInterface for a behaviour of type T: the interface I, turned into void* from
// that interface's own pointer (so a static_cast back is exact), or null. Worked out from the
// type, so handing an event to a handler needs no dynamic_cast across the hierarchy.
template <class T, class I>
void* PointerInterfaceAs(T* t) {
  if constexpr (std::is_base_of_v<I, T>)
    return static_cast<I*>(t);
  else
    return nullptr;
}

namespace detail {
// How many of I... come before J.
template <class J, class... I>
constexpr unsigned PlaceIn() {
  unsigned place = 0;
  (void)((std::is_same_v<J, I> ? false : (++place, true)) && ...);
  return place;
}
// The interfaces a behaviour can handle pointer events through, each a bit of
// Behaviour::pointerHandlers() by its place in the list, so delivery can look for a handler up
// a long chain of ancestors without a cast per behaviour.
template <class... I>
struct PointerInterfaceList {
  template <class J>
  static constexpr unsigned kBit = 1u << PlaceIn<J, I...>();
  template <class T>
  static constexpr unsigned BitsOf() {
    return ((std::is_base_of_v<I, T> ? kBit<I> : 0u) | ...);
  }
  template <class T>
  static void* InterfaceOf(Behaviour* b, unsigned bit) {
    T* t = static_cast<T*>(b);
    void* found = nullptr;
    (void)((bit == kBit<I> ? (found = PointerInterfaceAs<T, I>(t), true) : false) || ...);
    return found;
  }
};
using PointerInterfaces = PointerInterfaceList<IPointerDownHandler, IPointerUpHandler, IPointerClickHandler,
                                               IBeginDragHandler, IDragHandler, IEndDragHandler>;
}  // namespace detail

template <class I>
inline constexpr unsigned kPointerBit = detail::PointerInterfaces::kBit<I>;
template <class T>
constexpr unsigned PointerHandlersOf() {
  return detail::PointerInterfaces::BitsOf<T>();
}
template <class T>
void* PointerInterfaceOf(Behaviour* b, unsigned bit) {
  return detail::PointerInterfaces::InterfaceOf<T>(b, bit);
}

namespace Input {
// Polling, valid for the frame that delivered the event.
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetMouseButton(int button);
Vec2 mousePosition();
// Keys and typed text go where the user sees them going, decided as each is delivered: to the
// topmost cover up at that moment (the last drawn active node that takes all input), and to a
// text field in focus under it for the keys that type (Backspace and Return too); with neither,
// to the whole screen. A reader asks for itself: the key is its own when it is the node the key
// went to or lies inside it. So one Return answers the dialog on top, never the lobby or the
// popup beneath, and a key pressed while an advert is up is the advert's alone.
bool GetKeyDown(KeyCode key, const Node& reader);
// The same for a reader beneath every cover: the key went down and nothing took it.
bool GetKeyDown(KeyCode key);
// The characters typed this frame that are the reader's, in the order typed: from text events
// (a word typed or pasted at once, a layout's own digits) and from keys that type (digits,
// letters, space). A key's own text event, just after it, stands for what the key typed.
std::string TypedText(const Node& reader);
// Any key or typed text this frame, whoever it is for: lets a per-frame check skip its keys on
// the many frames without one.
bool AnyKeyDown();
inline bool multiTouchEnabled = false;
inline float dragThreshold = 10.0f;  // canvas units before a press becomes a drag

// What the pointer is over and what it holds down, for the look of buttons and cards. The
// hovered node is the click target under a mouse that is not pressing (never set by touch);
// the pressed one is the click target of the press in progress until it becomes a drag.
Node* Hovered();
Node* Pressed();
// Counts changes of Hovered() and Pressed(): a look that only changes with them needs no work,
// and a host that draws only when something changed redraws when it moves.
uint64_t PointerLookVersion();

// Host side.
void QueuePointerDown(Vec2 canvasPos, double timestamp, PointerKind kind = PointerKind::Touch);
void QueuePointerMove(Vec2 canvasPos, double timestamp, PointerKind kind = PointerKind::Touch);
void QueuePointerUp(Vec2 canvasPos, double timestamp, PointerKind kind = PointerKind::Touch);
void QueueKey(KeyCode key);
void QueueText(const std::string& utf8);
bool HasPending();
// Counts the events queued so far (pointer, key, text): a change means the user did something.
uint64_t EventsQueued();

// The topmost active node that pointer input would hit at a canvas point.
Node* Raycast(Vec2 canvasPos);
Node* FocusedField();

// The keyboard's focus (engine/focus.cpp). The stops are what a user could see and click on the
// screen on top: an active, interactable button that a press would do something with, text
// field or slider, large enough to see, on the canvas and not lying under something else,
// inside the topmost cover (anywhere when nothing covers the screen); a node marked `keyArea`
// is one stop for all it holds. Tab and Shift+Tab go through them in reading order (rows from
// the top, each row from the left) and wrap at the ends; an arrow goes to the nearest stop that
// way (or, with none that way, on along the order), and on a slider Left and Right move its
// value. Return and Space press the focused stop as a click would. A key that moved or pressed
// the focus reaches no reader; with no focus shown, or the focus on a key area, the keys go on
// to the screen's own readers as before (a default answer on Return, a key area's arrows). The
// focus shows from the first key that moves it until a pointer goes down, and each cover keeps
// its own: the lobby's focus is back once the popup over it has gone.
// The focused stop while the focus shows, or null: what the ring is drawn around.
Node* Focused();
// Where the focus ring goes: the stop's rectangle on the canvas (a key area's is the one round
// what it holds), the corner radius its own picture has, and how opaque it is drawn.
struct FocusFrame {
  Vec2 centre, halfSize;
  float radius = 0;
  float opacity = 1;
};
bool FocusedFrame(FocusFrame& out);

// Internal to the runtime.
void DeliverQueued();
void Reset();
}  // namespace Input

}  // namespace engine
