#pragma once
// Pointer and key input. The host queues raw events (canvas coordinates, timestamps in real
// seconds); the frame delivers them as clicks, drags and per-frame polling flags.
#include <string>

#include "engine/object.hpp"
#include "engine/types.hpp"

namespace engine {

class Node;

enum class KeyCode {
  None, Escape, Return, Space, Backspace, Tab, Left, Right, Up, Down, F11,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
};
// "escape", "p", "7", "left" … ; KeyCode::None for an unknown name.
KeyCode KeyFromName(const std::string& name);
const char* KeyName(KeyCode key);

struct PointerEventData {
  Vec2 position;
  Vec2 pressPosition;
  Vec2 delta;
  double clickTime = 0;  // the event's own timestamp, real seconds
  Ref<Node> pointerPress;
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

namespace Input {
// Polling, valid for the frame that delivered the event.
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool GetMouseButton(int button);
Vec2 mousePosition();
bool GetKeyDown(KeyCode key);
bool AnyKeyDown();  // lets a per-frame check skip its keys on the many frames without one
inline bool multiTouchEnabled = false;
inline float dragThreshold = 10.0f;  // canvas units before a press becomes a drag

// Host side.
void QueuePointerDown(Vec2 canvasPos, double timestamp);
void QueuePointerMove(Vec2 canvasPos, double timestamp);
void QueuePointerUp(Vec2 canvasPos, double timestamp);
void QueueKey(KeyCode key);
void QueueText(const std::string& utf8);
bool HasPending();

// The topmost active node that pointer input would hit at a canvas point.
Node* Raycast(Vec2 canvasPos);
Node* FocusedField();

// Internal to the runtime.
void DeliverQueued();
void Reset();
}  // namespace Input

}  // namespace engine
