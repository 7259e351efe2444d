/*
 * Runs each routine as a stack of coroutine frames. Resume drives the top frame until it waits;
 * awaiting a sub-routine pushes its frame, and finishing pops back to the one that awaited it.
 * Resume publishes the running state as currentRoutine, through which the wait types find what to
 * queue on the timeline or for the next frame.
 */
#include "engine/routine.hpp"

#include "engine/behaviour.hpp"
#include "engine/internal.hpp"
#include "engine/log.hpp"
#include "engine/pool.hpp"
#include "engine/time.hpp"

namespace engine {

void* Routine::promise_type::operator new(std::size_t size) { return detail::SizedBlocks::Take(size); }
void Routine::promise_type::operator delete(void* frame, std::size_t size) { detail::SizedBlocks::Give(frame, size); }

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::await_suspend(std::coroutine_handle<>) {
  RoutineState* st = detail::S().currentRoutine;
  if (!st) {
    Log::Error("a routine was awaited outside StartCoroutine; it cannot run");
    return;
  }
  // Release passes ownership of the frame to the stack; otherwise the awaited Routine's destructor
  // would destroy it a second time.
  st->stack.push_back(Release());
  st->pushedChild = true;
}

bool RoutineHandle::Running() const {
  auto s = state_.lock();
  return s && !s->finished && !s->cancelled;
}

namespace {
void ScheduleWake(Clock clock, double seconds) {
  auto& s = detail::S();
  RoutineState* st = s.currentRoutine;
  if (!st) {
    Log::Error("a wait was awaited outside StartCoroutine; it never resumes");
    return;
  }
  if (st->cancelled) return;
  int64_t due = detail::Now(clock) + Time::ToTicks(seconds > 0 ? seconds : 0);
  s.timeline.Schedule(clock, due, std::static_pointer_cast<TimedTask>(st->shared_from_this()));
}
}  // namespace

void WaitForSeconds::await_suspend(std::coroutine_handle<>) const { ScheduleWake(Clock::Game, seconds); }
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<>) const {
  ScheduleWake(Clock::Real, seconds);
}
void NextFrame::await_suspend(std::coroutine_handle<>) const {
  auto& s = detail::S();
  if (RoutineState* st = s.currentRoutine; st && !st->cancelled) s.nextFrame.push_back(st->shared_from_this());
}

void RoutineState::DestroyFrames() {
  // Innermost first, since a sub-routine's frame may refer to locals in the frame that awaited it.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) it->destroy();
  stack.clear();
}

int64_t RoutineState::Fire(int64_t) {
  // A wake already scheduled can still arrive after cancellation, and then does nothing.
  if (!cancelled && !finished) detail::Resume(shared_from_this());
  return kNoRepeat;
}

void detail::Resume(const std::shared_ptr<RoutineState>& st) {
  // Resuming a coroutine that is not suspended is undefined, so a nested call for a running
  // routine returns here.
  if (st->running || st->cancelled || st->finished || st->stack.empty()) return;
  auto& s = S();
  // Restored after the loop, so a routine resumed from inside another gives the outer one its
  // place back.
  RoutineState* previous = s.currentRoutine;
  s.currentRoutine = st.get();
  st->running = true;
  std::exception_ptr failure;
  for (;;) {
    auto h = st->stack.back();
    h.resume();
    if (st->cancelled) break;
    if (h.done()) {
      // Copied out before destroy, because the promise lives in the frame. A failure in a
      // sub-routine ends the whole stack; the awaiting frame cannot catch it.
      failure = h.promise().exception;
      h.destroy();
      st->stack.pop_back();
      if (failure || st->stack.empty()) break;
      continue;  // the awaiting routine goes on
    }
    if (st->pushedChild) {
      st->pushedChild = false;
      continue;  // run the sub-routine up to its first wait
    }
    break;  // waiting
  }
  st->running = false;
  s.currentRoutine = previous;
  if (st->cancelled || failure || st->stack.empty()) {
    st->DestroyFrames();
    st->finished = true;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace engine
