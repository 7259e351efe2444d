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

int64_t Time::ToTicks(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds > 1e12) seconds = 1e12;  // beyond any run; keeps the arithmetic in range
  return static_cast<int64_t>(std::llround(seconds * kTicksPerSecond));
}

namespace detail {

State& S() {
  static State s;
  return s;
}

int64_t Now(Clock clock) { return clock == Clock::Game ? S().gameNow : S().realNow; }

}  // namespace detail

namespace {
using detail::S;

void Publish() {
  auto& s = S();
  // Events often share an instant; the division is only worth doing when the clock moved
  // (or someone else wrote the published copy, as a reset does).
  static int64_t game = -1, real = -1;
  static double gameSeconds = -1, realSeconds = -1;
  if (s.gameNow != game || Time::time != gameSeconds) {
    game = s.gameNow;
    Time::time = gameSeconds = Time::ToSeconds(game);
  }
  if (s.realNow != real || Time::realtimeSinceStartup != realSeconds) {
    real = s.realNow;
    Time::realtimeSinceStartup = realSeconds = Time::ToSeconds(real);
  }
}

void DropCancelledHeads(detail::Timeline::Heap& heap) {
  while (!heap.empty() && heap.top().Stale()) heap.pop();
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

void UpdateTweens() {
  auto& s = S();
  s.lastTweenSweep = s.realNow;
  auto& list = s.runningTweens;
  size_t n = list.size();
  bool ended = false;
  for (size_t i = 0; i < n; ++i) {
    // The list holds the tween until the sweep below, and only grows meanwhile.
    TweenState* t = list[i].get();
    if (t->cancelled || t->phase != TweenState::Phase::Running) {
      ended = true;
      continue;
    }
    if (!t->node) {
      t->cancelled = true;
      ended = true;
      continue;
    }
    int64_t now = detail::Now(t->clock);
    int64_t elapsed = now - t->startedAt;
    if (t->duration <= 0 || elapsed >= t->duration) continue;  // its end event finishes it
    // Brought up already at this instant (before a callback): the same value again.
    if (t->appliedAt == now) continue;
    t->appliedAt = now;
    float frac = static_cast<float>(double(elapsed) / double(t->duration));
    t->Apply(Evaluate(t->ease, frac));
  }
  if (ended) std::erase_if(list, [](auto& t) { return t->cancelled || t->phase == TweenState::Phase::Done; });
}

void RunTimeline(const Frame& f) {
  auto& s = S();
  auto& tl = s.timeline;
  for (;;) {
    tl.PlaceStarts();
    DropCancelledHeads(tl.game);
    DropCancelledHeads(tl.real);
    bool g = !tl.game.empty() && tl.game.top().due <= f.gameTarget;
    bool r = !tl.real.empty() && tl.real.top().due <= f.realTarget;
    if (!g && !r) break;
    bool pickGame = g;
    if (g && r) {
      int64_t pg = f.RealOf(tl.game.top().due), pr = tl.real.top().due;
      pickGame = pg != pr ? pg < pr : tl.game.top().seq < tl.real.top().seq;
    }
    auto& heap = pickGame ? tl.game : tl.real;
    detail::Timeline::Item item = heap.pop();
    if (pickGame) {
      s.gameNow = item.due;
      s.realNow = f.RealOf(item.due);
    } else {
      s.realNow = item.due;
      s.gameNow = f.GameOf(item.due);
    }
    Publish();
    // A callback reads positions and sizes as they are at its instant; when a jump has left
    // the tweens more than a frame behind, bring them up first.
    if (s.realNow - s.lastTweenSweep > kFrameTicks) UpdateTweens();
    int64_t next = item.task->Fire(item.due);
    if (next != TimedTask::kNoRepeat && !item.Stale())
      tl.Schedule(pickGame ? Clock::Game : Clock::Real, next, std::move(item.task));
  }
}

// Start before the first Update, then Update of every active behaviour that has one, in the
// order they were attached (a template built top-down attaches in tree order).
void RunBehaviours() {
  auto& s = S();
  s.lifecycleDirty = false;
  if (!s.startPending.empty()) {
    // Swapped with a kept buffer: behaviours waiting to run active stay queued every frame,
    // and moving them must not allocate each time.
    static std::vector<Ref<Behaviour>> pending, waiting;
    pending.swap(s.startPending);
    for (auto& r : pending) {
      Behaviour* b = r.get();
      if (!b || b->started()) continue;
      if (!b->isActiveAndEnabled()) {
        waiting.push_back(std::move(r));  // starts when it first runs active
        continue;
      }
      b->MarkStarted();
      b->Start();
    }
    pending.clear();
    // Behaviours attached during these Starts are already in the fresh list; they go after.
    for (auto& r : s.startPending) waiting.push_back(std::move(r));
    s.startPending.swap(waiting);
    waiting.clear();
  }
  auto& list = s.updaters;
  bool dead = false;
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    Behaviour* b = list[i].get();
    if (!b) {
      dead = true;
      continue;
    }
    if (b->started() && b->isActiveAndEnabled()) b->Update();
  }
  if (dead) std::erase_if(list, [](auto& r) { return !r; });
}

void RunNextFrameRoutines() {
  auto& s = S();
  if (s.nextFrame.empty()) return;
  auto waiting = std::move(s.nextFrame);
  s.nextFrame.clear();
  for (auto& st : waiting) detail::Resume(st);
}

void ApplyDestroys() {
  auto& s = S();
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

void EnsureRoots() {
  auto& s = S();
  if (!s.sceneRoot) s.sceneRoot = std::make_unique<Node>("SceneRoot");
  if (!s.persistentRoot) s.persistentRoot = std::make_unique<Node>("DontDestroyOnLoad");
}

void StepTo(int64_t realTarget) {
  EnsureRoots();
  auto& s = S();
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
  Time::deltaTime = Time::ToSeconds(f.gameTarget - f.gameStart);
  Time::unscaledDeltaTime = Time::ToSeconds(f.realTarget - f.realStart);
  ++Time::frameCount;
  Publish();

  Input::DeliverQueued();
  RunBehaviours();
  RunNextFrameRoutines();
  RunTimeline(f);
  s.gameNow = f.gameTarget;
  s.realNow = f.realTarget;
  Publish();
  UpdateTweens();
  ApplyDestroys();
  Scenes::ApplyPending();
}

int64_t NextEventTicks() {
  EnsureRoots();
  auto& s = S();
  if (s.lifecycleDirty || Input::HasPending() || !s.pendingDestroy.empty() || Scenes::LoadPending())
    return 0;
  auto& tl = s.timeline;
  tl.PlaceStarts();
  DropCancelledHeads(tl.game);
  DropCancelledHeads(tl.real);
  int64_t best = INT64_MAX;
  if (!tl.real.empty()) best = std::max<int64_t>(0, tl.real.top().due - s.realNow);
  if (!tl.game.empty()) {
    int64_t dg = tl.game.top().due - s.gameNow;
    if (dg <= 0)
      best = 0;
    else if (Time::timeScale > 0)
      best = std::min<int64_t>(best, static_cast<int64_t>(std::ceil(dg / double(Time::timeScale))));
  }
  return best;
}
}  // namespace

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
  EnsureRoots();
  // Destroy the trees first: their OnDestroy handlers may still reach the runtime.
  s.sceneRoot.reset();
  s.persistentRoot.reset();
  s.timeline = detail::Timeline{};
  s.nextFrame.clear();
  s.runningTweens.clear();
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
  EnsureRoots();
}

Node& SceneRoot() {
  EnsureRoots();
  return *S().sceneRoot;
}

Node& PersistentRoot() {
  EnsureRoots();
  return *S().persistentRoot;
}

Node* Find(std::string_view path) {
  if (Node* n = SceneRoot().Find(path)) return n;
  return PersistentRoot().Find(path);
}

size_t PendingEventCount() {
  auto& tl = S().timeline;
  tl.PlaceStarts();
  return tl.game.size() + tl.real.size();
}

}  // namespace Engine
}  // namespace engine
