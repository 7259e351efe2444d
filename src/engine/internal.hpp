#pragma once
// Runtime internals shared by its source files; the game never includes this.
#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ease.hpp"
#include "engine/node.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/tween.hpp"

namespace engine {

class Node;
class Behaviour;

enum class Clock { Game, Real };

// Anything that fires at an instant of one of the clocks.
struct TimedTask {
  virtual ~TimedTask() = default;
  static constexpr int64_t kNoRepeat = -1;
  // Runs the task; returns the instant to fire again, or kNoRepeat.
  virtual int64_t Fire(int64_t due) = 0;
  bool cancelled = false;
  // Entries queued under an older generation are stale: moving a task to another instant
  // bumps this instead of allocating a fresh task.
  uint32_t generation = 0;
  // Entries in the timeline, and while there are any, the task's own owner: the entries are
  // plain pointers, so the heap moves them without touching a count.
  uint32_t queued = 0;
  std::shared_ptr<TimedTask> keep;
};

struct InvokeTask : TimedTask {
  Behaviour* owner = nullptr;  // valid while not cancelled: the owner cancels before it dies
  std::string name;
  std::function<void()> fn;
  int64_t repeat = 0;  // ticks; 0 for a single call
  Clock clock = Clock::Game;
  int64_t Fire(int64_t due) override;
};

struct RoutineState : TimedTask, std::enable_shared_from_this<RoutineState> {
  Behaviour* owner = nullptr;
  std::vector<Routine::Handle> stack;  // innermost sub-routine last
  bool running = false;
  bool finished = false;
  bool pushedChild = false;
  int64_t Fire(int64_t due) override;
  void DestroyFrames();
  ~RoutineState() override { DestroyFrames(); }
};

// Its own timeline entry: fires once to start (after any delay) and once to finish. States are
// recycled, never freed: a handle, a queued entry or a running-list slot keeps the `life` or
// `generation` it saw and reads as stale once the state has moved on, so none of them needs to
// own it, and none can dangle.
struct TweenState : TimedTask {
  // What the tween moves; None for a path or a plain value.
  enum class Property : uint8_t {
    None, Position, LocalPosition, LocalX, LocalY, Scale, ScaleX, ScaleY, Rotation, RotationZ, Opacity,
    ImageColor
  };
  // Set while the tween lives: a node ends its tweens before it goes.
  Node* node = nullptr;
  TweenState *prevOnNode = nullptr, *nextOnNode = nullptr;
  uint32_t life = 0;  // bumped when the tween ends
  Property property = Property::None;
  Tween::Values from{}, to{};
  bool fromGiven = false;
  std::vector<Vec3> path;  // a path tween interpolates along this instead
  int64_t duration = 0;
  int64_t delay = 0;
  int64_t createdAt = 0;
  int64_t startedAt = 0;
  int64_t appliedAt = -1;  // the instant of its clock it last took a value between its ends
  uint64_t startOrder = 0;  // its place among events at its start instant
  uint64_t madeAtRead = 0;  // the timeline's read count when it was made
  Clock clock = Clock::Game;
  Ease ease = Ease::OutExpo;
  std::function<void()> onStart, onComplete;
  std::function<void(float)> onUpdate;
  enum class Phase { Waiting, Running } phase = Phase::Waiting;  // an ended tween has no phase
  void Apply(float easedFraction);
  int64_t Fire(int64_t due) override;
};

// A tween as one life of its state.
struct TweenSlot {
  TweenState* state;
  uint32_t life;
  bool Live() const { return state->life == life; }
};

namespace detail {

struct Timeline {
  // Entries come up by instant, then in the order they were queued.
  static bool Earlier(int64_t due, uint64_t seq, int64_t otherDue, uint64_t otherSeq) {
    return due != otherDue ? due < otherDue : seq < otherSeq;
  }
  __extension__ using Key = unsigned __int128;
  struct Item {
    int64_t due;
    uint64_t seq;
    TimedTask* task;
    uint32_t generation;
    bool Stale() const { return task->cancelled || generation != task->generation; }
    // (instant, order) as one number: compared without a branch, as a heap does all the time.
    Key Order() const { return Key(uint64_t(due) ^ (uint64_t(1) << 63)) << 64 | seq; }
    bool operator>(const Item& o) const { return Order() > o.Order(); }
  };
  // A binary min-heap on a plain vector.
  struct Heap {
    std::vector<Item> items;
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    const Item& top() const { return items.front(); }
    void push(Item item) {
      items.push_back(item);
      std::push_heap(items.begin(), items.end(), std::greater<Item>{});
    }
    Item pop() {
      std::pop_heap(items.begin(), items.end(), std::greater<Item>{});
      Item item = items.back();
      items.pop_back();
      return item;
    }
  };
  Heap game, real;
  // Most tween events need no heap. Tweens that start on the game clock the moment they are
  // made come in (instant, order) by themselves; so do most ends, as tweens of one length
  // started one after another end one after another. Such entries wait in plain queues beside
  // the game heap; an end that would come before the last one queued goes to the heap.
  struct Queued {
    int64_t due;
    uint64_t seq;
    TweenState* tween;
    uint32_t generation;
    bool Stale() const { return generation != tween->generation; }
    bool Before(const Queued& o) const { return Earlier(due, seq, o.due, o.seq); }
  };
  struct Queue {
    std::vector<Queued> items;
    size_t head = 0;
    bool Empty() const { return head == items.size(); }
    const Queued& Front() const { return items[head]; }
    const Queued& Back() const { return items.back(); }
    Queued Pop() {
      Queued q = items[head++];
      if (head == items.size()) {
        items.clear();
        head = 0;
      }
      return q;
    }
    void DropStale() {
      while (!Empty() && Front().Stale()) Pop();
    }
    size_t Size() const { return items.size() - head; }
  };
  Queue startsNow, ends;
  // The queue whose front is the earlier, or null when both are empty.
  Queue* FirstQueue() {
    if (startsNow.Empty()) return ends.Empty() ? nullptr : &ends;
    if (ends.Empty()) return &startsNow;
    return ends.Front().Before(startsNow.Front()) ? &ends : &startsNow;
  }
  void ScheduleTweenEnd(Clock clock, int64_t due, TweenState* tween);
  uint64_t seq = 0;
  // Counts the times a frame read the timeline for its next entry; questions about what is
  // pending are no reads. A tween queues its start as it is made, assuming no delay on the game
  // clock; builder calls made before the next read (Delay, a clock) move it while keeping the
  // place in order it took when made.
  uint64_t reads = 0;
  // Queues a task its entries keep alive until the last of them has come up.
  void Schedule(Clock clock, int64_t due, std::shared_ptr<TimedTask> task) {
    TimedTask* t = task.get();
    if (t->queued == 0) t->keep = std::move(task);
    Place(clock, due, seq++, t);
  }
  // Queues a task that outlives its entries by itself.
  void ScheduleKept(Clock clock, int64_t due, TimedTask* task) { Place(clock, due, seq++, task); }
  void Place(Clock clock, int64_t due, uint64_t order, TimedTask* task) {
    ++task->queued;
    (clock == Clock::Game ? game : real).push(Item{due, order, task, task->generation});
  }
  // An entry of the task has come up or been dropped; the last one lets go of it.
  static void Done(TimedTask* task) {
    if (--task->queued == 0 && task->keep) {
      auto last = std::move(task->keep);
    }
  }
};

struct State {
  Timeline timeline;
  int64_t gameNow = 0, realNow = 0;  // the instant callbacks see
  double realAccum = 0;              // requested real seconds, summed, for exact rounding
  int64_t lastTweenSweep = 0;        // real instant the running tweens were last brought up
  std::vector<std::shared_ptr<RoutineState>> nextFrame;
  std::vector<TweenSlot> runningTweens;
  // Ended this step; their callbacks may still be on the stack, so they are cleared and reused
  // only once the step is over.
  std::vector<TweenState*> endedTweens;
  std::vector<Ref<Node>> pendingDestroy;
  std::vector<Ref<Behaviour>> buildPending;  // awaiting the end of a BuildScope
  std::vector<Ref<Behaviour>> startPending;  // attached, Start not yet run
  // Those with an Update of their own, in attach order. Plain pointers, read every frame: a
  // behaviour empties its own slot as it is destroyed, and emptied slots are dropped after.
  std::vector<Behaviour*> updaters;
  int buildDepth = 0;
  bool lifecycleDirty = false;
  RoutineState* currentRoutine = nullptr;
  std::unique_ptr<Node> sceneRoot, persistentRoot;
};

// Inline: the runtime reaches its state on every event and tween, and a call each time costs
// more than the read it wraps.
inline State& S() {
  static State s;
  return s;
}
inline int64_t Now(Clock clock) { return clock == Clock::Game ? S().gameNow : S().realNow; }
void Resume(const std::shared_ptr<RoutineState>& state);
// Ends a live tween at once: its queued entries and handles go stale.
void EndTween(TweenState* t);
// Clears the ended tweens for reuse; only between steps.
void RecycleTweens();
// Start of every behaviour waiting for one that runs active, and of what their Starts attach
// or wake, so that the input event about to be delivered reaches none unready; true when any
// ran. The frame calls it before each event it delivers.
bool StartBeforeInput();
// The input's side of the keyboard's focus (engine/focus.cpp). The topmost cover up now, or
// null; whether a node takes pointer input itself (a button, field, slider, scroll bar or
// click handler); a text field to type in, or none; a click on a node as the keys give it.
Node* TopCover();
bool IsControl(const Node& n);
// A press on the node would do something: its button has a handler, or a click handler of its
// answers clicks now.
bool AnswersPress(const Node& n);
void EditField(Node* field);
void ClickWithKeys(Node& n);
// The focus's side, called by the input: whether the focus takes a key delivered under
// `cover` (null: nothing covers the screen); a pointer went down on `target`.
bool FocusTakesKey(KeyCode key, Node* cover);
void FocusFollowsPointer(Node* target);
void ResetFocus();
// Lifecycle messages, run by nodes as they activate; respects build scopes.
void Awaken(Behaviour* b);
void RunLifecycleUnsafe(Behaviour* b, int message);
}  // namespace detail

}  // namespace engine
