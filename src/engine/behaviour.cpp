/*
 * Drives a behaviour's awake, enable and disable callbacks and keeps the delayed calls and
 * coroutines it starts. A delayed call is handed both to the owner's invokes_, where it is found
 * by name, and to the timeline with its due time; cancelling sets a flag that Fire checks.
 * Coroutines are kept in routines_ and set going by detail::Resume. Neither can be started on an
 * inactive or dying node, and the destructor cancels those still pending.
 */
#include "engine/behaviour.hpp"

#include <algorithm>

#include "engine/internal.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/pool.hpp"
#include "engine/time.hpp"

namespace engine {

struct LifecycleAccess {
  static void Awaken(Behaviour* b) {
    auto& s = detail::S();
    // While a tree is being built the behaviour is queued and no callback runs yet.
    if (s.buildDepth > 0) {
      s.buildPending.emplace_back(b);
      return;
    }
    Ref<Behaviour> ref(b);
    Node& n = b->node();
    if (n.IsDestroying() || !n.activeInHierarchy()) return;
    if (!b->awoken_) {
      b->awoken_ = true;
      b->Awake();
      // Awake may destroy its own behaviour; the Ref then reads empty and b must not be touched
      // again.
      if (!ref) return;
    }
    // Asked afresh because Awake may have disabled the behaviour or its node. The flag is set
    // before OnEnable, so a nested Awaken cannot call it twice.
    if (b->enabled_ && !b->enableCalled_ && !n.IsDestroying() && n.activeInHierarchy()) {
      b->enableCalled_ = true;
      s.lifecycleDirty = true;
      b->OnEnable();
    }
  }
};

void detail::Awaken(Behaviour* b) { LifecycleAccess::Awaken(b); }

Behaviour::~Behaviour() {
  CancelTimed();
  // The slot is nulled, not erased, so the other entries keep their positions in the list.
  if (updating_)
    for (Behaviour*& b : detail::S().updaters)
      if (b == this) b = nullptr;
}

void Behaviour::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  // On an inactive node the new value is just recorded; Awaken reads it when it next runs for this
  // behaviour.
  if (!node_ || node_->IsDestroying() || !node_->activeInHierarchy()) return;
  if (value) {
    detail::Awaken(this);
  } else if (enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

void Behaviour::AddInvoke(const std::shared_ptr<InvokeTask>& task) {
  // Sweeping only when the list has doubled keeps a call that reschedules itself O(1) however
  // many other calls the owner has pending.
  if (invokes_.size() >= invokeSweepAt_) {
    std::erase_if(invokes_, [](auto& t) { return t->cancelled; });
    // If 8 live calls survive the sweep, the next waits for 16 entries; if 3 survive, the floor
    // keeps it at 8.
    invokeSweepAt_ = std::max<size_t>(8, 2 * invokes_.size());
  }
  invokes_.push_back(task);
}

namespace {
// The warning is put together only when it is given: behaviours schedule all the time, and
// almost never on an inactive node.
bool CanSchedule(const Behaviour& b, const char* call, const std::string* name = nullptr) {
  if (!b.node().IsDestroying() && b.node().activeInHierarchy()) return true;
  std::string what = call;
  if (name) what += "(" + *name + ")";
  Log::Warning(what + " on inactive " + b.node().name + " ignored");
  return false;
}
}  // namespace

void Behaviour::Invoke(const std::string& name, float delay, std::function<void()> fn) {
  if (!CanSchedule(*this, "Invoke", &name)) return;
  auto t = std::allocate_shared<InvokeTask>(detail::PoolAllocator<InvokeTask>{});
  t->owner = this;
  t->name = name;
  t->fn = std::move(fn);
  AddInvoke(t);
  detail::S().timeline.Schedule(Clock::Game, detail::Now(Clock::Game) + Time::ToTicks(std::max(0.0f, delay)), t);
}

void Behaviour::InvokeRealtime(const std::string& name, float delay, std::function<void()> fn) {
  if (!CanSchedule(*this, "Invoke", &name)) return;
  auto t = std::allocate_shared<InvokeTask>(detail::PoolAllocator<InvokeTask>{});
  t->owner = this;
  t->name = name;
  t->fn = std::move(fn);
  t->clock = Clock::Real;
  AddInvoke(t);
  detail::S().timeline.Schedule(Clock::Real, detail::Now(Clock::Real) + Time::ToTicks(std::max(0.0f, delay)), t);
}

void Behaviour::InvokeRepeating(const std::string& name, float delay, float repeatRate,
                                std::function<void()> fn) {
  if (!CanSchedule(*this, "InvokeRepeating", &name)) return;
  auto t = std::allocate_shared<InvokeTask>(detail::PoolAllocator<InvokeTask>{});
  t->owner = this;
  t->name = name;
  t->fn = std::move(fn);
  t->repeat = Time::ToTicks(repeatRate);
  if (t->repeat <= 0) {
    // A zero period would fire forever at one instant; run it once instead.
    Log::Error("InvokeRepeating(" + name + ") needs a positive rate; calling it once");
    // Zero marks a one-time call for Fire. A negative period left here would run once without
    // being marked done, and IsInvoking would stay true.
    t->repeat = 0;
  }
  AddInvoke(t);
  detail::S().timeline.Schedule(Clock::Game, detail::Now(Clock::Game) + Time::ToTicks(std::max(0.0f, delay)), t);
}

void Behaviour::CancelInvoke(const std::string& name) {
  for (auto& t : invokes_)
    if (t->name == name) t->cancelled = true;
}

void Behaviour::CancelInvoke() {
  for (auto& t : invokes_) t->cancelled = true;
  invokes_.clear();
}

bool Behaviour::IsInvoking(const std::string& name) const {
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](auto& t) { return !t->cancelled && t->name == name; });
}

// The next time counts from due, not from the moment of firing, so delays do not add up: due 100
// with repeat 30 gives 130 even if the call ran late. The flag is read again after fn, so a call
// that cancels itself is not repeated.
int64_t InvokeTask::Fire(int64_t due) {
  if (cancelled) return kNoRepeat;
  if (repeat == 0) cancelled = true;  // done: IsInvoking reads false from inside the call
  fn();
  if (repeat > 0 && !cancelled) return due + repeat;
  return kNoRepeat;
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  if (!routine.Valid()) return {};
  if (!CanSchedule(*this, "StartCoroutine")) return {};
  auto st = std::allocate_shared<RoutineState>(detail::PoolAllocator<RoutineState>{});
  st->owner = this;
  st->stack.push_back(routine.Release());
  std::erase_if(routines_, [](auto& r) { return r->finished || r->cancelled; });
  // Listed before Resume, so code run by the routine can already stop it through
  // StopAllCoroutines.
  routines_.push_back(st);
  detail::Resume(st);
  return RoutineHandle(st);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
  auto st = handle.state();
  // A handle that is empty or belongs to another behaviour is ignored.
  if (!st || st->owner != this) return;
  st->cancelled = true;
  // A coroutine's frame must not be destroyed while it executes, so a routine that stops itself is
  // just flagged here.
  if (!st->running) st->DestroyFrames();
}

void Behaviour::StopAllCoroutines() {
  for (auto& st : routines_) {
    st->cancelled = true;
    if (!st->running) st->DestroyFrames();
  }
  routines_.clear();
}

void Behaviour::CancelTimed() {
  CancelInvoke();
  StopAllCoroutines();
}

}  // namespace engine
