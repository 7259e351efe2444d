#include "engine/engine.hpp"

#include <algorithm>
#include <cmath>

#include "engine/behaviour.hpp"
#include "engine/input.hpp"
#include "engine/internal.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {
using detail::S;
using detail::State;

inline void Publish(State& s) {
  // Events often share an instant; the division is only worth doing when a clock moved (or
  // someone else wrote the published copy, as a reset does). One packed division serves both
  // clocks: each lane is the same IEEE division.
  static int64_t game = -1, real = -1;
  static double gameSeconds = -1, realSeconds = -1;
  const bool gameMoved = s.gameNow != game || Time::time != gameSeconds;
  const bool realMoved = s.realNow != real || Time::realtimeSinceStartup != realSeconds;
  if (!gameMoved && !realMoved) return;
  using Pair = double __attribute__((vector_size(16)));
  Pair seconds = Pair{double(s.gameNow), double(s.realNow)} / double(Time::kTicksPerSecond);
  if (gameMoved) {
    game = s.gameNow;
    Time::time = gameSeconds = seconds[0];
  }
  if (realMoved) {
    real = s.realNow;
    Time::realtimeSinceStartup = realSeconds = seconds[1];
  }
}

inline void DropCancelledHeads(detail::Timeline::Heap& heap) {
  while (!heap.empty() && heap.top().Stale()) detail::Timeline::Done(heap.pop().task);
}

struct Frame {
  int64_t gameStart, realStart, gameTarget, realTarget;
  double scale;
  // Where on the real clock a game instant falls within this frame.
  int64_t RealOf(int64_t gameDue) const {
    if (scale <= 0) return realStart;
    if (scale == 1) return std::clamp(realStart + (gameDue - gameStart), realStart, realTarget);
    auto r = realStart + static_cast<int64_t>(std::llround((gameDue - gameStart) / scale));
    return std::clamp(r, realStart, realTarget);
  }
  int64_t GameOf(int64_t realDue) const {
    if (scale == 1) return std::clamp(gameStart + (realDue - realStart), gameStart, gameTarget);
    auto g = gameStart + static_cast<int64_t>(std::llround((realDue - realStart) * scale));
    return std::clamp(g, gameStart, gameTarget);
  }
};

constexpr int64_t kFrameTicks = Time::kTicksPerSecond / 60;

void UpdateTweens(State& s) {
  s.lastTweenSweep = s.realNow;
  auto& list = s.runningTweens;
  size_t n = list.size();
  bool ended = false;
  int64_t lastElapsed = -1, lastDuration = -1;
  Ease lastEase = Ease::Linear;
  float lastEased = 0;
  for (size_t i = 0; i < n; ++i) {
    // Slots are copied out: a callback below may start tweens and grow the list.
    TweenSlot slot = list[i];
    TweenState* t = slot.state;
    if (!slot.Live()) {
      ended = true;
      continue;
    }
    int64_t now = t->clock == Clock::Game ? s.gameNow : s.realNow;
    int64_t elapsed = now - t->startedAt;
    if (t->duration <= 0 || elapsed >= t->duration) continue;  // its end event finishes it
    // Brought up already at this instant (before a callback): the same value again.
    if (t->appliedAt == now) continue;
    t->appliedAt = now;
    // Tweens made together (a card's move, turn and scale) share their start, length and
    // curve, so they share the eased fraction too: worked out once for the run of them.
    if (elapsed != lastElapsed || t->duration != lastDuration || t->ease != lastEase) {
      lastElapsed = elapsed;
      lastDuration = t->duration;
      lastEase = t->ease;
      lastEased = Evaluate(t->ease, static_cast<float>(double(elapsed) / double(t->duration)));
    }
    t->Apply(lastEased);
  }
  if (ended) std::erase_if(list, [](const TweenSlot& t) { return !t.Live(); });
}

void RunTimeline(State& s, const Frame& f) {
  using detail::Timeline;
  auto& tl = s.timeline;
  // The clocks move to an entry's instant; a callback reads positions and sizes as they are
  // then, so when a jump has left the tweens more than a frame behind, they are brought up.
  auto arrive = [&](int64_t due, bool onGame) {
    if (onGame) {
      s.gameNow = due;
      s.realNow = f.RealOf(due);
    } else {
      s.realNow = due;
      s.gameNow = f.GameOf(due);
    }
    Publish(s);
    if (s.realNow - s.lastTweenSweep > kFrameTicks) UpdateTweens(s);
  };
  for (;;) {
    ++tl.reads;
    // The game clock's next entry is the earliest of its heap's top and its queues' fronts.
    const Timeline::Item* top = tl.game.empty() ? nullptr : &tl.game.top();
    Timeline::Queue* queue = tl.FirstQueue();
    if (queue && top && !Timeline::Earlier(queue->Front().due, queue->Front().seq, top->due, top->seq))
      queue = nullptr;
    const int64_t gameDue = queue ? queue->Front().due : top ? top->due : 0;
    const uint64_t gameSeq = queue ? queue->Front().seq : top ? top->seq : 0;
    // Stale entries are dropped as they come up, not looked for at every turn: one that wins
    // the comparison below is popped and skipped without touching the clocks.
    const bool g = (queue || top) && gameDue <= f.gameTarget;
    const bool r = !tl.real.empty() && tl.real.top().due <= f.realTarget;
    if (!g && !r) break;
    const bool pickGame =
        g && (!r || Timeline::Earlier(f.RealOf(gameDue), gameSeq, tl.real.top().due, tl.real.top().seq));
    if (pickGame && queue) {
      Timeline::Queued st = queue->Pop();
      if (st.Stale()) continue;
      arrive(st.due, true);
      st.tween->Fire(st.due);
      continue;
    }
    Timeline::Item item = (pickGame ? tl.game : tl.real).pop();
    // The popped entry lets go of its task once it is dealt with, even if the call throws.
    struct Release {
      TimedTask* task;
      ~Release() { Timeline::Done(task); }
    } release{item.task};
    if (item.Stale()) continue;
    arrive(item.due, pickGame);
    int64_t next = item.task->Fire(item.due);
    if (next != TimedTask::kNoRepeat && !item.Stale()) tl.ScheduleKept(pickGame ? Clock::Game : Clock::Real, next, item.task);
  }
}

// One look for behaviours to start: Start of each one waiting that now runs active, in the
// order they were attached; true when any ran.
bool StartPass(State& s) {
  // A waiting behaviour can only have become ready to start through an attach or an OnEnable,
  // and both mark the lifecycle dirty; on other looks there is nothing new to find.
  const bool lifecycleChanged = s.lifecycleDirty;
  s.lifecycleDirty = false;
  if (!lifecycleChanged || s.startPending.empty()) return false;
  // In place: behaviours waiting to run active stay queued frame after frame, and should cost a
  // look each, not a move. Those attached during these Starts sit past `n` for the next look.
  auto& pending = s.startPending;
  bool settled = false, ran = false;
  for (size_t i = 0, n = pending.size(); i < n; ++i) {
    Behaviour* b = pending[i].get();
    if (!b || b->started()) {
      settled = true;
      continue;
    }
    if (!b->isActiveAndEnabled()) continue;  // starts when it first runs active
    settled = ran = true;
    b->MarkStarted();
    b->Start();
  }
  if (settled) std::erase_if(pending, [](const Ref<Behaviour>& r) { return !r || r->started(); });
  return ran;
}

// Start before the first Update, then Update of every active behaviour that has one, in the
// order they were attached (a template built top-down attaches in tree order). What these
// Starts attach starts in the next frame, or before an input event that comes first.
void RunBehaviours(State& s) {
  StartPass(s);
  auto& list = s.updaters;
  bool dead = false;
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    Behaviour* b = list[i];
    if (!b) {
      dead = true;
      continue;
    }
    if (b->started() && b->isActiveAndEnabled()) b->Update();
  }
  if (dead) std::erase(list, nullptr);
}

void RunNextFrameRoutines(State& s) {
  if (s.nextFrame.empty()) return;
  auto waiting = std::move(s.nextFrame);
  s.nextFrame.clear();
  for (auto& st : waiting) detail::Resume(st);
}

void ApplyDestroys(State& s) {
  while (!s.pendingDestroy.empty()) {
    std::vector<Ref<Node>> batch;
    batch.swap(s.pendingDestroy);
    for (auto& r : batch)
      if (Node* n = r.get()) {
        auto owned = n->Detach();
        owned.reset();
      }
    // The list keeps its room for the next frame's destroys unless these queued more.
    batch.clear();
    if (s.pendingDestroy.empty()) s.pendingDestroy.swap(batch);
  }
}

[[gnu::noinline]] void MakeRoots() {
  auto& s = S();
  if (!s.sceneRoot) s.sceneRoot = std::make_unique<Node>("SceneRoot");
  if (!s.persistentRoot) s.persistentRoot = std::make_unique<Node>("DontDestroyOnLoad");
}

// Checked on every step; made once.
inline void EnsureRoots(State& s) {
  if (!s.sceneRoot || !s.persistentRoot) MakeRoots();
}

void StepTo(int64_t realTarget) {
  auto& s = S();  // once: the helpers below take it rather than each checking it is made
  EnsureRoots(s);
  if (realTarget < s.realNow) realTarget = s.realNow;
  double scale = Time::timeScale > 0 ? Time::timeScale : 0.0;
  Frame f;
  f.gameStart = s.gameNow;
  f.realStart = s.realNow;
  f.realTarget = realTarget;
  int64_t span = realTarget - s.realNow;
  f.gameTarget = s.gameNow + (scale == 1 ? span : static_cast<int64_t>(std::llround(span * scale)));
  f.scale = scale;

  s.realNow = f.realTarget;
  s.gameNow = f.gameTarget;
  // At the usual scale both clocks moved by the same ticks: one division serves both.
  Time::unscaledDeltaTime = Time::ToSeconds(f.realTarget - f.realStart);
  Time::deltaTime = scale == 1 ? Time::unscaledDeltaTime : Time::ToSeconds(f.gameTarget - f.gameStart);
  ++Time::frameCount;
  Publish(s);

  Input::DeliverQueued();
  RunBehaviours(s);
  RunNextFrameRoutines(s);
  RunTimeline(s, f);
  s.gameNow = f.gameTarget;
  s.realNow = f.realTarget;
  Publish(s);
  UpdateTweens(s);
  ApplyDestroys(s);
  Scenes::ApplyPending();
  detail::RecycleTweens();
}

// Leaves the count of the timeline's reads alone: a jump made on the answer must retime tweens
// as the frames it stands for would, and a caller who only asks must not move a tween's start.
// The stale entries it drops would never have run.
int64_t NextEventTicks() {
  auto& s = S();
  EnsureRoots(s);
  if (s.lifecycleDirty || Input::HasPending() || !s.pendingDestroy.empty() || Scenes::LoadPending())
    return 0;
  auto& tl = s.timeline;
  DropCancelledHeads(tl.game);
  DropCancelledHeads(tl.real);
  tl.startsNow.DropStale();
  tl.ends.DropStale();
  int64_t best = INT64_MAX;
  if (!tl.real.empty()) best = std::max<int64_t>(0, tl.real.top().due - s.realNow);
  const auto* queue = tl.FirstQueue();
  if (!tl.game.empty() || queue) {
    int64_t gameDue = INT64_MAX;
    if (!tl.game.empty()) gameDue = tl.game.top().due;
    if (queue) gameDue = std::min(gameDue, queue->Front().due);
    int64_t dg = gameDue - s.gameNow;
    if (dg <= 0)
      best = 0;
    else if (Time::timeScale == 1)
      best = std::min(best, dg);
    else if (Time::timeScale > 0)
      best = std::min<int64_t>(best, static_cast<int64_t>(std::ceil(dg / double(Time::timeScale))));
  }
  return best;
}
}  // namespace

bool detail::StartBeforeInput() {
  auto& s = S();
  bool ran = false;
  // Until none is left: what these Starts build or wake may lie under the finger too. A chain
  // of Starts that never ends is a bug to report, not hang on; the rest waits for the frame.
  constexpr int kMostPasses = 64;
  for (int pass = 0; s.lifecycleDirty; ++pass) {
    if (pass == kMostPasses) {
      Log::Error("Starts keep attaching behaviours to start; input goes ahead of the rest");
      break;
    }
    ran |= StartPass(s);
  }
  return ran;
}

namespace Engine {

void Step(double realSeconds) {
  auto& s = S();
  if (!(realSeconds > 0)) realSeconds = 0;
  s.realAccum += realSeconds;
  StepTo(static_cast<int64_t>(std::llround(s.realAccum * Time::kTicksPerSecond)));
}

double NextEventIn() {
  int64_t t = NextEventTicks();
  return t == INT64_MAX ? kNever : Time::ToSeconds(t);
}

void FastForward(double realSeconds) {
  auto& s = S();
  if (!(realSeconds > 0)) realSeconds = 0;
  s.realAccum += realSeconds;
  int64_t target = static_cast<int64_t>(std::llround(s.realAccum * Time::kTicksPerSecond));
  int zeroSteps = 0;
  do {
    int64_t next = NextEventTicks();
    int64_t to = next >= target - s.realNow ? target : s.realNow + next;
    if (to == s.realNow) {
      // A chain of work at one instant; a chain that never ends is a bug to report, not hang on.
      if (++zeroSteps > 100000) {
        Log::Error("fast-forward: work keeps arriving at one instant; skipping ahead");
        to = target;
      }
    } else {
      zeroSteps = 0;
    }
    StepTo(to);
  } while (s.realNow < target);
}

void Reset() {
  auto& s = S();
  EnsureRoots(s);
  // Destroy the trees first: their OnDestroy handlers may still reach the runtime.
  s.sceneRoot.reset();
  s.persistentRoot.reset();
  {
    auto old = std::move(s.timeline);
    s.timeline = detail::Timeline{};
    for (auto* heap : {&old.game, &old.real})
      for (auto& item : heap->items) detail::Timeline::Done(item.task);
  }
  s.nextFrame.clear();
  s.runningTweens.clear();
  detail::RecycleTweens();
  s.pendingDestroy.clear();
  s.buildPending.clear();
  s.startPending.clear();
  s.updaters.clear();
  s.buildDepth = 0;
  s.lifecycleDirty = false;
  s.currentRoutine = nullptr;
  s.gameNow = s.realNow = 0;
  s.realAccum = 0;
  s.lastTweenSweep = 0;
  Time::time = Time::deltaTime = Time::unscaledDeltaTime = Time::realtimeSinceStartup = 0;
  Time::timeScale = 1.0f;
  Time::frameCount = 0;
  Input::Reset();
  Scenes::Reset();
  EnsureRoots(s);
}

Node& SceneRoot() {
  auto& s = S();
  EnsureRoots(s);
  return *s.sceneRoot;
}

Node& PersistentRoot() {
  auto& s = S();
  EnsureRoots(s);
  return *s.persistentRoot;
}

Node* Find(std::string_view path) {
  if (Node* n = SceneRoot().Find(path)) return n;
  return PersistentRoot().Find(path);
}

size_t PendingEventCount() {
  const auto& tl = S().timeline;
  return tl.game.size() + tl.real.size() + tl.startsNow.Size() + tl.ends.Size();
}

}  // namespace Engine
}  // namespace engine
